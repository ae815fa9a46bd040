#!/usr/bin/env python3
"""Writes a Chinese novel-like text of an exact size for the benchmarks: paragraphs of
common (level 1) hanzi, some level 2 hanzi and punctuation, CR LF line ends.

    gen_text.py OUTPUT BYTES [gb2312|utf-8|book]

The same seed gives the same file. In UTF-8 a few characters without a GB2312 code are
mixed in, so a conversion meets its replacement path too. "book" is GB2312 laid out as
books found on the net often are: indented with ASCII spaces, with ASCII punctuation, Latin
words and numbers, about 45 % of its characters ASCII and half of those spaces.
"""
import random
import sys


def codes(first_row, last_row):
    found = []
    for lead in range(first_row, last_row + 1):
        for trail in range(0xA1, 0xFF):
            raw = bytes([lead, trail])
            try:
                found.append(raw.decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return found


def paragraphs(rng, count, utf8):
    level1 = codes(0xB0, 0xD7)
    level2 = codes(0xD8, 0xF7)
    marks = ["，"] * 6 + ["。"] * 3 + ["、", "；", "：", "“", "”", "？", "！"]
    foreign = ["☃", "é", "€", "😀", "ß"]
    pool = []
    for _ in range(count):
        chars = ["　　"]
        for _ in range(rng.randint(20, 400)):
            roll = rng.random()
            if roll < 0.88:
                chars.append(rng.choice(level1))
            elif roll < 0.92:
                chars.append(rng.choice(level2))
            elif roll < 0.995:
                chars.append(rng.choice(marks))
            elif utf8:
                chars.append(rng.choice(foreign))
            else:
                chars.append(str(rng.randint(0, 9999)))
        chars.append("。\r\n")
        pool.append("".join(chars).encode("utf-8" if utf8 else "gb2312"))
    return pool


def book_paragraphs(rng, count):
    level1 = codes(0xB0, 0xD7)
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
    flavour = sys.argv[3].lower() if len(sys.argv) > 3 else "gb2312"
    utf8 = flavour in ("utf-8", "utf8")
    rng = random.Random(20240101)
    pool = book_paragraphs(rng, 3000) if flavour == "book" else paragraphs(rng, 3000, utf8)
    out = bytearray()
    while len(out) < size:
        out += rng.choice(pool)
    del out[size:]
    # Never cut a character in two: pad the cut one with spaces.
    end = size
    while end > 0 and out[end - 1] >= 0x80:
        end -= 1
    tail = out[end:]
    try:
        tail.decode("utf-8" if utf8 else "gb2312")
    except UnicodeDecodeError:
        out[end:] = b" " * len(tail)
    with open(path, "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
