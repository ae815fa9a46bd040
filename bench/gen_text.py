#!/usr/bin/env python3
"""Writes a Chinese novel-like text of an exact size for the benchmarks: paragraphs of
common (level 1) hanzi, some rarer ones and punctuation, CR LF line ends.

    gen_text.py OUTPUT BYTES [gb2312|gbk|utf-8|big5|utf-16|book]

The same seed gives the same file. gbk mixes in characters GB2312 lacks, so the file must be
read as GBK; gbk and big5 draw their hanzi as often as the bundled sample text has them, so
that a detector can tell them apart as it would real text; utf-8 and utf-16 (little-endian,
with its byte order mark) mix in characters without a GB2312 code, so a conversion meets its
four-byte and box paths too; big5 is traditional text. "book" is GB2312 laid out as books
found on the net often are: indented with ASCII spaces, with ASCII punctuation, Latin words
and numbers, about 45 % of its characters ASCII and half of those spaces.
"""
import os
import random
import sys


def codes(codec, leads, trails):
    found = []
    for lead in leads:
        for trail in trails:
            try:
                found.append(bytes([lead, trail]).decode(codec))
            except UnicodeDecodeError:
                pass
    return found


def sample_hanzi(codec):
    """The hanzi of the bundled sample text that `codec` can write, each as often as the
    sample has it: a text a detector can recognise, which uniform hanzi are not."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "data", "samples", "sample.txt"), "rb") as f:
        text = f.read().decode("gb2312")
    found = []
    for c in text:
        if "\u4e00" <= c <= "\u9fff":
            try:
                c.encode(codec)
                found.append(c)
            except UnicodeEncodeError:
                pass
    return found


def alphabet(encoding):
    """The common characters, the rarer ones, the punctuation and the foreign ones."""
    if encoding == "big5":
        trails = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
        common = sample_hanzi("big5")
        rare = codes("big5", range(0xA4, 0xF9), trails)
        marks = ["，"] * 6 + ["。"] * 3 + ["、", "；", "：", "「", "」", "？", "！"]
        return common, rare, marks, []
    common = codes("gb2312", range(0xB0, 0xD8), range(0xA1, 0xFF))
    rare = codes("gb2312", range(0xD8, 0xF8), range(0xA1, 0xFF))
    marks = ["，"] * 6 + ["。"] * 3 + ["、", "；", "：", "“", "”", "？", "！"]
    if encoding == "gbk":
        return sample_hanzi("gbk"), rare, marks, codes("gbk", range(0x81, 0xA1), range(0x40, 0xFF))
    if encoding in ("utf-8", "utf-16"):
        return common, rare, marks, ["☃", "é", "€", "😀", "ß"]
    return common, rare, marks, []


def paragraphs(rng, count, encoding):
    common, rare, marks, foreign = alphabet(encoding)
    codec = {"utf-16": "utf-16-le"}.get(encoding, encoding)
    pool = []
    for _ in range(count):
        chars = ["　　"]
        for _ in range(rng.randint(20, 400)):
            roll = rng.random()
            if roll < 0.88:
                chars.append(rng.choice(common))
            elif roll < 0.92:
                chars.append(rng.choice(rare))
            elif roll < 0.995:
                chars.append(rng.choice(marks))
            elif foreign:
                chars.append(rng.choice(foreign))
            else:
                chars.append(str(rng.randint(0, 9999)))
        chars.append("。\r\n")
        pool.append("".join(chars).encode(codec))
    return pool


def book_paragraphs(rng, count):
    level1 = codes("gb2312", range(0xB0, 0xD8), range(0xA1, 0xFF))
    marks = [", ", ".  ", "; ", ": ", "?  ", "!  ", " \"", "\" "]
    letters = "abcdefghijklmnopqrstuvwxyz"
    pool = []
    for _ in range(count):
        chars = [" " * rng.choice([4, 8, 8, 16])]
        for _ in range(rng.randint(20, 400)):
            roll = rng.random()
            if roll < 0.82:
                chars.append(rng.choice(level1))
            elif roll < 0.935:
                chars.append(rng.choice(marks))
            elif roll < 0.98:
                word = "".join(rng.choice(letters) for _ in range(rng.randint(1, 6)))
                chars.append(" " + word + " ")
            else:
                chars.append(" %d " % rng.randint(0, 9999))
        chars.append(".\r\n")
        pool.append("".join(chars).encode("gb2312"))
    return pool


def main():
    path, size = sys.argv[1], int(sys.argv[2])
    encoding = sys.argv[3].lower() if len(sys.argv) > 3 else "gb2312"
    encoding = {"utf8": "utf-8", "utf16": "utf-16"}.get(encoding, encoding)
    rng = random.Random(20240101)
    pool = book_paragraphs(rng, 3000) if encoding == "book" else paragraphs(rng, 3000, encoding)
    out = bytearray(b"\xff\xfe" if encoding == "utf-16" else b"")
    # Whole paragraphs only, then spaces to the exact size: no character is cut in two.
    while True:
        paragraph = rng.choice(pool)
        if len(out) + len(paragraph) > size:
            break
        out += paragraph
    space = " ".encode("utf-16-le") if encoding == "utf-16" else b" "
    while len(out) + len(space) <= size:
        out += space
    with open(path, "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
