"""Random drawings of the training samples, in batches (PyTorch).

Every sample of a pack sits centred on a square canvas (scaled down only when
it is larger than PLACED pixels). A batch is drawn again as a hand would
draw the digit another time: a random affine map (turn, slant, aspect,
size), an elastic bend by a smooth random field, a pen made thicker or
thinner (a blurred copy thresholded at a random level, or a 3 x 3 maximum or
minimum), now and then a stroke broken by a thin white band, then made 1-bit
again. network_inputs turns 1-bit canvases into the 28 x 28 input exactly as
the recognizer does (the black part, a square centred across its short side,
22 x 22 cells of covered area, a cell black above half, a 3-cell border).

The random numbers come from a torch.Generator the caller seeds, so a run
draws the same batches every time.
"""
import math

import numpy as np
import torch
import torch.nn.functional as F

CANVAS = 96
PLACED = 64       # largest side of a sample on its canvas
CELLS = 22
BLACK = 255.0 / 256.0


def canvases(samples, canvas=CANVAS, placed=PLACED):
    """uint8 tensor (N, canvas, canvas), 255 = black, one sample on each
    (scaled down to placed pixels when larger; a smaller canvas redraws
    faster)."""
    out = np.zeros((len(samples), canvas, canvas), np.uint8)
    for i, bitmap in enumerate(samples):
        h, w = bitmap.shape
        img = bitmap.astype(np.float32)
        if max(h, w) > placed:
            t = torch.from_numpy(img)[None, None]
            nh, nw = max(1, round(h * placed / max(h, w))), max(1, round(w * placed / max(h, w)))
            img = F.interpolate(t, size=(nh, nw), mode="area")[0, 0].numpy()
            h, w = nh, nw
        top, left = (canvas - h) // 2, (canvas - w) // 2
        out[i, top:top + h, left:left + w] = np.round(np.clip(img, 0, 1) * 255)
    return torch.from_numpy(out)


def _uniform(gen, n, lo, hi):
    return torch.rand(n, generator=gen) * (hi - lo) + lo


def _shifted(g):
    """The nine 3 x 3 neighbours of every pixel of (B, S, S), white outside."""
    p = F.pad(g, (1, 1, 1, 1))
    s = g.shape[-1]
    return [p[:, dy:dy + s, dx:dx + s] for dy in range(3) for dx in range(3)]


def _max3(g):
    out = g.clone()
    for n in _shifted(g):
        out = torch.maximum(out, n)
    return out


def _min3(g):
    out = g.clone()
    for n in _shifted(g):
        out = torch.minimum(out, n)
    return out


def _blur3(g):
    return sum(_shifted(g)) / 9.0


