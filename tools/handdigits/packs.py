"""Reading the sample packs that make_samples.py writes."""
import struct

import numpy as np


def read_pack(path):
    """[(source, digit, bitmap)] with bitmap a bool array (rows, columns)."""
    data = open(path, "rb").read()
    if data[:4] != b"HDS1":
        raise ValueError(f"{path}: not a sample pack")
    count = struct.unpack_from("<I", data, 4)[0]
    pos, out = 8, []
    for _ in range(count):
        source, digit, w, h = struct.unpack_from("<BBHH", data, pos)
        pos += 6
        row = (w + 7) // 8
        rows = np.frombuffer(data, np.uint8, row * h, pos).reshape(h, row)
        pos += row * h
        out.append((source, digit, np.unpackbits(rows, axis=1)[:, :w].astype(bool)))
    return out
