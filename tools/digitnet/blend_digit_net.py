#!/usr/bin/python3
"""Blends the weights of a digit network trained further (--init of
train_digit_net.py) with the weights it started from, so that new material
is learnt without losing what the start read well.

Both files are networks of the same layout, the second trained from the
first, so the straight path between their weights stays a good network; the
blend (1 - t) TRAINED + t START with t in 0, 0.1 .. 0.5 that reads the tuning
packs best is written, each pack weighing the same (a small pack of drawn
hands counts as much as the many MNIST tuning digits). Deterministic.

Usage: blend_digit_net.py OUT.dic START.dic TRAINED.dic VALID.pack[,...]
"""
import sys

import torch

from train_digit_net import DigitNet, accuracy, load


def main():
    out, start, trained, valid = sys.argv[1:5]
    torch.set_num_threads(1)
    packs = [load(path)[:2] for path in valid.split(",")]
    a, b = DigitNet(), DigitNet()
    a.load_weight_file(start)
    b.load_weight_file(trained)
    a.eval()
    b.eval()
    net = DigitNet()
    net.eval()
    best, best_file = -1.0, None
    for t in (0.0, 0.1, 0.2, 0.3, 0.4, 0.5):
        sa, sb = a.state_dict(), b.state_dict()
        net.load_state_dict({k: (1 - t) * sb[k] + t * sa[k] for k in sb})
        scores = [accuracy(net, x, y) for x, y in packs]
        score = sum(scores) / len(scores)
        print(f"blend {t:.1f} of the start: " + " ".join(f"{s:.4f}" for s in scores) + f" mean {score:.4f}",
              file=sys.stderr)
        if score > best:
            best, best_file = score, net.weight_file()
    with open(out, "wb") as f:
        f.write(best_file)


if __name__ == "__main__":
    main()
