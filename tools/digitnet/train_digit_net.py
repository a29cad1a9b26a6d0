#!/usr/bin/python3
"""Trains the digit network and writes its weight file (ferun_jp.dic layout).

Material: the sample packs of tools/handdigits/make_samples.py and
mnist_pack.py. The network trains on the TRAIN packs, every sample drawn
anew in every epoch (tools/handdigits/augment.py: turn, slant, aspect, size,
elastic bend, pen width, broken strokes; --redrawn: only that many of them,
chosen anew each epoch), and on the --plain packs as they are (the MNIST
training digits, already scanned in varied ways; --plain-redrawn: that many
of them, chosen anew each epoch, redrawn more gently, --plain-strength, on
smaller canvases), and (--grey) on the grey MNIST training digits themselves,
scanned anew in every epoch as mnist_pack.py scans them, after a hand's
small change (tools/handdigits/grey_scan.py; --grey-count: that many of
them an epoch); the VALID packs are the
tuning set (their accuracy is printed after every epoch and chooses the
epoch whose weights are written); eval.pack and the MNIST test digits are
never read here (the engine's recognisers are measured on them by
eval_hand). --check names a further validation pack of hands that no other
pack uses (check.pack): it is only reported, after every epoch, so that
training recipes are compared on more hands than the tuning pack's few.

Each sample goes the way the recognizer takes a box: cut to its black part,
put into a square centred across its short side, resampled by covered area
into 22 x 22 cells (a cell is black when more than half of it is black) and
placed with a 3-cell white border into the 28 x 28 input, black = 255/256.

The network is the fixed one of the engine (5 x 5 convolution to 20 maps,
2 x 2 max pooling, 5 x 5 convolution to 50 maps, pooling, 500 hidden units
with a rectifier, 10 outputs), trained from scratch (or from the weights of
--init) with softmax
cross-entropy by SGD with momentum (--dropout: the hidden units dropped at
random in training; --pens: more redrawings with a thicker or thinner pen), the rate rising over the first tenth of
the steps and falling along a cosine after it (--smooth: with label
smoothing); the engine ranks by the outputs, so the training loss needs no
min-max layer. The weights written are those that read the tuning pack best
among the epochs of the second half and (--average N) the means of the last
2..N epochs' weights (--floor PACK: of those that read PACK at least as well
as the starting weights or those of --floor-weights, when any does).

Needs PyTorch (Debian's python3-torch); deterministic: fixed seeds (each
batch drawn with a generator of its own), the deterministic algorithms and
fixed counts of threads and drawing processes (--threads, 2 by default;
--workers, 0 by default: the same counts give the same file). About 62 s an
epoch of 86,000 samples on two cores of an idle build machine; with --grey,
about 130 s an epoch of the 55,000 grey digits and 15,000 redrawn samples on
two cores (two threads, two drawing processes) of a busy one.

Usage: train_digit_net.py OUT.dic TRAIN.pack[,...] VALID.pack[,...]
                          [--epochs N] [--lr R] [--threads T] [--smooth S]
                          [--average N] [--dropout P] [--pens N]
                          [--check CHECK.pack] [--states FILE]
                          [--plain PACK[,...]] [--redrawn N] [--init FILE]
                          [--plain-redrawn N] [--plain-strength S]
                          [--grey] [--grey-count N] [--grey-strength S] [--workers W]
                          [--floor PACK] [--floor-weights FILE]
"""
import argparse
import os
import sys
import time

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "handdigits"))
from augment import canvases, network_inputs, redraw  # noqa: E402
from grey_scan import ink_heights, scan  # noqa: E402
import mnist_pack  # noqa: E402
from packs import read_pack  # noqa: E402

WEIGHT_FILE_SIZE = 1725920


