#!/usr/bin/python3
"""Counts the printed lines a reading lost: for every page of a page folder
(NAME.txt, one printed line a line) and its reading in a dump folder of
tyrocr_quality_bench --dump (NAME.tyr.txt: the Japanese engine's reading,
then the Japanese-with-Latin engine's), the printed text is aligned with the
reading, and a line of which less than half the characters, or none of its
last three, are found in the reading is lost (a misread character loses no
line; a line cut off after an address loses its end).

usage: lost_lines.py PAGE_DIR DUMP_DIR
Prints one row a page that lost a line (page, reader, the lines lost) and a
total; exits with 1 when a line was lost.
"""
import difflib
import os
import sys


def narrow(s):
    """Full-width ASCII as ASCII, as the benchmark compares."""
    return "".join(chr(ord(c) - 0xFEE0) if 0xFF01 <= ord(c) <= 0xFF5E else c for c in s)


def lost(lines, reading):
    """The printed lines the reading lost."""
    text = "".join(lines)
    found = [False] * len(text)
    matcher = difflib.SequenceMatcher(None, text, reading, autojunk=False)
    for block in matcher.get_matching_blocks():
        for i in range(block.a, block.a + block.size):
            found[i] = True
    out, at = [], 0
    for line in lines:
        hits = found[at:at + len(line)]
        if 2 * sum(hits) < len(line) or not any(hits[-3:]):
            out.append(line)
        at += len(line)
    return out


def main():
    pages, dump = sys.argv[1], sys.argv[2]
    with open(os.path.join(pages, "pages.txt"), encoding="utf-8") as f:
        names = [n for n in f.read().split("\n") if n]
    total = 0
    for name in names:
        with open(os.path.join(pages, name + ".txt"), encoding="utf-8") as f:
            lines = [narrow("".join(l.split())) for l in f.read().split("\n") if l.strip()]
        path = os.path.join(dump, name + ".tyr.txt")
        if not lines or not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            readings = f.read().split("\n")
        for reader, reading in zip(("0x1", "0x101"), readings[:2]):
            if reader == "0x101" and not reading:
                continue  # read by the Japanese engine only
            gone = lost(lines, reading)
            total += len(gone)
            if gone:
                print(f"{name} {reader}: {len(gone)} of {len(lines)} lost: {' / '.join(gone)}")
    print(f"lines lost: {total}")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
