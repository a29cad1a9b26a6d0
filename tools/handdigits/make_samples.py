#!/usr/bin/python3
"""Makes the hand-written digit material as 1-bit sample packs.

The packs, from disjoint material (fixed seeds, same output
every run):
  train.pack  training of the digit network: scikit-learn's digits with
              index % 5 in 2, 3, 4 (nine drawings each: darkness thresholds
              8, 10 and 12 of 16 x three slants), the handwriting faces of
              TRAIN_FONTS and NETWORK_FONTS twice (seed 1 as drawn, seed 4
              also bent by a smooth random field), pen strokes drawn with
              seed 11, and with seed 12 in the further ways of TRAIN_PLANS
  train_dic.pack  training of the statistical dictionary: the same without
              the faces of NETWORK_FONTS and the strokes of TRAIN_PLANS
  valid.pack  tuning: scikit-learn's digits with index % 5 == 0, the faces of
              VALID_FONTS, pen strokes with seed 22
  check.pack  broader validation of the digit network: the faces of
              CHECK_FONTS (hands no other pack uses), seed 5; read with the
              tuning pack to compare training recipes, never trained on
  eval.pack   evaluation only, never used to train or tune: scikit-learn's
              digits with index % 5 == 1, the faces of EVAL_FONTS (families
              no other pack uses), pen strokes with seed 33

Pack format (little-endian): "HDS1", sample count (u32); per sample the
source (u8: 0 scikit-learn, 1 face, 2 pen strokes, 3 MNIST as scanned by
mnist_pack.py), the digit (u8), width and height (u16 each), then the rows,
(width + 7) / 8 bytes each, most significant bit first, 1 = black.

Usage: make_samples.py OUT_DIR
"""
import math
import os
import struct
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont
from scipy.ndimage import gaussian_filter, map_coordinates
from sklearn.datasets import load_digits

FONT_DIRS = ("/usr/share/fonts/truetype", "/usr/share/fonts/opentype")
TRAIN_FONTS = (
    "seto/setofont.ttf", "seto/setofont-ex.ttf",
    "klee/KleeOne-Regular.ttf", "klee/KleeOne-SemiBold.ttf",
    "kiloji/kiloji.ttf", "kiloji/kiloji_b.ttf", "kiloji/kiloji_d.ttf", "kiloji/kiloji_p.ttf",
    "breip/Breip.ttf", "breip/breipfont.ttf",
    "comic-neue/ComicNeue-Regular.otf", "comic-neue/ComicNeue-Bold.otf",
    "comic-neue/ComicNeue-Italic.otf", "comic-neue/ComicNeue-Light.otf",
    "dancingscript/DancingScript-Regular.otf", "dancingscript/DancingScript-Bold.otf",
    "kristi/Kristi.ttf", "kaushanscript/KaushanScript-Regular.otf", "ecolier-court/Ecolier-court.ttf",
    "aoyagi-soseki/aoyagi-soseki.ttf", "kouzan-mouhitsu/kouzan-mouhitsu-gyosho.ttf",
    "nanum/NanumPen.ttf", "nanum/NanumBrush.ttf", "nanum/NanumBarunpenR.ttf", "nanum/NanumBarunpenB.ttf",
    "lobster/lobster.otf", "leckerli-one/LeckerliOne-Regular.ttf",
)
# Faces that train the digit network only: with them the statistical
# dictionary read the tuning faces worse (its class covariances widen).
NETWORK_FONTS = (
    "rufscript/Rufscript010.ttf", "tomsontalks/TomsonTalks.ttf", "yusei-magic/YuseiMagic-Regular.ttf",
    "sjfonts/Delphine.ttf", "sjfonts/SteveHand.ttf",
    "andika/Andika-Regular.ttf", "andika/Andika-Italic.ttf", "andika/Andika-Bold.ttf",
    "fantasque-sans/Normal/TTF/FantasqueSansMono-Regular.ttf",
    "fantasque-sans/Normal/TTF/FantasqueSansMono-Italic.ttf",
    "fantasque-sans/Normal/TTF/FantasqueSansMono-Bold.ttf",
    "opendyslexic/OpenDyslexic-Regular.otf", "opendyslexic/OpenDyslexic-Italic.otf",
    "yozvox-yozfont/YOzRS_.ttf", "yozvox-yozfont/YOzBS_.ttf", "yozvox-yozfont/YOzRE_i.ttf",
    # more hands, and plain type: people often write digits as printed
    "cabinsketch/CabinSketch-Regular.ttf", "havana/Havana-Regular.otf",
    "dejavu/DejaVuSans.ttf", "dejavu/DejaVuSans-Oblique.ttf", "dejavu/DejaVuSansMono.ttf",
    "dejavu/DejaVuSerif-Italic.ttf", "urw-base35/NimbusSans-Regular.otf", "urw-base35/NimbusSans-Italic.otf",
    "urw-base35/URWGothic-Book.otf", "urw-base35/URWBookman-Light.otf", "urw-base35/NimbusMonoPS-Regular.otf",
    "urw-base35/Z003-MediumItalic.otf", "urw-base35/P052-Italic.otf", "urw-base35/C059-Italic.otf",
    # a felt-pen hand upright and slanted, and a brush hand
    "tlwg/Purisa.ttf", "tlwg/Purisa-Bold.ttf", "tlwg/Purisa-Oblique.ttf", "tlwg/Purisa-BoldOblique.ttf",
    "aoyagi-kouzan-t/AoyagiKouzanT.ttf",
)
VALID_FONTS = ("fifthhorseman/dkg.ttf", "fifthhorseman/dkgBd.ttf", "fifthhorseman/dkgIt.ttf",
               "fifthhorseman/dkgBI.ttf", "humor-sans/Humor-Sans.ttf")