def redraw(batch, gen, strength=1.0, pens=1):
    """batch: uint8 (B, S, S) canvases; a float (B, S, S) 1-bit (0/1) redrawing.
    pens: in how many tenths each of a 3 x 3 maximum and minimum (1 to 3)."""
    b, s = batch.shape[0], batch.shape[1]
    x = batch.float()[:, None] / 255.0
    # Affine map from output to input coordinates (normalised, about the centre).
    angle = torch.deg2rad(_uniform(gen, b, -12, 12) * strength)
    slant = _uniform(gen, b, -0.4, 0.4) * strength
    aspect = torch.exp(_uniform(gen, b, -0.25, 0.25) * strength)
    size = _uniform(gen, b, 0.6, 1.2)
    c, sn = torch.cos(angle), torch.sin(angle)
    # forward map: scale (aspect), shear, turn; the grid needs its inverse
    fwd = torch.zeros(b, 2, 2)
    sx, sy = size * aspect.sqrt(), size / aspect.sqrt()
    fwd[:, 0, 0] = c * sx
    fwd[:, 0, 1] = c * slant * sy - sn * sy
    fwd[:, 1, 0] = sn * sx
    fwd[:, 1, 1] = sn * slant * sy + c * sy
    inv = torch.linalg.inv(fwd)
    theta = torch.cat([inv, torch.zeros(b, 2, 1)], dim=2)
    grid = F.affine_grid(theta, (b, 1, s, s), align_corners=False)
    # Elastic bend: a coarse random field, smoothly enlarged.
    field = torch.randn(b, 2, 5, 5, generator=gen) * (_uniform(gen, b, 0.0, 0.035) * strength)[:, None, None, None]
    field = F.interpolate(F.interpolate(field, size=(s // 8, s // 8), mode="bicubic", align_corners=True),
                          size=(s, s), mode="bilinear", align_corners=True)
    grid = grid + field.permute(0, 2, 3, 1)
    g = F.grid_sample(x, grid, mode="bilinear", padding_mode="zeros", align_corners=False)
    # Pen: blur a little, then a threshold; sometimes a 3 x 3 maximum or minimum.
    kind = torch.randint(0, 10, (b,), generator=gen)
    g = g[:, 0]
    for pick, shape in ((kind >= 6, _blur3), ((kind < 2 * pens) & (kind % 2 == 0), _max3),
                        ((kind < 2 * pens) & (kind % 2 == 1), _min3)):
        pick = torch.nonzero(pick).flatten()
        if len(pick) > 0:
            g[pick] = shape(g[pick])
    g = g[:, None]
    level = _uniform(gen, b, 0.3, 0.7)[:, None, None, None]
    out = (g > level).float()
    plain = (x > 0.5).float()
    # A minimum that leaves too little of the digit is not kept.
    kept = out.sum(dim=(1, 2, 3)) >= 0.45 * plain.sum(dim=(1, 2, 3))
    # Broken stroke: a thin white band through a point near the middle.
    broken = torch.nonzero(torch.rand(b, generator=gen) < 0.12 * strength).flatten()
    if len(broken) > 0:
        n = len(broken)
        yy, xx = torch.meshgrid(torch.arange(s).float(), torch.arange(s).float(), indexing="ij")
        phi = _uniform(gen, n, 0, math.pi)
        px = s / 2 + _uniform(gen, n, -s / 8, s / 8)
        py = s / 2 + _uniform(gen, n, -s / 8, s / 8)
        width = _uniform(gen, n, 0.6, 1.6)
        dist = ((xx[None] - px[:, None, None]) * torch.sin(phi)[:, None, None]
                - (yy[None] - py[:, None, None]) * torch.cos(phi)[:, None, None]).abs()
        out[broken, 0] *= (dist >= width[:, None, None]).float()
    out = out[:, 0]
    empty = out.sum(dim=(1, 2)) < 12
    keep = kept & ~empty
    return torch.where(keep[:, None, None], out, plain[:, 0])


def _cell_weights(origin, side, n):
    """(B, CELLS, n): overlap of pixels 0..n-1 with each sample's cells."""
    i = torch.arange(CELLS + 1, dtype=torch.float64)
    borders = (CELLS * origin[:, None] + i[None] * side[:, None]) / CELLS
    p = torch.arange(n, dtype=torch.float64)
    lo = torch.maximum(p[None, None], borders[:, :-1, None])
    hi = torch.minimum(p[None, None] + 1, borders[:, 1:, None])
    return (hi - lo).clamp(min=0)


def network_inputs(bits):
    """bits: (B, H, W) 0/1; the (B, 1, 28, 28) float32 network inputs."""
    b, h, w = bits.shape
    rows = bits.any(dim=2)
    cols = bits.any(dim=1)
    ar_h = torch.arange(h)
    ar_w = torch.arange(w)
    top = torch.where(rows, ar_h, h).min(dim=1).values
    bottom = torch.where(rows, ar_h, -1).max(dim=1).values + 1
    left = torch.where(cols, ar_w, w).min(dim=1).values
    right = torch.where(cols, ar_w, -1).max(dim=1).values + 1
    bh, bw = (bottom - top).clamp(min=1), (right - left).clamp(min=1)
    # the square around the black part, as the recognizer places it
    wide = bw >= bh
    side = torch.where(wide, bw, bh)
    sq_left = torch.where(wide, left, left - torch.div(bh - bw, 2, rounding_mode="floor"))
    sq_top = torch.where(wide, top - torch.div(bw - bh, 2, rounding_mode="floor"), top)
    wy = _cell_weights(sq_top.double(), side.double(), h)
    wx = _cell_weights(sq_left.double(), side.double(), w)
    area = wy @ bits.double() @ wx.transpose(1, 2)
    cell = side.double() / CELLS
    black = area * (255.0 / (cell * cell))[:, None, None] > 127
    out = torch.zeros(b, 1, 28, 28)
    out[:, 0, 3:25, 3:25] = black.float() * BLACK
    out[~bits.flatten(1).any(dim=1)] = 0
    return out
