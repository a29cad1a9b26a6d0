#!/usr/bin/python3
"""Trains the digit network and writes its weight file (ferun_jp.dic layout).

Material: the sample packs of tools/handdigits/make_samples.py. The network
trains on train.pack only; valid.pack is the tuning set (its accuracy is
printed after every epoch); eval.pack is never read here (the engine's
recognisers are measured on it by eval_hand).

Each sample goes the way the recognizer takes a box: cut to its black part,
put into a square centred across its short side, resampled by covered area
into 22 x 22 cells (a cell is black when more than half of it is black) and
placed with a 3-cell white border into the 28 x 28 input, black = 255/256.

The network is the fixed one of the engine (5 x 5 convolution to 20 maps,
2 x 2 max pooling, 5 x 5 convolution to 50 maps, pooling, 500 hidden units
with a rectifier, 10 outputs), trained with softmax cross-entropy by SGD with
momentum from a fixed seed; the engine ranks by the outputs, so the training
loss needs no min-max layer.

With --init the training continues from an earlier weight file (the
shipped network is the 8-epoch network of the earlier material trained on
for a few more epochs over the current one, see make_hand_data.sh).

Usage: train_digit_net.py OUT.dic TRAIN.pack VALID.pack [--epochs N] [--lr R]
                          [--init WEIGHTS]
"""
import argparse
import struct
import sys

import numpy as np
sys.path.insert(0, __import__("os").path.join(__import__("os").path.dirname(__file__), "..", "handdigits"))
from packs import read_pack  # noqa: E402

CELLS = 22
BLACK = np.float32(255.0 / 256.0)


def cell_weights(origin, side, n):
    """Overlap of pixels 0..n-1 with the 22 cells over [origin, origin+side)."""
    borders = (CELLS * origin + np.arange(CELLS + 1) * side) / CELLS
    lo = np.maximum(np.arange(n)[None, :], borders[:-1, None])
    hi = np.minimum(np.arange(n)[None, :] + 1, borders[1:, None])
    return np.clip(hi - lo, 0, None)