class DigitNet(nn.Module):
    def __init__(self, dropout=0.0):
        super().__init__()
        self.conv1 = nn.Conv2d(1, 20, 5)
        self.conv2 = nn.Conv2d(20, 50, 5)
        self.ip1 = nn.Linear(800, 500)
        self.ip2 = nn.Linear(500, 10)
        self.dropout = dropout

    def forward(self, x):
        x = F.max_pool2d(self.conv1(x), 2)
        x = F.max_pool2d(self.conv2(x), 2)
        # dropout of the hidden units in training only: the engine's
        # network is the same
        hidden = F.relu(self.ip1(x.flatten(1)))
        if self.dropout > 0:
            hidden = F.dropout(hidden, self.dropout, self.training)
        return self.ip2(hidden)

    def load_weight_file(self, path):
        """The weights of a file that weight_file wrote."""
        data = np.fromfile(path, "<f4")
        assert data.size * 4 == WEIGHT_FILE_SIZE, path
        pos = 0
        for layer in (self.conv1, self.conv2, self.ip1, self.ip2):
            for param in (layer.weight, layer.bias):
                rows = param.shape[0] if param is layer.weight else 1
                cols = param.numel() // rows
                padded = cols + (-cols % 8)
                block = data[pos:pos + rows * padded].reshape(rows, padded)[:, :cols]
                pos += rows * padded
                with torch.no_grad():
                    param.copy_(torch.from_numpy(block.copy()).reshape(param.shape))

    def weight_file(self):
        """The blobs in layer order, weights before bias, rows padded to 8 floats."""
        data = bytearray()
        for layer in (self.conv1, self.conv2, self.ip1, self.ip2):
            w = layer.weight.detach().reshape(layer.weight.shape[0], -1).numpy()
            for rows in (w, layer.bias.detach().numpy()[None, :]):
                full = np.zeros((rows.shape[0], rows.shape[1] + (-rows.shape[1] % 8)), np.float32)
                full[:, :rows.shape[1]] = rows
                data += full.astype("<f4").tobytes()
        assert len(data) == WEIGHT_FILE_SIZE, len(data)
        return bytes(data)


def load(paths):
    """Network inputs of the samples as drawn, digits, sources, canvases, of
    the packs named by paths (separated by commas)."""
    samples = [s for path in paths.split(",") for s in read_pack(path)]
    bitmaps = [b for _, _, b in samples]
    x = torch.cat([network_inputs(torch.from_numpy(b)[None]) for b in bitmaps])
    digits = torch.tensor([d for _, d, _ in samples])
    sources = torch.tensor([s for s, _, _ in samples])
    return x, digits, sources, bitmaps


def mnist_digits():
    """The grey MNIST training digits that mnist_pack.py trains on (the
    held-apart tuning part and the test digits left out), and their digits."""
    images, labels = mnist_pack.load()[:2]
    return (torch.from_numpy(images[:mnist_pack.TRAIN_END].copy()),
            torch.from_numpy(labels[:mnist_pack.TRAIN_END].astype(np.int64)))


class Material:
    """What the batches are drawn from: canvases of the redrawn samples,
    plain inputs (and their canvases for redrawing), grey digits."""

    def __init__(self, ct, yt, xp, yp, cp, gg, gh, yg, args):
        self.ct, self.yt, self.xp, self.yp, self.cp = ct, yt, xp, yp, cp
        self.gg, self.gh, self.yg = gg, gh, yg
        self.strength, self.pens, self.plain_strength = args.strength, args.pens, args.plain_strength
        self.grey_strength = args.grey_strength


class Batches(torch.utils.data.Dataset):
    """The batches of one epoch; each is drawn with a generator of its own
    (seed, epoch, batch), so the batches do not depend on which process
    draws them or in which order."""

    def __init__(self, material, picks, again, seed, epoch):
        self.m, self.picks, self.again, self.seed, self.epoch = material, picks, again, seed, epoch

    def __len__(self):
        return len(self.picks)

    def __getitem__(self, i):
        m, pick = self.m, self.picks[i]
        gen = torch.Generator().manual_seed((self.seed << 32) + self.epoch * 1000003 + i)
        nt, np_ = len(m.yt), len(m.yp)
        red = pick[pick < nt]
        pln = pick[(pick >= nt) & (pick < nt + np_)] - nt
        gry = pick[pick >= nt + np_] - nt - np_
        pln_red, pln = pln[self.again[pln]], pln[~self.again[pln]]
        parts, labels = [m.xp[pln]], [m.yp[pln]]
        if len(red) > 0:
            parts.append(network_inputs(redraw(m.ct[red], gen, m.strength, m.pens)))
            labels.append(m.yt[red])
        if len(pln_red) > 0:
            parts.append(network_inputs(redraw(m.cp[pln_red], gen, m.plain_strength, m.pens)))
            labels.append(m.yp[pln_red])
        if len(gry) > 0:
            parts.append(network_inputs(scan(m.gg[gry], m.gh[gry], gen, m.grey_strength)))
            labels.append(m.yg[gry])
        return torch.cat(parts), torch.cat(labels)