# Hands that neither train nor tune anything: the tuning pack's five faces
# alone do not predict unseen hands, so a recipe of the digit network is also
# judged on these.
CHECK_FONTS = (
    "Navilu/Navilu.ttf", "isabella/Isabella.ttf", "staypuft/StayPuft.ttf", "fantasma/Fantasma-Bold.otf",
    "yanone-kaffeesatz/YanoneKaffeesatz-Regular.otf", "yanone-kaffeesatz/YanoneKaffeesatz-Light.otf",
)
EVAL_FONTS = (
    "bwht/BecauseWeBuild-Regular.otf", "bwht/BecauseWeConnect-Regular.otf",
    "bwht/BecauseWeCreate-Regular.otf", "bwht/BecauseWeLearn-Regular.otf",
    "bwht/BecauseWeMentor-Regular.otf", "bwht/BecauseWeOrganize-Regular.otf",
)

SCALE = 4


def font_path(name):
    for d in FONT_DIRS:
        p = os.path.join(d, name)
        if os.path.exists(p):
            return p
    raise SystemExit(f"missing face {name}: run tools/install-deps.sh")


def crop(bitmap):
    rows = np.flatnonzero(bitmap.any(axis=1))
    cols = np.flatnonzero(bitmap.any(axis=0))
    if rows.size == 0:
        return None
    return bitmap[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1]


# scikit-learn's 8 x 8 digits, enlarged and made black above a darkness
def upsample(image8):
    u = np.clip((np.arange(8 * SCALE) + 0.5) / SCALE - 0.5, 0, 7)
    i0 = np.minimum(np.floor(u).astype(int), 6)
    f = u - i0
    rows = image8[i0, :] * (1 - f)[:, None] + image8[i0 + 1, :] * f[:, None]
    return rows[:, i0] * (1 - f)[None, :] + rows[:, i0 + 1] * f[None, :]


def shear(bitmap, k):
    out = np.zeros_like(bitmap)
    n = bitmap.shape[0]
    for y in range(n):
        out[y] = np.roll(bitmap[y], int(round(k * (y - n / 2) / n * SCALE * 2)))
    return out


def sklearn_sample(image8, threshold=10, slant=0):
    bitmap = upsample(image8) >= threshold
    if slant:
        bitmap = shear(np.pad(bitmap, ((0, 0), (8, 8))), slant)
    return crop(bitmap)


# A glyph of a face, turned, slanted and made thicker or thinner; training
# glyphs (warp) are also bent by a smooth random field, as a hand never
# draws the same stroke twice.
def render(face_path, digit, rng, warp=False):
    size = int(rng.integers(36, 80))
    font = ImageFont.truetype(face_path, size)
    canvas = Image.new("L", (size * 3, size * 3), 0)
    ImageDraw.Draw(canvas).text((size * 1.5, size * 1.5), str(digit), fill=255, font=font, anchor="mm")
    return distort(canvas, rng, size, warp)


def elastic(img, rng, size):
    """Displaces every pixel by a random field smoothed over about a sixth
    of the glyph, moving strokes by up to about a twelfth of its size."""
    a = np.asarray(img, np.float64)
    sigma = size * rng.uniform(0.12, 0.2)
    alpha = size * rng.uniform(0.03, 0.09)
    field = [gaussian_filter(rng.uniform(-1, 1, a.shape), sigma, mode="constant") for _ in range(2)]
    field = [f * (alpha / max(np.abs(f).max(), 1e-9)) for f in field]
    yy, xx = np.mgrid[0:a.shape[0], 0:a.shape[1]]
    out = map_coordinates(a, (yy + field[0], xx + field[1]), order=1, mode="constant")
    return Image.fromarray(np.clip(out, 0, 255).astype(np.uint8))


