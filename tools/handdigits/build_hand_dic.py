#!/usr/bin/python3
"""Builds the statistical classifier dictionary hand_jp.dic.

Input: the contour-direction features (392 per sample) that hand_features
computes from train_dic.pack with three redrawings of every sample
(redraw_pack.py; fitting) and valid.pack (choosing the settings: K 128 and
L 32 read the tuning pack best).

The dictionary classifies in a reduced space: every feature is replaced by
its square root and projected by the first K rows of the 392 x 392 matrix
(the principal axes of the training features, scaled so that projected
vectors stay well inside the 16-bit fixed point of 1/16384 and the 32-bit
sums of the distances); per class the file holds the mean, L eigenvectors
of the class covariance with their eigenvalues, the constant of the linear
distance (half the squared length of the mean) and a class term that
places the quadratic distance of the class's own samples in the value band
of the recognizer (below the fix threshold 3000 for clear readings).
The fitted class means are then refined discriminatively on the training
features (refine_means.py; 8 epochs at rate 0.01, sigmoid slope 0.05,
chosen on the tuning pack), the epoch that reads the tuning pack best kept;
the class term is placed after the refinement.

File (little-endian, no version word, so the classes carry Shift-JIS codes):
class count, D, K, L, first real, A, B, X, codes, means (i16), coarse
constants (i32), eigenvalues (K f32 per class, the first L used),
eigenvectors (L x K i16 per class), matrix (D x D f32), three copies of the
class terms (i32).

Usage: build_hand_dic.py TRAIN.feat VALID.feat OUT.dic [--k K --l L]
       [--epochs N --rate R --alpha A --threads T]
"""
import argparse
import struct
import sys

import numpy as np

D = 392
ONE = 16384.0
TARGET_NORM = 1.0     # largest projected length over the training set
VALUE_CENTRE = 1500   # where a class's own samples' median value lies
VERSION_WORD = 0x84210101