class Choice:
    """The weights that read the tuning packs best (the later of equals),
    of those above the floor when any is."""

    def __init__(self):
        self.best = [(-1.0, None), (-1.0, None)]     # above the floor, any

    def offer(self, score, above, net):
        for i in ((0, 1) if above else (1,)):
            if score >= self.best[i][0]:
                self.best[i] = (score, net.weight_file())

    def chosen(self):
        return self.best[0] if self.best[0][1] is not None else self.best[1]


def one_thread(_):
    torch.set_num_threads(1)


def accuracy(net, x, y):
    with torch.no_grad():
        out = torch.cat([net(x[i:i + 1024]) for i in range(0, len(x), 1024)])
    return (out.argmax(dim=1) == y).float().mean().item()


def report(net, x, y, sources):
    """Accuracy over all samples and per source (scikit-learn, faces, pen, MNIST)."""
    parts = [f"{accuracy(net, x, y):.4f}"]
    for s, name in enumerate(("sklearn", "faces", "pen", "mnist")):
        if (sources == s).any():
            parts.append(f"{name} {accuracy(net, x[sources == s], y[sources == s]):.4f}")
    return " ".join(parts)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("train", help="training packs, separated by commas")
    ap.add_argument("valid", help="tuning packs, separated by commas")
    ap.add_argument("--epochs", type=int, default=40)
    ap.add_argument("--lr", type=float, default=0.05, help="learning rate at the start")
    ap.add_argument("--batch", type=int, default=128)
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--strength", type=float, default=1.0, help="scale of the redrawings' turn, slant, bend")
    ap.add_argument("--smooth", type=float, default=0.0, help="label smoothing of the training loss")
    ap.add_argument("--average", type=int, default=0,
                    help="also weigh the mean weights of the last 2..N epochs against the single epochs")
    ap.add_argument("--dropout", type=float, default=0.0, help="dropout of the hidden units in training")
    ap.add_argument("--pens", type=int, default=1, help="tenths of redrawings each made thicker and thinner")
    ap.add_argument("--check", help="a further validation pack, reported after every epoch")
    ap.add_argument("--states", help="keep the second half's weights of every epoch in this file")
    ap.add_argument("--plain", help="packs trained as drawn (no redrawing), separated by commas")
    ap.add_argument("--redrawn", type=int, default=0,
                    help="redrawn samples an epoch, a new random choice each epoch (0: all)")
    ap.add_argument("--init", help="start from the weights of this weight file instead of random ones")
    ap.add_argument("--plain-redrawn", type=int, default=0,
                    help="plain samples redrawn an epoch (on 64-pixel canvases), a new random choice each epoch")
    ap.add_argument("--plain-strength", type=float, default=0.5, help="scale of the plain samples' redrawings")
    ap.add_argument("--grey", action="store_true",
                    help="also train on the grey MNIST training digits, scanned anew every epoch")
    ap.add_argument("--grey-count", type=int, default=0, help="grey digits scanned an epoch (0: all)")
    ap.add_argument("--grey-strength", type=float, default=1.0,
                    help="scale of the turn, slant, aspect and bend of the grey digits")
    ap.add_argument("--floor", help="a tuning pack the weights written must read as well as the start, when any do")
    ap.add_argument("--floor-weights", help="the weights whose reading of the floor pack is the bar (default: the start)")
    ap.add_argument("--workers", type=int, default=0,
                    help="processes that draw the batches (one thread each; 0: the training process)")
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    torch.use_deterministic_algorithms(True)
    torch.manual_seed(args.seed)
    gen = torch.Generator().manual_seed(args.seed)

    _, yt, _, bitmaps = load(args.train)
    ct = canvases(bitmaps)
    del bitmaps
    # samples trained as drawn: their inputs once, every one in every epoch
    if args.plain:
        xp, yp, _, bitmaps = load(args.plain)
        cp = canvases(bitmaps, 64, 40) if args.plain_redrawn else None
        del bitmaps
    else:
        xp, yp, cp = torch.zeros(0, 1, 28, 28), torch.zeros(0, dtype=torch.long), None
    if args.grey:
        gg, yg = mnist_digits()
        gh = ink_heights(gg)
    else:
        gg, gh, yg = torch.zeros(0, 28, 28, dtype=torch.uint8), torch.zeros(0), torch.zeros(0, dtype=torch.long)
    xv, yv, sv, _ = load(args.valid)
    xc, yc, sc = load(args.check)[:3] if args.check else (None, None, None)
    net = DigitNet(args.dropout)
    if args.init:
        net.load_weight_file(args.init)
    # --floor: the candidates that read this pack as well as the start count
    # first (all of them when none does)
    xf, yf = load(args.floor)[:2] if args.floor else (None, None)
    if args.floor and args.floor_weights:
        bar = DigitNet()
        bar.load_weight_file(args.floor_weights)
        least = accuracy(bar.eval(), xf, yf)
    else:
        least = accuracy(net.eval(), xf, yf) if args.floor else 0.0
    if args.floor:
        print(f"start: floor {least:.4f}", file=sys.stderr, flush=True)
    choice = Choice()
    drawn = min(args.redrawn or len(yt), len(yt))
    scanned = min(args.grey_count or len(yg), len(yg))
    steps = args.epochs * ((drawn + len(yp) + scanned + args.batch - 1) // args.batch)
    opt = torch.optim.SGD(net.parameters(), lr=args.lr, momentum=0.9, weight_decay=5e-4, nesterov=True)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=args.lr, total_steps=steps, pct_start=0.1)
    material = Material(ct, yt, xp, yp, cp, gg, gh, yg, args)
    kept = []
    started = time.monotonic()
    for epoch in range(args.epochs):
        net.train()
        # positions below len(yt) are redrawn samples, then the plain ones,
        # then the grey digits scanned anew
        chosen = torch.randperm(len(yt), generator=gen)[:drawn]
        grey = torch.randperm(len(yg), generator=gen)[:scanned]
        both = torch.cat([chosen, len(yt) + torch.arange(len(yp)), len(yt) + len(yp) + grey])
        order = both[torch.randperm(len(both), generator=gen)]
        # plain samples redrawn in this epoch
        again = torch.zeros(len(yp), dtype=torch.bool)
        again[torch.randperm(len(yp), generator=gen)[:args.plain_redrawn]] = True
        batches = Batches(material, [order[i:i + args.batch] for i in range(0, len(order), args.batch)],
                          again, args.seed, epoch)
        loader = torch.utils.data.DataLoader(batches, batch_size=None, num_workers=args.workers,
                                             worker_init_fn=one_thread, prefetch_factor=4 if args.workers else 2)
        for x, y in loader:
            loss = F.cross_entropy(net(x), y, label_smoothing=args.smooth)
            opt.zero_grad()
            loss.backward()
            opt.step()
            sched.step()
        net.eval()
        score = accuracy(net, xv, yv)
        floor = accuracy(net, xf, yf) if args.floor else 1.0
        checked = f"; check {report(net, xc, yc, sc)}" if args.check else ""
        floored = f"; floor {floor:.4f}" if args.floor else ""
        print(f"epoch {epoch + 1} ({time.monotonic() - started:.0f} s): validation {report(net, xv, yv, sv)}"
              f"{checked}{floored}", file=sys.stderr, flush=True)
        # the last epochs at a low rate: keep the best on the tuning pack
        if epoch >= args.epochs // 2:
            kept.append({k: v.clone() for k, v in net.state_dict().items()})
            choice.offer(score, floor >= least, net)
    if args.states:
        torch.save(kept, args.states)
    # Mean weights of the last epochs (the network has no state but its
    # weights, so the mean is a network of the same layout).
    for n in range(2, min(args.average, len(kept)) + 1):
        net.load_state_dict({k: torch.stack([s[k] for s in kept[-n:]]).mean(dim=0) for k in kept[-1]})
        score = accuracy(net, xv, yv)
        floor = accuracy(net, xf, yf) if args.floor else 1.0
        floored = f"; floor {floor:.4f}" if args.floor else ""
        print(f"mean of the last {n} epochs: validation {report(net, xv, yv, sv)}{floored}",
              file=sys.stderr, flush=True)
        choice.offer(score, floor >= least, net)
    best, best_file = choice.chosen()
    print(f"validation samples {len(yv)}: best accuracy {best:.4f}")
    with open(args.out, "wb") as f:
        f.write(best_file)


if __name__ == "__main__":
    main()