def distort(canvas, rng, size, warp=False):
    angle = rng.uniform(-10, 10)
    slant = rng.uniform(-0.3, 0.3)
    squeeze = rng.uniform(0.8, 1.15)
    w, h = canvas.size
    a = math.radians(angle)
    # inverse map: output (x, y) -> input, about the centre
    c, s = math.cos(a), math.sin(a)
    m = np.array([[c / squeeze, -s + slant, 0], [s / squeeze, c, 0]])
    cx, cy = w / 2, h / 2
    m[0, 2] = cx - m[0, 0] * cx - m[0, 1] * cy
    m[1, 2] = cy - m[1, 0] * cx - m[1, 1] * cy
    img = canvas.transform((w, h), Image.AFFINE, tuple(m.ravel()), resample=Image.BILINEAR)
    if warp:
        img = elastic(img, rng, size)
    pen = rng.integers(-1, 3)
    if pen > 0:
        img = img.filter(ImageFilter.MaxFilter(2 * int(pen) + 1))
    elif pen < 0 and size >= 56:
        img = img.filter(ImageFilter.MinFilter(3))
    img = img.filter(ImageFilter.GaussianBlur(rng.uniform(0.3, 1.2)))
    bitmap = np.asarray(img) >= rng.uniform(80, 150)
    return crop(bitmap) if bitmap.sum() >= 40 else None


# Pen strokes: each digit has a few stroke plans in a unit box (x right,
# y down); points are jittered, the whole turned and slanted, and drawn with
# a round pen.
def arc(cx, cy, rx, ry, a0, a1, n=14):
    t = np.linspace(math.radians(a0), math.radians(a1), n)
    return list(zip(cx + rx * np.cos(t), cy - ry * np.sin(t)))


PLANS = {
    0: [[arc(.5, .5, .38, .5, 90, 450, 28)], [arc(.5, .5, .32, .5, 100, 470, 28)]],
    1: [[[(.5, 0), (.5, 1)]], [[(.25, .25), (.55, 0), (.55, 1)]], [[(.3, .2), (.55, 0), (.55, 1)], [(.3, 1), (.8, 1)]]],
    2: [[arc(.5, .3, .38, .3, 160, -30) + [(.08, 1), (.95, 1)]],
        [arc(.5, .28, .4, .28, 170, -20) + [(.15, .85), (.1, 1), (.9, .98)]]],
    3: [[arc(.45, .26, .38, .26, 150, -90) + arc(.45, .74, .42, .26, 90, -150)],
        [[(.1, 0), (.85, 0), (.4, .42)] + arc(.45, .7, .42, .3, 80, -150)]],
    4: [[[(.7, 1), (.7, 0), (.05, .68), (.95, .68)]],
        [[(.18, 0), (.1, .62), (.92, .62)], [(.7, .25), (.7, 1)]]],
    5: [[[(.9, 0), (.2, 0), (.15, .45)] + arc(.48, .68, .4, .32, 140, -150)],
        [[(.2, 0), (.15, .45)] + arc(.48, .68, .4, .32, 140, -150), [(.2, 0), (.9, 0)]]],
    6: [[arc(.75, .55, .65, .55, 70, 180) + arc(.5, .72, .36, .28, 180, 540, 24)],
        [[(.7, 0), (.2, .55)] + arc(.5, .72, .36, .28, 190, 550, 24)]],
    7: [[[(.08, 0), (.92, 0), (.38, 1)]], [[(.08, 0), (.92, 0), (.42, 1)], [(.3, .5), (.85, .5)]],
        [[(.1, .12), (.1, 0), (.9, 0), (.45, 1)]]],
    8: [[arc(.5, .25, .3, .25, -90, 270, 24) + arc(.5, .74, .38, .26, 90, -270, 24)],
        [arc(.5, .26, .32, .26, 0, 360, 24), arc(.5, .73, .4, .27, 90, 450, 24)]],
    9: [[arc(.5, .3, .38, .3, 0, 360, 24) + [(.88, .3), (.8, 1)]],
        [arc(.5, .3, .38, .3, 10, 370, 24) + [(.88, .35), (.6, 1)]],
        [arc(.5, .3, .38, .3, 0, 360, 24) + arc(.2, .3, .68, .7, 0, -80)]],
}


# Further ways of writing a digit, drawn for the network's training only (the
# tuning and evaluation pen strokes keep PLANS): an 8 whose top loop stays
# open, a 2 with a loop at its foot, a 7 with a bent stem, a 1 as a bare
# slanted stroke with a long flag.
TRAIN_PLANS = {
    1: [[[(.1, .3), (.6, 0), (.5, 1)]]],
    2: [[arc(.5, .3, .38, .3, 160, -30) + [(.15, .9)] + arc(.24, .9, .1, .1, 200, 400, 10) + [(.95, .97)]]],
    7: [[[(.05, 0), (.95, 0), (.78, .28), (.62, .56), (.52, .8), (.48, 1)]]],
    8: [[arc(.5, .25, .3, .25, 30, 270) + arc(.5, .74, .38, .26, 90, -270, 24) + [(.84, .32)]],
        [arc(.5, .25, .3, .25, 10, 270) + arc(.5, .74, .36, .26, 90, -270, 24) + [(.72, .08)]]],
}


