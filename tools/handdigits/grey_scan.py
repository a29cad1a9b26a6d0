"""Grey handwriting scanned anew, in batches (PyTorch).

mnist_pack.py scans each grey 28 x 28 digit once; here a batch of them is
scanned again in every call the same way (a digit 5 to 8 mm high at 200, 300
or 400 dpi, bicubic enlargement, the optics' blur of 0.3 source pixels, cut
at a random darkness level), after a random hand's change of the grey digit
itself (turn, slant, aspect, elastic bend), so that a trainer meets the
digits as the scanner would give them, a new way every epoch. The 1-bit
result goes through augment.network_inputs as the recognizer's boxes do.

The random numbers come from a torch.Generator the caller seeds.
"""
import math

import torch
import torch.nn.functional as F

from augment import _uniform

RESOLUTIONS = (200, 300, 400)
INK = 40          # grey level above which a row counts as ink (mnist_pack.py)
MAX_SCALE = 4.5   # finer than this the recognizer's 22 cells see little more


def ink_heights(grey):
    """(N,) ink heights in source pixels of uint8 (N, 28, 28) digits."""
    rows = (grey > INK).any(dim=2)
    ar = torch.arange(grey.shape[1])
    top = torch.where(rows, ar, grey.shape[1]).min(dim=1).values
    bottom = torch.where(rows, ar, -1).max(dim=1).values
    return (bottom - top + 1).clamp(min=1)


def _blur(img, sigma):
    """Gaussian blur of (B, S, S) with a standard deviation per sample."""
    b, s = img.shape[0], img.shape[1]
    radius = max(1, int(math.ceil(2.5 * float(sigma.max()))))
    t = torch.arange(-radius, radius + 1, dtype=torch.float32)
    k = torch.exp(-0.5 * (t[None] / sigma[:, None]) ** 2)
    k = k / k.sum(dim=1, keepdim=True)
    x = img[None]                                   # (1, B, S, S): one group a sample
    x = F.conv2d(F.pad(x, (radius, radius, 0, 0)), k[:, None, None, :], groups=b)
    x = F.conv2d(F.pad(x, (0, 0, radius, radius)), k[:, None, :, None], groups=b)
    return x[0, :, :s, :s]


def scan(grey, heights, gen, strength=1.0, levels=(0.25, 0.65)):
    """grey: uint8 (B, 28, 28) digits (255 = ink), heights their ink heights;
    a float (B, S, S) 1-bit (0/1) scan of each, all at one resolution."""
    b, n = grey.shape[0], grey.shape[1]
    dpi = RESOLUTIONS[int(torch.randint(len(RESOLUTIONS), (1,), generator=gen))]
    # pixels a source pixel, no finer than MAX_SCALE (a flat digit, 400 dpi):
    # the canvas stays small
    scale = (_uniform(gen, b, 5.0, 8.0) / 25.4 * dpi / heights.float()).clamp(max=MAX_SCALE)
    # the hand's change, a map about the digit's centre (output to input)
    angle = torch.deg2rad(_uniform(gen, b, -10, 10) * strength)
    slant = _uniform(gen, b, -0.25, 0.25) * strength
    aspect = torch.exp(_uniform(gen, b, -0.15, 0.15) * strength)
    c, sn = torch.cos(angle), torch.sin(angle)
    fwd = torch.zeros(b, 2, 2)
    sx, sy = aspect.sqrt(), 1 / aspect.sqrt()
    fwd[:, 0, 0] = c * sx
    fwd[:, 0, 1] = c * slant * sy - sn * sy
    fwd[:, 1, 0] = sn * sx
    fwd[:, 1, 1] = sn * slant * sy + c * sy
    inv = torch.linalg.inv(fwd)
    # a canvas for the largest enlargement (the source's white border leaves
    # room for the turn); grid: output pixel centres in the source's
    # normalised coordinates, as affine_grid would give them
    side = int(math.ceil(float(scale.max()) * n))
    u = (torch.arange(side, dtype=torch.float32) * 2 + 1) / side - 1
    k = (side / (n * scale))[:, None, None]
    m = inv * k
    gx = m[:, 0, 0, None, None] * u[None, None, :] + m[:, 0, 1, None, None] * u[None, :, None]
    gy = m[:, 1, 0, None, None] * u[None, None, :] + m[:, 1, 1, None, None] * u[None, :, None]
    # elastic bend: a coarse random field, smoothly enlarged
    field = torch.randn(b, 2, 4, 4, generator=gen) * (_uniform(gen, b, 0.0, 0.07) * strength)[:, None, None, None]
    field = F.interpolate(F.interpolate(field, size=(12, 12), mode="bicubic", align_corners=True),
                          size=(side, side), mode="bilinear", align_corners=True)
    grid = torch.stack([gx + field[:, 0], gy + field[:, 1]], dim=3)
    g = F.grid_sample(grey.float()[:, None] / 255.0, grid, mode="bicubic", padding_mode="zeros",
                      align_corners=False)[:, 0]
    g = _blur(g, 0.3 * scale)
    level = _uniform(gen, b, levels[0], levels[1])[:, None, None]
    return (g > level).float()
