#!/usr/bin/python3
"""Writes a pack of the samples of another pack as drawn and redrawn.

Each sample comes out once as it is and COPIES more times redrawn by
augment.redraw (random turn, slant, aspect, size, bend, pen width, broken
strokes), from a fixed seed: the statistical dictionary learns from the
same variety of hands as the network. Single-threaded torch, so every run
writes the same file.

Usage: redraw_pack.py IN.pack OUT.pack [--copies N] [--seed S]
"""
import argparse

import numpy as np
import torch

from augment import canvases, redraw
from make_samples import crop, write_pack
from packs import read_pack


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("src")
    ap.add_argument("out")
    ap.add_argument("--copies", type=int, default=3)
    ap.add_argument("--seed", type=int, default=7)
    args = ap.parse_args()
    torch.set_num_threads(1)
    gen = torch.Generator().manual_seed(args.seed)
    samples = read_pack(args.src)
    out = list(samples)
    for _ in range(args.copies):
        for i in range(0, len(samples), 256):
            part = samples[i:i + 256]
            bits = redraw(canvases([b for _, _, b in part]), gen).numpy() > 0.5
            for (source, digit, _), b in zip(part, bits):
                c = crop(b)
                if c is not None:
                    out.append((source, digit, c))
    write_pack(args.out, out)
    print(f"{args.out}: {len(out)} samples")


if __name__ == "__main__":
    main()