def pen_sample(digit, rng, plans_of=PLANS):
    plans = plans_of[digit]
    plan = plans[int(rng.integers(len(plans)))]
    height = rng.uniform(30, 72)
    width = height * rng.uniform(0.5, 0.85)
    angle = math.radians(rng.uniform(-10, 10))
    slant = rng.uniform(-0.35, 0.2)
    wobble = rng.uniform(0.01, 0.05)
    pen = max(1.5, height * rng.uniform(0.04, 0.12))
    size = int(height * 2 + 20)
    img = Image.new("L", (size, size), 0)
    draw = ImageDraw.Draw(img)
    bend = rng.normal(0, wobble, (2,))
    for stroke in plan:
        pts = []
        # smooth jitter: noise averaged along the stroke
        noise = rng.normal(0, wobble * 2, (len(stroke) + 4, 2))
        noise = (noise[:-4] + noise[1:-3] + noise[2:-2] + noise[3:-1] + noise[4:]) / 5
        for (x, y), (nx, ny) in zip(stroke, noise):
            x += nx + bend[0] * y
            y += ny + bend[1] * x
            px = (x - .5) * width + slant * (.5 - y) * height
            py = (y - .5) * height
            rx = px * math.cos(angle) - py * math.sin(angle) + size / 2
            ry = px * math.sin(angle) + py * math.cos(angle) + size / 2
            pts.append((rx, ry))
        draw.line(pts, fill=255, width=int(round(pen)), joint="curve")
        r = pen / 2
        for (x, y) in (pts[0], pts[-1]):
            draw.ellipse((x - r, y - r, x + r, y + r), fill=255)
    return crop(np.asarray(img) >= 128)


def write_pack(path, samples):
    with open(path, "wb") as f:
        f.write(b"HDS1" + struct.pack("<I", len(samples)))
        for source, digit, bitmap in samples:
            h, w = bitmap.shape
            f.write(struct.pack("<BBHH", source, digit, w, h))
            f.write(np.packbits(bitmap.astype(np.uint8), axis=1).tobytes())


def face_samples(fonts, per_digit, seed, warp=False, names=None):
    """names: a list that receives each sample's face."""
    rng = np.random.default_rng(seed)
    out = []
    for name in fonts:
        path = font_path(name)
        for digit in range(10):
            for _ in range(per_digit):
                b = render(path, digit, rng, warp)
                if b is not None:
                    out.append((1, digit, b))
                    if names is not None:
                        names.append(name)
    return out


def pen_samples(per_digit, seed, plans_of=PLANS):
    rng = np.random.default_rng(seed)
    return [(2, d, pen_sample(d, rng, plans_of)) for _ in range(per_digit) for d in plans_of]


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    digits = load_digits()
    part = np.arange(len(digits.target)) % 5
    sk = lambda keep, forms: [(0, int(digits.target[i]), sklearn_sample(digits.images[i], t, k))
                              for t, k in forms for i in np.flatnonzero(keep)]
    # Darkness 12 of 16 gives strokes about an eighth of the digit's height,
    # as a pen on a form scanned at 200 to 300 dpi (8 gives a quarter).
    train_forms = [(t, k) for t in (8, 10, 12) for k in (-1, 0, 1)]
    faces, names = [], []
    for seed, warp in ((1, False), (4, True)):
        faces += face_samples(TRAIN_FONTS + NETWORK_FONTS, 30, seed, warp, names)
    dic_faces = [f for f, name in zip(faces, names) if name in TRAIN_FONTS]
    sk_train = sk(part >= 2, train_forms)
    pen_train = pen_samples(600, 11)
    packs = {
        "train": sk_train + faces + pen_train + pen_samples(200, 12, TRAIN_PLANS),
        "train_dic": sk_train + dic_faces + pen_train,
        "valid": sk(part == 0, [(10, 0)]) + face_samples(VALID_FONTS, 20, 2) + pen_samples(60, 22),
        "check": face_samples(CHECK_FONTS, 20, 5),
        "eval": sk(part == 1, [(10, 0)]) + face_samples(EVAL_FONTS, 20, 3) + pen_samples(60, 33),
    }
    for name, samples in packs.items():
        samples = [s for s in samples if s[2] is not None]
        write_pack(os.path.join(out_dir, name + ".pack"), samples)
        print(f"{name}: {len(samples)} samples")


if __name__ == "__main__":
    main()
