#!/usr/bin/python3
"""Blends the weights of a digit network trained further (--init of
train_digit_net.py) with the weights it started from, so that new material
is learnt without losing what the start read well.

Both files are networks of the same layout, the second trained from the
first, so the straight path between their weights stays a good network; the
blend (1 - t) TRAINED + t START with t in 0, 0.05 .. 0.5 that reads the
tuning packs best is written, each pack weighing the same (a small pack of
drawn hands counts as much as the many MNIST tuning digits). With --floor
PACK only the blends that read PACK at least as well as the start count,
when any does. Deterministic.

Usage: blend_digit_net.py OUT.dic START.dic TRAINED.dic VALID.pack[,...] [--floor PACK]
"""
import argparse
import sys

import torch

from train_digit_net import DigitNet, accuracy, load


def main():
    ap = argparse.ArgumentParser()
    for name in ("out", "start", "trained", "valid"):
        ap.add_argument(name)
    ap.add_argument("--floor", help="a tuning pack the blend must read at least as well as the start")
    args = ap.parse_args()
    torch.set_num_threads(1)
    packs = [load(path)[:2] for path in args.valid.split(",")]
    floor = load(args.floor)[:2] if args.floor else None
    a, b = DigitNet(), DigitNet()
    a.load_weight_file(args.start)
    b.load_weight_file(args.trained)
    a.eval()
    b.eval()
    least = accuracy(a, *floor) if floor else 0.0
    net = DigitNet()
    net.eval()
    best, best_file, any_best, any_file = -1.0, None, -1.0, None
    for step in range(11):
        t = step * 0.05
        sa, sb = a.state_dict(), b.state_dict()
        net.load_state_dict({k: (1 - t) * sb[k] + t * sa[k] for k in sb})
        scores = [accuracy(net, x, y) for x, y in packs]
        score = sum(scores) / len(scores)
        kept = accuracy(net, *floor) if floor else 1.0
        print(f"blend {t:.2f} of the start: " + " ".join(f"{s:.4f}" for s in scores) + f" mean {score:.4f}"
              + (f"; floor {kept:.4f} (start {least:.4f})" if floor else ""), file=sys.stderr)
        if score > any_best:
            any_best, any_file = score, net.weight_file()
        if kept >= least and score > best:
            best, best_file = score, net.weight_file()
    with open(args.out, "wb") as f:
        f.write(best_file if best_file is not None else any_file)


if __name__ == "__main__":
    main()