def read_features(paths):
    """Features, digits and sources of the files named by paths (separated
    by commas), the samples whose features were computed."""
    rec = 12 + 8 * D
    raw = []
    for path in paths.split(","):
        part = np.fromfile(path, dtype=np.uint8)
        raw.append(part[:part.size // rec * rec].reshape(-1, rec))
    raw = np.concatenate(raw)
    head = raw[:, :12].copy().view("<i4")
    feats = raw[:, 12:].copy().view("<f8")
    ok = head[:, 2] == 0
    return feats[ok], head[ok, 0], head[ok, 1]


def class_slices(labels, classes):
    """Per class the positions of its samples, in their order."""
    order = np.argsort(labels, kind="stable")
    bounds = np.searchsorted(labels[order], np.arange(classes + 1))
    return [order[bounds[c]:bounds[c + 1]] for c in range(classes)]


def project(matrix, feats):
    """The engine's projection: square roots, then y = int(M x * 16384 + .5)."""
    y = np.sqrt(feats.astype(np.float64)) @ matrix.astype(np.float64).T
    return np.trunc(y * ONE + 0.5).astype(np.int64)


class Model:
    def __init__(self, k, l, a, b):
        self.k, self.l, self.a, self.b = k, l, a, b

    def fit(self, feats, labels, classes=10, keep_minor=True):
        """keep_minor: store the eigenvalues past the first L too (the engine
        reads only the first L)."""
        self.classes = classes
        x = np.sqrt(feats)
        mean = x.mean(axis=0)
        cov = np.cov((x - mean).T)
        w, v = np.linalg.eigh(cov)
        axes = v[:, ::-1][:, :self.k].T                      # K x D
        scale = TARGET_NORM / np.linalg.norm(x @ axes.T, axis=1).max()
        self.matrix = np.zeros((D, D), np.float32)
        self.matrix[:self.k] = (axes * scale).astype(np.float32)
        del x
        y = project(self.matrix[:self.k], feats)                       # integers, 1/16384
        self.means = np.zeros((classes, self.k), np.int64)
        self.values = np.zeros((classes, self.k), np.float32)
        self.vectors = np.zeros((classes, self.l, self.k), np.int64)
        minor = []
        for c, pick in enumerate(class_slices(labels, classes)):
            yc = y[pick] / ONE
            mu = yc.mean(axis=0)
            self.means[c] = np.round(mu * ONE)
            ev, evec = np.linalg.eigh(np.cov((yc - mu).T))
            ev, evec = ev[::-1], evec[:, ::-1]
            self.values[c, :self.l] = ev[:self.l]
            if keep_minor:
                self.values[c, self.l:] = np.maximum(ev[self.l:], 0)
            self.vectors[c] = np.round(evec[:, :self.l].T * ONE)
            minor.append(ev[self.l:].mean())
        # h, the variance assumed along the axes a class does not keep
        self.h = float(np.mean(minor))
        # h = B X / A
        self.x = self.h * self.a / self.b
        self.coarse = (self.means ** 2).sum(axis=1) // 2
        self.terms = np.zeros(classes, np.int64)
        return self

    def distance(self, y, c):
        """The quadratic distance of samples y to class c, as the engine
        computes it (integers in 1/16384 and 2^-28, double logarithms)."""
        m, k, a, b = self.k, self.l, self.a, self.b
        s = b * np.float64(np.float32(self.x))
        h = s / a
        r = y - self.means[c]
        rr = (r * r).sum(axis=1).astype(np.float64) * 2.0 ** -28
        ev = self.values[c, :k].astype(np.float64)
        lsum = np.log(ev + h).sum()
        q = (r @ self.vectors[c].T).astype(np.float64) * 2.0 ** -28
        p = (ev / (ev + h) * q * q).sum(axis=1)
        return np.trunc(np.log(h) * (m - k) + np.log((rr - p) / s + 1) * (m + a + b - 1) + lsum)

    def distances(self, y):
        """The distance of every sample to every class."""
        return np.stack([self.distance(y, c) for c in range(self.classes)], axis=1)

    def calibrate(self, feats, labels):
        """One class term for all classes: the median own-class value at
        VALUE_CENTRE."""
        y = project(self.matrix[:self.k], feats)
        own = np.concatenate([self.distance(y[pick], c) for c, pick in enumerate(class_slices(labels, self.classes))])
        self.terms[:] = int(VALUE_CENTRE - 3000 - np.median(own))
        return self

    def values_of(self, feats):
        return self.distances(project(self.matrix[:self.k], feats)) + 3000 + self.terms

    def accuracy(self, feats, labels):
        return float((self.values_of(feats).argmin(axis=1) == labels).mean())

    def write(self, path, codes=None, code_page=None):
        """codes: the classes' Shift-JIS codes (a file without version word);
        code_page instead: a file with the version word and that code page,
        whose classes are named by the main dictionary of its core."""
        with open(path, "wb") as f:
            if code_page is not None:
                f.write(struct.pack("<Ii", VERSION_WORD, code_page))
            f.write(struct.pack("<iiiifiif", self.classes, D, self.k, self.l, 0.5, self.a, self.b, self.x))
            if code_page is None:
                f.write(np.array(codes, "<u2").tobytes())
            f.write(self.means.astype("<i2").tobytes())
            f.write(np.array(self.coarse, "<i4").tobytes())
            f.write(self.values.astype("<f4").tobytes())
            f.write(self.vectors.astype("<i2").tobytes())
            f.write(self.matrix.astype("<f4").tobytes())
            for _ in range(3):
                f.write(self.terms.astype("<i4").tobytes())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("train", help="training feature files, separated by commas")
    ap.add_argument("valid", help="tuning feature files, separated by commas")
    ap.add_argument("out")
    ap.add_argument("--k", type=int, default=128)
    ap.add_argument("--l", type=int, default=32)
    ap.add_argument("--a", type=int, default=500)
    ap.add_argument("--b", type=int, default=500)
    ap.add_argument("--epochs", type=int, default=8, help="epochs of refinement of the means (0: none)")
    ap.add_argument("--rate", type=float, default=0.01)
    ap.add_argument("--alpha", type=float, default=0.05)
    ap.add_argument("--threads", type=int, default=2)
    args = ap.parse_args()
    xt, yt, _ = read_features(args.train)
    xv, yv, sv = read_features(args.valid)
    model = Model(args.k, args.l, args.a, args.b).fit(xt, yt)
    if args.epochs > 0:
        from refine_means import Refiner
        scores = Refiner(model, args.threads).run(
            project(model.matrix[:model.k], xt), yt, lambda: model.accuracy(xv, yv), args.epochs, args.rate, args.alpha)
        print("refinement, tuning accuracy per epoch: " + " ".join(f"{s:.4f}" for s in scores))
    model.calibrate(xt, yt)
    print(f"K {args.k} L {args.l} A {args.a} B {args.b}: training {model.accuracy(xt, yt):.4f}", end="")
    for s, name in enumerate(("sklearn", "faces", "pen", "mnist")):
        pick = sv == s
        if pick.any():
            print(f"  validation {name} {model.accuracy(xv[pick], yv[pick]):.4f}", end="")
    print(f"  validation {model.accuracy(xv, yv):.4f}")
    model.write(args.out, codes=[0x30 + c for c in range(10)])  # "0" .. "9"


if __name__ == "__main__":
    main()
