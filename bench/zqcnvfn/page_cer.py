#!/usr/bin/env python3
"""What pdftotext reads back from searchable PDFs of the benchmark pages.

Usage: page_cer.py SENTENCES PAGES LINES PDF [PDF...]
One PDF holds all pages, or there is one PDF per page. Line l (from 0) of
page p (from 1) is sentence (p + 5 l) mod n, as compare_ocrmypdf.sh draws
them. Prints the character error rate in pdftotext's order, the error rate
of the characters regardless of order (the larger of the missing and the
extra characters), both without blanks and line ends, and the number of
spaces standing between two Japanese characters.
"""
import collections
import subprocess
import sys


def letters(text):
    return [c for c in text if c not in ' \t\r\n\f\u3000']


def distance(a, b):
    d = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        diag, d[0] = d[0], i
        for j in range(1, len(b) + 1):
            up = d[j]
            d[j] = min(d[j] + 1, d[j - 1] + 1, diag + (a[i - 1] != b[j - 1]))
            diag = up
    return d[len(b)]


def page_text(pdf, page):
    return subprocess.run(['pdftotext', '-enc', 'UTF-8', '-f', str(page), '-l', str(page), pdf, '-'],
                          capture_output=True, text=True, check=True).stdout


def spaces_between_japanese(text):
    return sum(1 for i in range(1, len(text) - 1)
               if text[i] == ' ' and ord(text[i - 1]) > 0x3000 and ord(text[i + 1]) > 0x3000)


def main():
    sentences = [s for s in open(sys.argv[1], encoding='utf-8').read().splitlines() if s]
    pages, lines, pdfs = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
    errors = unordered = total = spaces = 0
    for p in range(1, pages + 1):
        want = letters(''.join(sentences[(p + l * 5) % len(sentences)] for l in range(lines)))
        text = page_text(pdfs[0], p) if len(pdfs) == 1 else page_text(pdfs[p - 1], 1)
        got = letters(text)
        errors += distance(want, got)
        missing = collections.Counter(want) - collections.Counter(got)
        extra = collections.Counter(got) - collections.Counter(want)
        unordered += max(sum(missing.values()), sum(extra.values()))
        total += len(want)
        spaces += spaces_between_japanese(text)
    print(f'CER {100 * errors / total:.2f} % ({errors} of {total}), regardless of order '
          f'{100 * unordered / total:.2f} %, spaces between Japanese characters {spaces}')


if __name__ == '__main__':
    main()
