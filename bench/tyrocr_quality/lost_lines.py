#!/usr/bin/python3
"""Counts the printed lines a reading lost: for every page of a page folder
(NAME.txt, one printed line a line) and its reading in a dump folder of
tyrocr_quality_bench --dump (NAME.tyr.txt: the Japanese engine's reading,
then the Japanese-with-Latin engine's), the printed text is aligned with the
reading, and a line of which less than half the characters, or none of its
last three, are found in the reading is lost (a misread character loses no
line; a line cut off after an address loses its end).

With --reader NAME a peer's reading is counted in place of the engine's:
NAME.NAME.txt, one line (tess from tyrocr_quality_bench run with its peer,
ocrmypdf from ocrmypdf_quality.py --dump).

usage: lost_lines.py PAGE_DIR DUMP_DIR [--reader tyr|tess|ocrmypdf]
Prints one row a page that lost a line (page, reader, the lines lost) and a
total; exits with 1 when a line was lost.
"""
import argparse
import os
import sys


def narrow(s):
    """Full-width ASCII as ASCII, as the benchmark compares."""
    return "".join(chr(ord(c) - 0xFEE0) if 0xFF01 <= ord(c) <= 0xFF5E else c for c in s)


def aligned(text, reading):
    """Which characters of the text an edit-distance alignment with the
    reading keeps (matched to the same character)."""
    n, m = len(text), len(reading)
    # cost rows and the moves: 0 match or change, 1 text char dropped, 2 reading char added
    prev = list(range(m + 1))
    moves = [bytearray([2] * (m + 1))]
    for i in range(1, n + 1):
        row = [i] + [0] * m
        move = bytearray(m + 1)
        move[0] = 1
        a = text[i - 1]
        for j in range(1, m + 1):
            best, how = prev[j - 1] + (a != reading[j - 1]), 0
            if prev[j] + 1 < best:
                best, how = prev[j] + 1, 1
            if row[j - 1] + 1 < best:
                best, how = row[j - 1] + 1, 2
            row[j], move[j] = best, how
        moves.append(move)
        prev = row
    found = [False] * n
    i, j = n, m
    while i > 0 and j >= 0:
        how = moves[i][j] if j > 0 else 1
        if how == 0:
            found[i - 1] = text[i - 1] == reading[j - 1]
            i, j = i - 1, j - 1
        elif how == 1:
            i -= 1
        else:
            j -= 1
    return found


def lost(lines, reading):
    """The printed lines the reading lost."""
    found = aligned("".join(lines), reading)
    out, at = [], 0
    for line in lines:
        hits = found[at:at + len(line)]
        if 2 * sum(hits) < len(line) or not any(hits[-3:]):
            out.append(line)
        at += len(line)
    return out


def arguments():
    """PAGE_DIR, DUMP_DIR and the reader whose reading is counted."""
    parser = argparse.ArgumentParser()
    parser.add_argument("pages")
    parser.add_argument("dump")
    parser.add_argument("--reader", default="tyr", help="tyr (the engine), tess or ocrmypdf")
    args = parser.parse_args()
    return args.pages, args.dump, args.reader


def main():
    pages, dump, reader = arguments()
    with open(os.path.join(pages, "pages.txt"), encoding="utf-8") as f:
        names = [n for n in f.read().split("\n") if n]
    total = 0
    for name in names:
        with open(os.path.join(pages, name + ".txt"), encoding="utf-8") as f:
            lines = [narrow("".join(l.split())) for l in f.read().split("\n") if l.strip()]
        path = os.path.join(dump, f"{name}.{reader}.txt")
        if not lines or not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            readings = f.read().split("\n")
        for engine, reading in zip(("0x1", "0x101") if reader == "tyr" else (reader,), readings[:2]):
            if engine == "0x101" and not reading:
                continue  # read by the Japanese engine only
            gone = lost(lines, reading)
            total += len(gone)
            if gone:
                print(f"{name} {engine}: {len(gone)} of {len(lines)} lost: {' / '.join(gone)}")
    print(f"lines lost: {total}")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
