#!/usr/bin/env python3
"""Makes the language post-processor's word file lang_jp.dic from the
dictionary sources of Debian's mecab-ipadic (EUC-JP CSV word lists, the
part-of-speech and id definitions and the connection-cost matrix).

Deterministic: the same sources give the same bytes (no clocks, no random
numbers, every list sorted before it is written).

Layout (all integers little-endian, the file's own byte order):
  header  16 u32: h[0] header bytes (64), h[1..7] bytes of the character-type
          table, the class lists, the list entries, the connection matrix,
          the first word list's records and index, the second list's records;
          h[12]/h[13] record words and index entries of the first list,
          h[14]/h[15] the same of the second.
  A       12 x 12 bytes: '1' where a character type may follow another.
  B       231 x {u32 count, u32 first}: per class id a range of C.
  C       {u16 class id, u16 0} entries.
  D       231 rows x 181 bytes: '1' where a word of the row's class may
          stand before a word whose connection byte is the column.
  E       first word list (function words): version block, records with a
          3-word header, index.
  G       second word list (content words): version block, records with a
          2-word header, index.

Function words (particles and auxiliary verbs) form the first list. Their
class id (the row of D) groups the words by part of speech, conjugation type
and form; their connection byte (100 + n, the column of D) groups them by
part of speech and conjugation type. A cell of D is '1' when the cheapest
connection in mecab-ipadic's matrix between a word of the row and a word of
the column costs less than CONNECT_LIMIT; their third header word holds a
rank 1-9 from their cheapest ipadic cost. Content words carry one of the 24
classes of the word-class table and a rank 1-9 from their ipadic cost in
the connection byte (columns 1-9 of D). A volitional stem is filed with its
う, a hypothetical form with its ば, and imperatives are left out
(file_bound_forms).

Usage: make_langdic.py [--ipadic DIR] OUT
"""
import argparse
import os
import struct
import sys

IPADIC = "/usr/share/mecab/dic/ipadic"
CONNECT_LIMIT = 1500   # connection cost below which two groups may follow
MAX_CHARS = 12         # longest word kept
KEY_RECORDS = 32767    # records under one key (the index count is 16-bit)
ROWS, COLS = 231, 181
D_ROWS = 232           # one spare row keeps the sections after D 4-byte aligned
MAGIC = 0x85588558
END_KEY = 0xFFF0

# Content-word class ids (second list), by the word-class table.
ID_NOUN, ID_PROPER, ID_SAHEN, ID_ADNOM, ID_CONJ, ID_INTERJ = 105, 213, 169, 99, 93, 121
ID_PREFIX, ID_SUFFIX, ID_NUMBER, ID_COUNTER = 110, 158, 100, 229
ID_VERB, ID_ADJ, ID_ADJV, ID_ADVERB = 176, 128, 98, 124
GODAN = {"カ行": 1, "ガ行": 8, "サ行": 2, "タ行": 3, "ナ行": 4, "バ行": 9, "マ行": 5, "ラ行": 6, "ワ行": 7}
CONTENT_IDS = {105, 213, 169, 209, 99, 93, 121, 110, 158, 100, 229, 1, 8, 2, 3, 4, 9, 5, 6, 7, 176, 128, 98, 124}
ROW_IDEOGRAPH = 203    # a one-character ideograph word before a function word

CONTENT_FILES = ["Noun.csv", "Noun.verbal.csv", "Noun.adjv.csv", "Noun.adverbal.csv", "Noun.nai.csv",
                 "Noun.number.csv", "Noun.demonst.csv", "Noun.proper.csv", "Noun.place.csv", "Verb.csv",
                 "Adj.csv", "Adverb.csv", "Conjunction.csv", "Interjection.csv", "Adnominal.csv", "Prefix.csv",
                 "Suffix.csv"]
FUNCTION_FILES = ["Postp.csv", "Postp-col.csv", "Auxil.csv"]