def network_input(bitmap):
    """The 28 x 28 input of a 1-bit sample (already cut to its black part)."""
    bitmap = bitmap.astype(np.float64)
    out = np.zeros((28, 28), np.float32)
    if not bitmap.any():
        return out
    h, w = bitmap.shape
    top, left = 0, 0
    if w < h:
        left, side = -((h - w) // 2), h
    else:
        top, side = -((w - h) // 2), w
    wy = cell_weights(top, side, h)
    wx = cell_weights(left, side, w)
    area = wy @ bitmap @ wx.T
    cell = side / CELLS
    out[3:25, 3:25] = np.where(area * np.float32(255.0 / (cell * cell)) > 127, BLACK, 0)
    return out


def im2col(x, k):
    """x: (B, C, H, W) -> (B, oh*ow, C*k*k) with element (c, ky, kx) at c*k*k+ky*k+kx."""
    b, c, h, w = x.shape
    oh, ow = h - k + 1, w - k + 1
    s = x.strides
    win = np.lib.stride_tricks.as_strided(x, (b, oh, ow, c, k, k), (s[0], s[2], s[3], s[1], s[2], s[3]))
    return win.reshape(b, oh * ow, c * k * k)


def col2im(dcol, shape, k):
    b, c, h, w = shape
    oh, ow = h - k + 1, w - k + 1
    d = dcol.reshape(b, oh, ow, c, k, k)
    dx = np.zeros(shape, np.float32)
    for ky in range(k):
        for kx in range(k):
            dx[:, :, ky:ky + oh, kx:kx + ow] += d[:, :, :, :, ky, kx].transpose(0, 3, 1, 2)
    return dx


def pool(x):
    b, c, h, w = x.shape
    r = x.reshape(b, c, h // 2, 2, w // 2, 2)
    m = r.max(axis=(3, 5))
    mask = (r == m[:, :, :, None, :, None])
    # one winner per window (the first), as a max keeps one value
    flat = mask.transpose(0, 1, 2, 4, 3, 5).reshape(b, c, h // 2, w // 2, 4)
    first = np.zeros_like(flat)
    first[np.arange(b)[:, None, None, None], np.arange(c)[None, :, None, None],
          np.arange(h // 2)[None, None, :, None], np.arange(w // 2)[None, None, None, :],
          flat.argmax(axis=4)] = True
    return m, first


def unpool(dm, first, shape):
    b, c, h, w = shape
    d = first * dm[..., None]
    return d.reshape(b, c, h // 2, w // 2, 2, 2).transpose(0, 1, 2, 4, 3, 5).reshape(shape)


class Net:
    def __init__(self, rng):
        def init(shape, fan_in):
            return (rng.standard_normal(shape) * np.sqrt(2.0 / fan_in)).astype(np.float32)
        self.p = {
            "w1": init((20, 25), 25), "b1": np.zeros(20, np.float32),
            "w2": init((50, 500), 500), "b2": np.zeros(50, np.float32),
            "w3": init((500, 800), 800), "b3": np.zeros(500, np.float32),
            "w4": init((10, 500), 500), "b4": np.zeros(10, np.float32),
        }
        self.v = {k: np.zeros_like(v) for k, v in self.p.items()}

    def forward(self, x):
        p, c = self.p, {}
        b = x.shape[0]
        c["col1"] = im2col(x, 5)
        a1 = (c["col1"] @ p["w1"].T + p["b1"]).transpose(0, 2, 1).reshape(b, 20, 24, 24)
        m1, c["f1"] = pool(a1)
        c["m1"] = np.ascontiguousarray(m1)
        c["col2"] = im2col(c["m1"], 5)
        a2 = (c["col2"] @ p["w2"].T + p["b2"]).transpose(0, 2, 1).reshape(b, 50, 8, 8)
        m2, c["f2"] = pool(a2)
        c["h0"] = m2.reshape(b, 800)
        c["z3"] = c["h0"] @ p["w3"].T + p["b3"]
        c["h3"] = np.maximum(c["z3"], 0)
        return c["h3"] @ p["w4"].T + p["b4"], c

    def step(self, x, y, lr, momentum=0.9, decay=5e-4):
        p = self.p
        out, c = self.forward(x)
        b = x.shape[0]
        e = np.exp(out - out.max(axis=1, keepdims=True))
        prob = e / e.sum(axis=1, keepdims=True)
        prob[np.arange(b), y] -= 1
        d4 = prob / b
        g = {"w4": d4.T @ c["h3"], "b4": d4.sum(0)}
        d3 = (d4 @ p["w4"]) * (c["z3"] > 0)
        g["w3"], g["b3"] = d3.T @ c["h0"], d3.sum(0)
        dh0 = (d3 @ p["w3"]).reshape(b, 50, 4, 4)
        da2 = unpool(dh0, c["f2"], (b, 50, 8, 8)).reshape(b, 50, 64).transpose(0, 2, 1)
        g["w2"] = np.einsum("bmo,bmk->ok", da2, c["col2"])
        g["b2"] = da2.sum(axis=(0, 1))
        dm1 = col2im(da2 @ p["w2"], (b, 20, 12, 12), 5)
        da1 = unpool(dm1, c["f1"], (b, 20, 24, 24)).reshape(b, 20, 576).transpose(0, 2, 1)
        g["w1"] = np.einsum("bmo,bmk->ok", da1, c["col1"])
        g["b1"] = da1.sum(axis=(0, 1))
        for k in p:
            grad = g[k].astype(np.float32) + (decay * p[k] if k[0] == "w" else 0)
            self.v[k] = momentum * self.v[k] - lr * grad
            p[k] += self.v[k]

    def load_weights(self, data):
        """Starts from a weight file of this layout (the inverse of weight_file)."""
        pos = 0
        for w, b in (("w1", "b1"), ("w2", "b2"), ("w3", "b3"), ("w4", "b4")):
            for k in (w, b):
                shape = self.p[k].shape if k == w else (1, self.p[k].shape[0])
                cols = shape[1] + (-shape[1] % 8)
                rows = np.frombuffer(data, "<f4", shape[0] * cols, pos).reshape(shape[0], cols)
                pos += rows.nbytes
                self.p[k][...] = rows[:, :shape[1]].reshape(self.p[k].shape)
        assert pos == len(data), (pos, len(data))

    def accuracy(self, x, y):
        right = 0
        for i in range(0, len(x), 256):
            out, _ = self.forward(x[i:i + 256])
            right += int((out.argmax(axis=1) == y[i:i + 256]).sum())
        return right / len(x)

    def weight_file(self):
        """The blobs in layer order, weights before bias, rows padded to 8 floats."""
        data = bytearray()
        for w, b in (("w1", "b1"), ("w2", "b2"), ("w3", "b3"), ("w4", "b4")):
            for rows in (self.p[w], self.p[b][None, :]):
                padded = -rows.shape[1] % 8
                full = np.concatenate([rows, np.zeros((rows.shape[0], padded), np.float32)], axis=1)
                data += full.astype("<f4").tobytes()
        assert len(data) == 1725920, len(data)
        return bytes(data)


def load(path):
    samples = read_pack(path)
    x = np.stack([network_input(b) for _, _, b in samples])[:, None, :, :]
    return np.ascontiguousarray(x), np.array([d for _, d, _ in samples]), np.array([s for s, _, _ in samples])


def report(net, x, y, sources):
    """Accuracy over all samples and per source (scikit-learn, faces, pen)."""
    parts = [f"{net.accuracy(x, y):.4f}"]
    for s, name in enumerate(("sklearn", "faces", "pen")):
        if (sources == s).any():
            parts.append(f"{name} {net.accuracy(x[sources == s], y[sources == s]):.4f}")
    return " ".join(parts)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("train")
    ap.add_argument("valid")
    ap.add_argument("--epochs", type=int, default=8)
    ap.add_argument("--lr", type=float, default=0.01, help="learning rate of the first epoch")
    ap.add_argument("--init", help="weight file to continue training from")
    args = ap.parse_args()
    xt, yt, _ = load(args.train)
    xv, yv, sv = load(args.valid)
    rng = np.random.default_rng(2026)
    net = Net(rng)
    if args.init:
        net.load_weights(open(args.init, "rb").read())
        print(f"start: validation {report(net, xv, yv, sv)}", file=sys.stderr, flush=True)
    for epoch in range(args.epochs):
        lr = args.lr * (0.75 ** epoch)
        order = rng.permutation(len(yt))
        for i in range(0, len(order), 32):
            batch = order[i:i + 32]
            net.step(np.ascontiguousarray(xt[batch]), yt[batch], lr)
        print(f"epoch {epoch + 1}: validation {report(net, xv, yv, sv)}", file=sys.stderr, flush=True)
    print(f"training samples {len(yt)}: accuracy {net.accuracy(xt, yt):.4f}")
    print(f"validation samples {len(yv)}: accuracy {report(net, xv, yv, sv)}")
    with open(args.out, "wb") as f:
        f.write(net.weight_file())


if __name__ == "__main__":
    main()
