#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

A viewer input is: one byte of flags, one byte of choices, then the document, the banner,
the config and the keys (and, for fuzz_viewer_font, the font) separated by two 0x1F bytes.
Run it again after changing the seeds; the files it writes are committed.
"""
import os
import struct
import sys

SEP = b"\x1f\x1f"
WITH_CONFIG, CONFIG_ARG, NO_BANNER, MISSING_DOC, NO_ARGS, CASE_TWIN, MANY_FILES, MISSING_CFG_ARG = (
    1 << i for i in range(8))
ENC_UNSET, ENC_GB2312, ENC_UTF8, ENC_GBK, ENC_GB18030, ENC_AUTO, ENC_BOGUS = range(7)

ESC, ENTER = b"\x1b", b"\r"
UP, DOWN, LEFT, RIGHT = b"\x00\x48", b"\x00\x50", b"\x00\x4b", b"\x00\x4d"


def gb(text):
    return text.encode("gb2312")


PROSE = gb("　　人生若只如初见，何事秋风悲画扇。等闲变却故人心，却道故人心易变。\r\n") + \
    b"ASCII line with\ttabs\tand more.\r\n" + gb("骊山语罢清宵半，泪雨霖铃终不怨。") + b"\n" + \
    gb("何如薄幸锦衣郎，比翼连枝当日愿。亍丌兀丐廿卅丕亘") + b"\r\n"
LONG = PROSE * 12
BANNER = gb("ＰＥＬＭ　阅读器") + b"\r\n  GB2312 text viewer\r\n"
CONFIG = b"; font\nziku\n; glyph size\n16\n0\n2\n0\n2\n0\n1\n3\n1\n"
ODD_CONFIG = b"ziku\n16 pixels\n-1\n   70000\n\t5\nabc\n+3\n-2\n99\n18\n"


def viewer(flags=WITH_CONFIG, choices=ENC_UNSET, document=PROSE, banner=BANNER, config=CONFIG,
           keys=b" " + ENTER + ESC, font=None):
    parts = [document, banner, config, keys] + ([font] if font is not None else [])
    return bytes([flags, choices]) + SEP.join(parts)


def viewer_seeds():
    return {
        "plain": viewer(),
        "paging": viewer(document=LONG, keys=b" \r\r\rb3bte\r\r2\r" + ESC),
        "layout": viewer(document=LONG, keys=b" rrll\x0c\x12hhzz\x1a\x08\x03c9r\r" + ESC),
        "help": viewer(document=LONG, keys=b" ?\r?b?" + ESC),
        "chooser": viewer(document=LONG, keys=b" v" + DOWN + DOWN + RIGHT + LEFT + UP + ENTER + b"\r\r" + ESC),
        "chooser-delete": viewer(keys=b" v" + DOWN + b"dv" + DOWN + DOWN + b"D" + ENTER + b"\r" + ESC),
        "chooser-many": viewer(flags=WITH_CONFIG | MANY_FILES | CASE_TWIN, choices=1 << 3,
                               keys=b" v" + RIGHT * 3 + DOWN * 30 + ENTER + b"\rv\x1b\r" + ESC),
        "chooser-esc": viewer(keys=b" v" + ESC + b"\r" + ESC),
        "no-config": viewer(flags=0, keys=b" \r\r"),
        "config-arg": viewer(flags=WITH_CONFIG | CONFIG_ARG, config=ODD_CONFIG),
        "config-missing-arg": viewer(flags=WITH_CONFIG | MISSING_CFG_ARG),
        "no-banner": viewer(flags=WITH_CONFIG | NO_BANNER),
        "missing-document": viewer(flags=MISSING_DOC, choices=3 << 3),
        "no-arguments": viewer(flags=NO_ARGS),
        "long-name": viewer(choices=2 << 3),
        "full-banner": viewer(banner=LONG, keys=b" \r\rb\r \r" + ESC),
        "empty-banner": viewer(banner=b"", keys=b" " + ESC),
        "banner-ends": viewer(banner=b"A\r", keys=b"  " + ESC),
        "banner-lead": viewer(banner=b"\xb0", keys=b"  " + ESC),
        "empty-document": viewer(document=b"", keys=b" \r" + ESC),
        "stop-byte": viewer(document=gb("中文") + b"\xff" + gb("后面"), keys=b" \r\r" + ESC),
        "last-lead": viewer(document=gb("中") + b"\xb0", keys=b" \rb\r"),
        "controls": viewer(document=b"A\rB\x0c\x08\x1b\x00\x7f\x1aC\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tD\r",
                           keys=b" \r"),
        "utf8-auto": viewer(choices=ENC_AUTO, document="第一章　開始 ☃ über\r\n".encode() * 5),
        "utf8-forced": viewer(choices=ENC_UTF8, document=b"\xef\xbb\xbf" + "中文".encode() + b"\xc3"),
        "gbk": viewer(choices=ENC_GBK, document="繁體中文".encode("gbk")),
        "gb18030": viewer(choices=ENC_GB18030, document="€中文".encode("gb18030")),
        "bogus-encoding": viewer(choices=ENC_BOGUS),
        "odd-config": viewer(config=ODD_CONFIG, document=LONG, keys=b" \r\rrrrlll\r" + ESC),
        "tiny-glyphs": viewer(config=b"ziku\n0\n0\n0\n0\n0\n0\n0\n0\n15\n", document=LONG, keys=b" \r\r"),
        "negative-margins": viewer(config=b"ziku\n16\n-10\n-1\n-5\n0\n-1\n-1\n20\n300\n", document=LONG,
                                   keys=b" \r\rl\x12\r"),
        "missing-font": viewer(config=b"no-such-font\n", keys=b" \r"),
        "counts": viewer(document=LONG * 2, keys=b" 9\r9\r5b0b1e3t\r\r\r" + ESC),
    }


def font_seeds():
    base = viewer_seeds()
    fonts = {"empty": b"", "one": b"\x55", "short-glyph": b"\xff" * 31, "one-glyph": bytes(range(32)),
             "odd": b"\xaa" * 4101, "two-rows": b"\x81\x42" * 3008}
    seeds = {}
    for name, font in fonts.items():
        for kind in ("plain", "full-banner", "paging"):
            stem = base[kind]
            seeds[f"{kind}-{name}"] = stem + SEP + font
    seeds["banner-font-missing"] = viewer(flags=WITH_CONFIG, config=b"other\n", font=b"")
    return seeds


def config_seeds():
    return {
        "sample": CONFIG,
        "odd": ODD_CONFIG,
        "crlf": CONFIG.replace(b"\n", b"\r\n"),
        "long-path": b"/" + b"x" * 90 + b"\n16\n",
        "path-78": b"p" * 78 + b"\n16\n1\n",
        "comments-only": b";\n;;\n; end",
        "no-newline": b"ziku",
        "empty-path": b"\n\n\n",
        "more-lines": CONFIG + b"1\n2\n3\n",
    }


def layout(numbers=(16, 0, 2, 0, 2, 0, 1), colours=0x31, keys=b"\r\rb\r", document=LONG):
    return struct.pack("<7H", *numbers) + bytes([colours]) + keys + SEP + document


def layout_seeds():
    return {
        "defaults": layout(),
        "paging": layout(keys=b"\r\r\rbbt\re\r" * 3),
        "margins": layout(numbers=(16, 10, 2, 30, 2, 3, 5), keys=b"\rrl\x0chz\x1a\x08\r"),
        "zero-pitch": layout(numbers=(0, 0, 0, 0, 0, 0, 0)),
        "huge-margins": layout(numbers=(16, 65000, 2, 700, 2, 0, 1)),
        "wrap": layout(numbers=(65535, 0, 2, 0, 0, 65535, 65535)),
        "big-pitch": layout(numbers=(200, 600, 470, 0, 2, 0, 1), keys=b"\r\r"),
        "ascii": layout(document=b"The quick brown fox\tjumps\r\nover\rthe lazy dog.\n" * 40),
        "end-lead": layout(document=gb("中文") + b"\xb0"),
    }


def encoding_seeds():
    """The setting's number (see fuzz_encoding.cpp), then the document."""
    auto, gb2312, utf8, gbk, gb18030, big5, utf16, utf16le, utf16be = range(9)
    prose = "繁體與简体，Café ☃ 😀。\r\n"
    return {
        "gb2312-auto": bytes([auto]) + PROSE,
        "utf8-auto": bytes([auto]) + prose.encode() + b"\xe4\xb8",
        "utf8-bad": bytes([utf8]) + b"\xc0\x80\xed\xa0\x80\xf4\x90\x80\x80\xe4\xb8A\xff",
        "gbk-auto": bytes([auto]) + "朱镕基总理。".encode("gbk") + b"\x80\xff",
        "gb18030": bytes([gb18030]) + "㐀中文😀".encode("gb18030") + b"\x81\x30\x84\x31\xa5\x30",
        "big5-auto": bytes([auto]) + "這是一個測試文件，用來檢查編碼。".encode("big5") * 8,
        "big5-bad": bytes([big5]) + "繁體中文".encode("big5") + b"\x80\xa4\x20\xc6\xa1",
        "utf16-mark": bytes([auto]) + b"\xff\xfe" + prose.encode("utf-16-le") + b"\x00\xd8",
        "utf16be": bytes([utf16be]) + prose.encode("utf-16-be") + b"\x00",
        "gbk-forced": bytes([gbk]) + b"\x81\x39\xee\x39\xaa\xa1",
        "raw": bytes([gb2312]) + b"\xff\x80\x81",
    }


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    for target, seeds in (("fuzz_viewer", viewer_seeds()), ("fuzz_viewer_font", font_seeds()),
                          ("fuzz_config", config_seeds()), ("fuzz_layout", layout_seeds()),
                          ("fuzz_encoding", encoding_seeds())):
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