def read_csv(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        for line in f.read().decode("euc_jp", errors="strict").splitlines():
            if line:
                yield line.split(",")


def content_class(f):
    """The class id of an ipadic entry, None to leave the word out."""
    pos, sub1, sub2 = f[4], f[5], f[6]
    if pos == "名詞":
        if sub1 == "固有名詞":
            # Of the place names only the countries (日本, 中国, ...): the
            # towns and districts are rare words that would spell look-alike
            # misreadings (本目, 目田).
            if sub2 == "地域" and f[7] != "国":
                return None
            return ID_PROPER
        if sub1 == "サ変接続":
            return ID_SAHEN
        if sub1 == "形容動詞語幹":
            return ID_ADJV
        if sub1 == "数":
            return ID_NUMBER
        if sub1 == "接尾":
            return ID_COUNTER if sub2 == "助数詞" else ID_SUFFIX
        if sub1 in ("一般", "副詞可能", "ナイ形容詞語幹", "代名詞"):
            return ID_NOUN
        return None
    if pos == "動詞":
        ctype = f[8]
        if ctype.startswith("五段・"):
            return GODAN.get(ctype[3:5], ID_VERB)
        return ID_VERB
    return {"形容詞": ID_ADJ, "副詞": ID_ADVERB, "接続詞": ID_CONJ, "感動詞": ID_INTERJ,
            "連体詞": ID_ADNOM, "接頭詞": ID_PREFIX}.get(pos)


def usable(word):
    return 0 < len(word) <= MAX_CHARS and all(0x20 < ord(c) < END_KEY and c != "\u3000" for c in word)


# Verb and adjective forms that never stand on their own in running text: a
# volitional stem only ever stands before the volitional う, a hypothetical
# form before ば, and the imperatives (but 命令ｉ, the form of ください) end a
# command, which documents hardly hold. Alone they spelt misreadings (いる
# read いろ, よる read よろ, では read でけ) as words.
BOUND_BEFORE = {"未然ウ接続": "う", "仮定形": "ば"}
IMPERATIVES = {"命令ｅ", "命令ｒｏ", "命令ｙｏ"}


def file_bound_forms(content, forms):
    """Files a form bound to the word after it together with that word and
    leaves the imperatives out; a surface that is also another form of its
    class stays as it is."""
    bound = sorted(k for k in content if forms[k] <= IMPERATIVES | set(BOUND_BEFORE))
    for key in bound:
        cost = content.pop(key)
        for form, after in sorted(BOUND_BEFORE.items()):
            joined = (key[0] + after, key[1])
            if form in forms[key] and usable(joined[0]) and cost < content.get(joined, cost + 1):
                content[joined] = cost


def rank_of(cost):
    # ipadic's word cost (lower is more common) to a rank of 1 to 9.
    return max(1, min(9, 1 + (cost - 2000) // 1000))


def load_matrix(folder):
    with open(os.path.join(folder, "matrix.def"), "rb") as f:
        data = f.read().split(b"\n")
    rsize, lsize = map(int, data[0].split())
    m = [[0] * lsize for _ in range(rsize)]
    for line in data[1:]:
        if line:
            r, l, c = line.split()
            m[int(r)][int(l)] = int(c)
    return m


def build(folder):
    matrix = load_matrix(folder)

    # Function words: rows by (part of speech, conjugation type, form),
    # columns by (part of speech, conjugation type).
    funcs = []  # (surface, row key, column key, left id, right id, cost)
    for name in FUNCTION_FILES:
        for f in read_csv(folder, name):
            if usable(f[0]):
                col_key = ",".join(f[4:8] + [f[8]])
                funcs.append((f[0], col_key + "," + f[9], col_key, int(f[1]), int(f[2]), int(f[3])))
    row_keys = sorted({w[1] for w in funcs})
    col_keys = sorted({w[2] for w in funcs})
    free_rows = [i for i in range(10, ROWS) if i not in CONTENT_IDS and i != ROW_IDEOGRAPH]
    if len(row_keys) > len(free_rows) or len(col_keys) > COLS - 100:
        sys.exit("too many function-word groups")
    row_of = {k: free_rows[i] for i, k in enumerate(row_keys)}
    col_of = {k: 100 + i for i, k in enumerate(col_keys)}
    rights = {}  # row id -> right ids
    lefts = {}   # column -> left ids
    for w in funcs:
        rights.setdefault(row_of[w[1]], set()).add(w[4])
        lefts.setdefault(col_of[w[2]], set()).add(w[3])

    # Content words (second list).
    content = {}  # (surface, class id) -> cost
    forms = {}    # (surface, class id) -> conjugation forms
    content_lefts, noun_rights = set(), set()
    for name in CONTENT_FILES:
        for f in read_csv(folder, name):
            cid = content_class(f)
            if cid is None or not usable(f[0]):
                continue
            content_lefts.add(int(f[1]))
            if cid in (ID_NOUN, ID_SAHEN, ID_PROPER):
                noun_rights.add(int(f[2]))
            key = (f[0], cid)
            cost = int(f[3])
            if key not in content or cost < content[key]:
                content[key] = cost
            forms.setdefault(key, set()).add(f[9])
    file_bound_forms(content, forms)

    def may_follow(rs, ls):
        return min(matrix[r][l] for r in rs for l in ls) < CONNECT_LIMIT

    D = bytearray(b"0" * (D_ROWS * COLS))
    content_cols = list(range(0, 100))
    for row, rs in rights.items():
        if may_follow(rs, content_lefts):
            for c in content_cols:
                D[row * COLS + c] = ord("1")
        for col, ls in lefts.items():
            if may_follow(rs, ls):
                D[row * COLS + col] = ord("1")
    for col, ls in lefts.items():
        if may_follow(noun_rights, ls):
            D[ROW_IDEOGRAPH * COLS + col] = ord("1")

    # A: character types 0-11 (ideograph, hiragana, A-Z, a-z, katakana, "。",
    # "、", other, digit, "を", -, space).
    A = bytearray(b"0" * 144)
    pairs = [(0, 0), (0, 1), (1, 0), (1, 1), (0, 4), (4, 0), (4, 1), (1, 4), (4, 4),
             (2, 2), (2, 3), (3, 2), (3, 3), (8, 8), (0, 8), (8, 0), (1, 8), (8, 1),
             (0, 9), (1, 9), (4, 9), (9, 0), (9, 1), (9, 4)]
    for x, y in pairs:
        A[x * 12 + y] = ord("1")

    # B/C: class 0 lists the classes of the one-character particles (what a
    # single hiragana may be); every function-word class lists itself.
    single = sorted({row_of[w[1]] for w in funcs if len(w[0]) == 1 and w[1].startswith("助詞")})
    C = []
    B = [(0, 0)] * ROWS
    B[0] = (len(single), 0)
    C.extend(single)
    for row in sorted(rights):
        B[row] = (1, len(C))
        C.append(row)

    first = {}
    for w in funcs:
        key = (w[0], row_of[w[1]])
        conn, cost = first.get(key, (col_of[w[2]], w[5]))
        first[key] = (conn, min(cost, w[5]))
    first_words = [(s, cid, (conn, rank_of(cost))) for (s, cid), (conn, cost) in first.items()]
    second_words = [(s, cid, (rank_of(cost),)) for (s, cid), cost in content.items()]

    def word_list(words, head_words):
        by_key = {}
        for s, cid, extra in words:
            by_key.setdefault(ord(s[-1]), []).append((s, cid, extra))
        records, index = [], []
        for key in sorted(by_key):
            # Longer words first; within a length a fixed order.
            recs = sorted(by_key[key], key=lambda w: (-len(w[0]), w[0], w[1]))[:KEY_RECORDS]
            index.append((key, len(recs), len(records)))
            for s, cid, extra in recs:
                records.append((len(s) << 8) | 0x10)
                records.append((cid << 8) | extra[0])
                if head_words == 3:
                    records.append(extra[1])
                records.extend(ord(c) for c in reversed(s[:-1]))
        if len(records) % 2:
            records.append(0)  # keeps the index 4-byte aligned
        index.append((END_KEY, 0, len(records)))
        rec_bytes = struct.pack("<%dH" % len(records), *records)
        idx_bytes = b"".join(struct.pack("<HhI", k, n, p) for k, n, p in index)
        return rec_bytes, idx_bytes, len(records), len(index)

    e_rec, e_idx, e_words, e_entries = word_list(first_words, 3)
    g_rec, g_idx, g_words, g_entries = word_list(second_words, 2)
    version = struct.pack("<IHH", MAGIC, 1, 1)
    b_bytes = b"".join(struct.pack("<II", n, p) for n, p in B)
    c_bytes = b"".join(struct.pack("<HH", c, 0) for c in C)
    h = [64, len(A), len(b_bytes), len(c_bytes), len(D), len(e_rec), len(e_idx), len(g_rec),
         0, 0, 0, 0, e_words, e_entries, g_words, g_entries]
    out = struct.pack("<16I", *h) + A + b_bytes + c_bytes + D
    out += version + e_rec + e_idx + version + g_rec + g_idx
    stats = {"function words": len(first_words), "content words": len(second_words),
             "function classes": len(rights), "connection groups": len(lefts), "bytes": len(out)}
    return out, stats


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--ipadic", default=IPADIC)
    ap.add_argument("out")
    args = ap.parse_args()
    data, stats = build(args.ipadic)
    with open(args.out, "wb") as f:
        f.write(data)
    for k, v in stats.items():
        print("%s: %d" % (k, v))


if __name__ == "__main__":
    main()
