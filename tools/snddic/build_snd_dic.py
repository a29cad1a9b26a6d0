#!/usr/bin/python3
"""Builds "snd_jp.dic", the statistical second dictionary of the Japanese
printed-character core, from the features snd_features writes.

The model is that of the hand-written dictionary (tools/handdigits/
build_hand_dic.py): square roots of the 392 contour-direction features,
projected onto the first K principal axes of the training features (scaled
into the 1/16384 fixed point), per class the mean, L eigenvectors of the
class covariance with their eigenvalues and the constant of the linear
distance, and one class term that places the median own-class value at the
value centre of the hand-written core (1500, below the fix threshold 3000).

The file carries the version word and code page 932 and no class codes:
class i is class i of the core's main dictionary, char_jp.dic, whose codes
the classifier outputs; the classes are those below the first level-2
kanji (the Japanese classifier limits the statistical classes there).

Usage: build_snd_dic.py FEATURES OUT.dic [--k K --l L] [--exclude-face F]
(--exclude-face leaves training face F out, for a validation dictionary that
snd_quality --face reads on that face)
"""
import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "handdigits"))
from build_hand_dic import D, Model  # noqa: E402

CODE_PAGE = 932


def read_features(path):
    """Features (float32), classes and faces of the samples that have them."""
    rec = np.dtype([("head", "<i4", 3), ("feat", "<f4", D)])
    raw = np.fromfile(path, dtype=rec)
    ok = raw["head"][:, 2] == 0
    return raw["feat"][ok], raw["head"][ok, 0].astype(np.int64), raw["head"][ok, 1]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("features")
    ap.add_argument("out")
    ap.add_argument("--k", type=int, default=48)
    ap.add_argument("--l", type=int, default=8)
    ap.add_argument("--a", type=int, default=500)
    ap.add_argument("--b", type=int, default=500)
    ap.add_argument("--exclude-face", type=int, default=-1)
    args = ap.parse_args()
    feats, labels, faces = read_features(args.features)
    if args.exclude_face >= 0:
        keep = faces != args.exclude_face
        feats, labels = feats[keep], labels[keep]
    classes = int(labels.max()) + 1
    counts = np.bincount(labels, minlength=classes)
    if counts.min() <= args.l:
        sys.exit(f"class {int(counts.argmin())} has only {counts.min()} samples")
    model = Model(args.k, args.l, args.a, args.b).fit(feats, labels, classes, keep_minor=False)
    model.calibrate(feats, labels)
    print(f"{classes} classes, {len(labels)} samples, K {args.k} L {args.l}: class term {int(model.terms[0])}")
    model.write(args.out, code_page=CODE_PAGE)


if __name__ == "__main__":
    main()
