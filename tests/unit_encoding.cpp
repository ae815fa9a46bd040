// PELM_ENCODING: what a document is taken to be, and the GB18030 text the viewer gets from it.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/document.h"
#include "core/encoding.h"
#include "core/state.h"
#include "platform/testhooks.h"
#include "platform/window.h"
#include "support/iconv_pair.h"

using namespace std::string_literals;

namespace {

// What iconv itself makes of a text: the tests' own reference, not pelm's tables.
std::string iconvBytes(const std::string& bytes, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to;
    std::string out(bytes.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(bytes.data());
    char* outPtr = out.data();
    size_t inLeft = bytes.size(), outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &outPtr, &outLeft), size_t(-1)) << from << " to " << to;
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string iconvText(const std::string& utf8, const char* to) {
    return iconvBytes(utf8, "UTF-8", to);
}

std::string gb(const std::string& utf8) {
    return iconvText(utf8, "GB18030");
}
std::string big5(const std::string& utf8) {
    return iconvText(utf8, "BIG5");
}
std::string gbk(const std::string& utf8) {
    return iconvText(utf8, "GBK");
}
std::string utf16le(const std::string& utf8) {
    return iconvText(utf8, "UTF-16LE");
}
std::string utf16be(const std::string& utf8) {
    return iconvText(utf8, "UTF-16BE");
}

const std::string box = "\xA1\xF5";   // "□"
const std::string euro = "\xA2\xE3";  // "€"
const std::string utf8Mark = "\xEF\xBB\xBF";

struct Decoded {
    bool sameBlock;    // the loaded block came back untouched
    std::string text;  // what the viewer reads, before the end byte
    bool endByte;      // the end byte follows it
    std::string name;  // doc.encodingName
    bool converted;    // doc.converted
};

class Encoding : public ::testing::Test {
protected:
    void TearDown() override {
        unsetenv("PELM_ENCODING");
        resetViewerState();
    }

    static Decoded decode(const std::string& bytes, const char* encoding) {
        if (encoding)
            setenv("PELM_ENCODING", encoding, 1);
        else
            unsetenv("PELM_ENCODING");
        auto* block = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
        std::memcpy(block, bytes.data(), bytes.size());
        block[bytes.size()] = 0xFF;
        int32_t size = int32_t(bytes.size());
        uint8_t* result = decodeDocument(block, &size);
        if (!result) return {false, "<nullptr>", false, "", false};
        Decoded d{result == block, std::string(reinterpret_cast<char*>(result), size_t(size)),
                  result[size] == 0xFF, doc.encodingName, doc.converted};
        std::free(result);
        return d;
    }
};

// Bytes as hex, for failure messages.
std::string hex(const std::string& bytes) {
    std::string out;
    char digits[4];
    for (char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", uint8_t(b));
        out += digits;
    }
    return out;
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

// Long enough for the detector to speak, in the three ways Chinese text is written.
const std::string traditional =
    "這是一個測試文件，用來檢查編碼的判斷。臺灣與香港的讀者常用繁體字，"
    "書籍、報紙和網頁都是如此。\r\n我們希望每一個字都能正確地顯示在螢幕上，不會變成別的字。\r\n";
const std::string simplified =
    "朱镕基总理今天发表讲话，强调经济发展与社会稳定同样重要。\r\n"
    "记者从会上获悉，明年的计划已经确定。\r\n";
const std::string utf8Paragraph = "第一章　开始。繁體與简体，Café ☃ über。\r\n";

struct TakenCase {
    const char* name;
    std::string bytes;
    const char* setting;  // PELM_ENCODING; nullptr: unset
    const char* takenAs;  // doc.encodingName
    std::string shown;    // the first line of what the viewer reads
};

// clang-format off
const TakenCase takenCases[] = {
    {"an empty file", "", nullptr, "GB2312", ""},
    {"ASCII", "plain\ttext\r\nmore", nullptr, "GB2312", "plain\ttext"},
    {"GB2312", gb("中山大学，一小时。"), nullptr, "GB2312", gb("中山大学，一小时。")},
    {"UTF-8 that reads as GB2312 too stays GB2312", "Caf\xC3\xA9", nullptr, "GB2312",
     "Caf\xC3\xA9"},
    {"UTF-8 reaching an empty GB2312 row", "中山大学", nullptr, "UTF-8", gb("中山大学")},
    {"UTF-8 with a byte order mark", utf8Mark + "一", nullptr, "UTF-8", gb("一")},
    {"UTF-8 of two-byte characters", "\xC8\x90 \xD0\xBF\xD1\x80", nullptr, "UTF-8",
     gb("\xC8\x90 \xD0\xBF\xD1\x80")},
    {"UTF-8 traditional text", traditional, nullptr, "UTF-8", gb(firstLine(traditional))},
    {"UTF-8 with one bad byte", "中文\xFF繁體\n" + utf8Paragraph, nullptr, "UTF-8",
     gb("中文") + box + gb("繁體")},
    {"UTF-8 cut in the middle of its last character", utf8Paragraph + "\xE4\xB8", nullptr,
     "UTF-8", gb(firstLine(utf8Paragraph))},
    {"UTF-8 after a line of GBK: one box per ill-formed subsequence",
     gbk("中文") + "\n" + utf8Paragraph + utf8Paragraph, nullptr, "UTF-8", box + box + box + box},
    {"a short GBK name", gbk("朱镕基"), nullptr, "GBK", gbk("朱镕基")},
    {"GBK text", gbk(simplified), nullptr, "GBK", gbk(firstLine(simplified))},
    {"GBK's cell ⅰ inside GB2312's rows", "\xA2\xA1", nullptr, "GBK", "\xA2\xA1"},
    // Sixteen bytes, so that they are taken at once: row D7 ends at D7F9.
    {"GB2312's last hanzi in row D7", gb("中山大学一小时") + "\xD7\xF9", nullptr, "GB2312",
     gb("中山大学一小时") + "\xD7\xF9"},
    {"the empty cell after it", gb("中山大学一小时") + "\xD7\xFA", nullptr, "GBK",
     gb("中山大学一小时") + box},
    {"a lone 0x80 is the euro sign", gb("价格") + "\x80" + "5", nullptr, "GBK",
     gb("价格") + euro + "5"},
    {"a stray 0xFF does not end GB2312 text", gb("第一") + "\xFF" + gb("章"), nullptr, "GBK",
     gb("第一") + box + gb("章")},
    {"pinyin and box drawing, which the font file lacks, are converted", "zh\xA8\xCDng \xA9\xA4",
     nullptr, "GBK", "zh\xA8\xCDng \xA9\xA4"},
    {"GB18030 with a four-byte character", gb("㐀中文"), nullptr, "GB18030", gb("㐀中文")},
    {"GB18030 beyond the BMP", gb("中😀文"), nullptr, "GB18030", gb("中") + box + gb("文")},
    {"a short Big5 text", big5("繁體中文測試"), nullptr, "Big5", gb("繁體中文測試")},
    {"Big5 text", big5(traditional), nullptr, "Big5", gb(firstLine(traditional))},
    {"Big5 with pairs of Hong Kong's and of its users", big5(traditional) + "\x9D\xF8\xFA\x40",
     nullptr, "Big5", gb(firstLine(traditional))},
    {"Big5 with a bad byte", big5(traditional) + "\x80" + big5(traditional), nullptr, "Big5",
     gb(firstLine(traditional))},
    {"UTF-16LE with a mark (Notepad's \"Unicode\")", "\xFF\xFE" + utf16le("繁體 ok\r\n"),
     nullptr, "UTF-16LE", gb("繁體 ok")},
    {"UTF-16BE with a mark", "\xFE\xFF" + utf16be("简体\n"), nullptr, "UTF-16BE", gb("简体")},
    {"UTF-16LE without a mark, by its line ends", utf16le("　　一天，世界。\n第二行\n"), nullptr,
     "UTF-16LE", gb("　　一天，世界。")},
    {"UTF-16BE without a mark", utf16be("简体 ok\r\n第二行\r\n"), nullptr, "UTF-16BE",
     gb("简体 ok")},
    {"NUL bytes in GB2312 text are no UTF-16", gb("第一") + "\n\0\0" + gb("章") + "\n", nullptr,
     "GB2312", gb("第一")},
    {"nor is a C string's end after a line", "hello\nworld!\n\0"s, nullptr, "GB2312", "hello"},
    {"short GB2312 with pinyin is converted, never taken for Big5", "\xA6\xB8\xA8\xA1", nullptr,
     "GBK", "\xA6\xB8\xA8\xA1"},
    {"short GBK with a pair of Big5's Hong Kong rows", "\xC5\x5F\x9E\xB3", nullptr, "GBK",
     "\xC5\x5F\x9E\xB3"},
    {"gb2312 shows UTF-8 as it is", "中文", "gb2312", "GB2312", "中文"},
    {"utf-16 without a mark is little-endian", utf16le("中"), "utf-16", "UTF-16LE", gb("中")},
    {"utf-16 with a big-endian mark", "\xFE\xFF" + utf16be("中"), "UTF-16", "UTF-16BE",
     gb("中")},
    {"the setting in any case", "中文", "UTF8", "UTF-8", gb("中文")},
    {"gbk knows no four-byte sequences", "\x81\x39\xEE\x39", "gbk", "GBK", box + "9" + box + "9"},
    {"gb18030 without a four-byte sequence is named GBK", gb("中文"), "gb18030", "GBK",
     gb("中文")},
    {"gb18030's byte order mark is dropped", "\x84\x31\x95\x33" + gb("中文"), "gb18030",
     "GB18030", gb("中文")},
    {"big5", big5("台灣"), "big5", "Big5", gb("台灣")},
    {"an unknown setting detects", "中文", "latin-9", "UTF-8", gb("中文")},
};
// clang-format on

TEST_F(Encoding, WhatADocumentIsTakenToBe) {
    for (const TakenCase& c : takenCases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.bytes, c.setting);
        EXPECT_EQ(d.name, c.takenAs);
        EXPECT_EQ(d.converted, std::string(c.takenAs) != "GB2312");
        EXPECT_EQ(hex(firstLine(d.text)), hex(c.shown));
        EXPECT_TRUE(d.endByte);
        if (!d.converted) {
            EXPECT_TRUE(d.sameBlock && d.text == c.bytes);
        }
    }
}

// GB2312 with Latin words and numbers between its hanzi, one bad pair put at every place in
// a block of sixteen or thirty-two bytes and across its end: only the text without it is
// GB2312.
TEST_F(Encoding, MixedTextIsGb2312OnlyWhereEveryPairIs) {
    const std::string good = gb("第一章") + " The 12 " + gb("页，") + "ok\xD7\xF9" + gb("鼻");
    const std::string bad[] = {"\xA2\xA1", "\xD7\xFA", "\xAA\xA1",
                               "\xB0"
                               "x",
                               "\xB0"};
    for (size_t shift = 0; shift < 36; shift++) {
        std::string lead(shift, 'a');
        SCOPED_TRACE(shift);
        EXPECT_EQ(decode(lead + good + good + good, nullptr).name, "GB2312");
        for (const std::string& pair : bad) {
            SCOPED_TRACE(hex(pair));
            EXPECT_NE(decode(lead + pair + good + good, nullptr).name, "GB2312");
            EXPECT_NE(decode(good + lead + pair + good, nullptr).name, "GB2312");
            EXPECT_NE(decode(good + good + lead + pair, nullptr).name, "GB2312");
        }
    }
}

// Hanzi runs longer than a block of sixteen or thirty-two bytes, started at every place: a
// pair cut by the block's end is carried over whole blocks of high bytes. One bad pair
// anywhere in the run, or one lone high byte that puts every pair after it out of step, makes
// it no GB2312.
TEST_F(Encoding, LongHanziRunsAreGb2312OnlyWhereEveryPairIs) {
    // rows filled in part, by assigned cells: hiragana, Greek, Cyrillic
    const std::string run = gb("中文测试第一章") + "\xA4\xA1\xA6\xA1\xA7\xD1" + gb("简体字鼻");
    // ... and cells that are empty, or that the font file has no glyph of (pinyin, box drawing)
    const std::string bad[] = {"\xA2\xA1", "\xA8\xBB", "\xA9\xA1", "\xD7\xFA", "\xD7\xFE",
                               "\xAA\xA1", "\xF8\xA1", "\xB0\xA0", "\xB0",     "\xA8\xA1",
                               "\xA9\xA4"};
    for (size_t shift = 0; shift < 33; shift++) {
        std::string lead(shift, 'a');
        SCOPED_TRACE(shift);
        EXPECT_EQ(decode(lead + run + run + "x" + run, nullptr).name, "GB2312");
        for (size_t at = 0; at <= run.size(); at += 2) {
            SCOPED_TRACE(at);
            for (const std::string& pair : bad) {
                SCOPED_TRACE(hex(pair));
                std::string text = lead + run + run.substr(0, at) + pair + run.substr(at) + "x";
                EXPECT_NE(decode(text, nullptr).name, "GB2312");
            }
        }
    }
}

// A long text's start is checked as Big5 before the detector is asked: the pair that the
// start's end cuts in two is no bad byte, whichever byte it falls on.
TEST_F(Encoding, LongBig5WithAPairAcrossTheStartsEnd) {
    std::string text;
    while (text.size() < 110000) text += traditional;  // over 64 KB in Big5
    for (size_t shift = 0; shift < 4; shift++) {
        SCOPED_TRACE(shift);
        std::string lead(shift, 'a');
        Decoded d = decode(lead + big5(text), nullptr);
        EXPECT_EQ(d.name, "Big5");
        EXPECT_TRUE(d.text == lead + gb(text));
    }
}

// Every pair glibc's Big5 reads, private use included; those with four-byte GB18030 codes
// last.
std::string big5Repertoire() {
    iconv_t cd = iconv_open("GB18030", "BIG5");
    std::string twoByte, fourByte;
    for (int lead = 0x81; lead <= 0xFE; lead++) {
        for (int trail = 0x40; trail <= 0xFE; trail++) {
            std::string code = iconvPair(cd, lead, trail);
            if (code.empty()) continue;
            (code.size() == 4 ? fourByte : twoByte) += {char(lead), char(trail)};
        }
    }
    iconv_close(cd);
    return twoByte + fourByte;
}

// A long text taken for Big5 by its start is converted in place before its end is seen.
// Where the end proves it no Big5, it is read just as if that had been known from the start,
// whatever was written over by then: pairs that share their code with others (the private
// use, all of it shown as the box), more of them than are noted, a four-byte code that
// moved the conversion out of place.
TEST_F(Encoding, TextThatProvesNoBig5LateReadsAsItsBytesSay) {
    std::string start;
    while (start.size() < 70000) start += traditional;  // over 64 KB in Big5
    const std::string repertoire = big5Repertoire();
    ASSERT_GT(repertoire.size(), 13000u * 2);
    std::string privateUse;  // a pair left to users that HKSCS has no character for either
    while (privateUse.size() < 1200000) privateUse += "\x81\x40";
    struct Case {
        const char* name;
        std::string before;  // after the start and before the repertoire
        std::string fault;   // after the repertoire; empty: none
        const char* takenAs;
        const char* setting;  // that reads it the same
    };
    const Case cases[] = {
        {"Big5 throughout", "", "", "Big5", "big5"},
        {"a GBK pair Big5 lacks", "", "\x81\x80", "GBK", "gb18030"},
        {"a stray 0x80, as bad in GBK", "", "\x80", "Big5", "big5"},
        {"after a four-byte code", big5("‧"), "\x81\x80", "GBK", "gb18030"},
        {"after more shared pairs than are noted", privateUse, "\x81\x80", "GBK", "gb18030"},
        {"a pair of Taiwan's users or Hong Kong's", "", "\xFA\x40\x88\x62\x9D\xF8", "Big5",
         "big5"},
        {"Big5 throughout, after as many", privateUse, "", "Big5", "big5"},
    };
    for (const Case& c : cases) {
        for (int shift = 0; shift < 2; shift++) {
            SCOPED_TRACE(std::string(c.name) + (shift ? ", shifted" : ""));
            std::string bytes = big5(start) + c.before + repertoire + std::string(shift, 'a') +
                                c.fault + big5(traditional);
            Decoded d = decode(bytes, nullptr);
            EXPECT_EQ(d.name, c.takenAs);
            EXPECT_TRUE(d.text == decode(bytes, c.setting).text);
            EXPECT_TRUE(d.endByte);
        }
    }
}

// Bytes that are no character: one box each, as each encoding's own rule cuts them.
TEST_F(Encoding, BadSequencesBecomeOneBoxEach) {
    struct Case {
        const char* setting;
        std::string bytes;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        // UTF-8: one box per maximal ill-formed subsequence
        {"utf-8", "A\xE4\xB8" "B", "A" + box + "B"},
        {"utf-8", "\xF0\x9F\x98" "x", box + "x"},
        {"utf-8", "\xC0\x80", box + box},                      // overlong
        {"utf-8", "\xED\xA0\x80", box + box + box},            // a surrogate
        {"utf-8", "\xF4\x90\x80\x80", box + box + box + box},  // past U+10FFFF
        {"utf-8", "\x80\xBF", box + box},                      // lone continuations
        {"utf-8", "\xFF\xFE" "x\xFF", box + box + "x" + box},  // 0xFF does not end it
        {"utf-8", "\xE4\xB8\xAD\xE4", gb("中") + box},
        {"utf-8", "\xF0\x9F\x98\x80\xEE\x80\x80", box + box},  // beyond the BMP; private use
        // GBK and GB18030: a bad lead byte is one box, and what follows is read afresh
        {"gbk", "\x81 A\xFF\x80", box + " A" + box + euro},
        {"gbk", "\xB0", box},
        {"gbk", "\xAA\xA1\xB0\x7F", box + box + "\x7F"},       // user-defined; trail 7F
        {"gb18030", "\x81\x30\x81", box + "0" + box},
        {"gb18030", "\x90\x30\x81\x30" "a", box + "a"},        // U+10000
        {"gb18030", "\x84\x31\xA5\x30" "a", box + "a"},        // no character
        {"gb18030", "\x81\x30\x81\x30", "\x81\x30\x81\x30"},   // U+0080 stays as it is
        // Big5
        {"big5", "\xA4\x40\x80\xFF", gb("一") + box + box},
        {"big5", "\xA4\x20\xA3\xE1", box + " " + euro},
        {"big5", "\xA4", box},
        {"big5", "\x81\x40\xA4\x40", box + gb("一")},          // private use is a character
        {"big5", "\x81\x40\xFE\xFD\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40",
         box + box + box + box + box + box + box + box},      // eight of it at once
        {"big5", "\xA3\xC0", box + box},                      // no character, and no user's
        {"big5", "\x9D\xF8\xC6\xE7", gb("啲") + box},         // HKSCS's; ETEN's is private
        // UTF-16: a pair of surrogates is one character beyond the BMP
        {"utf-16le", "\x3D\xD8\x00\xDE" "A\x00"s, box + "A"},
        {"utf-16le", "\x00\xD8" "A\x00"s, box + "A"},
        {"utf-16le", "\x00\xDC\x00\xD8"s, box + box},
        {"utf-16le", "A\x00\x42"s, "A" + box},                  // an odd byte at the end
        {"utf-16le", "\x00\x00\x00\xE0"s, "\x00"s + box},
        {"utf-16be", "\xD8\x3D\xDE\x00\x4E\x2D"s, box + gb("中")},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + ": " + hex(c.bytes));
        Decoded d = decode(c.bytes, c.setting);
        EXPECT_EQ(hex(d.text), hex(c.expected));
        EXPECT_TRUE(d.endByte);
    }
}

// A mixed text in each encoding gives what iconv makes of it in GB18030.
TEST_F(Encoding, EveryEncodingConvertsAsIconvDoes) {
    const std::string mixed =
        "简体繁體\t「引號」—…·①ⅰ\r\nÀéßñ Ωπ Жж ㄅㄆ かなカナ ─┼╳ €™ 한국 ไทย 㐀 ﹏\n"
        "中文한국어ไทย文\n";
    const std::string expected = gb(mixed);
    struct Case {
        const char* setting;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"utf-8", mixed, expected},
        {"gb18030", gb(mixed), expected},
        {"utf-16", "\xFF\xFE" + utf16le(mixed), expected},
        {"utf-16", "\xFE\xFF" + utf16be(mixed), expected},
        {"big5", big5(traditional), gb(traditional)},
        {"big5", big5("ㄅㄆ─┼╳€﹏‧"), gb("ㄅㄆ─┼╳€﹏‧")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Decoded d = decode(c.bytes, c.setting);
        EXPECT_TRUE(d.text == c.expected);
    }
}

// U+00B7 and U+2014 keep GB2312's cells A1A4 and A1AA; U+30FB and U+2015 are other
// characters (glibc's GB2312 reads the two cells as those).
TEST_F(Encoding, DashAndMiddleDotKeepTheirGb2312Cells) {
    Decoded d = decode("\xC2\xB7\xE2\x80\x94|\xE3\x83\xBB\xE2\x80\x95", "utf-8");
    EXPECT_EQ(d.text, "\xA1\xA4\xA1\xAA|\x81\x39\xA7\x39\xA8\x44");
}

// Every GB2312 character, in UTF-8 or UTF-16, comes back as its own two bytes.
TEST_F(Encoding, WholeGb2312RepertoireKeepsItsCodes) {
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    std::string gbText;
    for (int lead = 0xA1; lead <= 0xF7; lead++) {
        for (int trail = 0xA1; trail <= 0xFE; trail++)
            if (!iconvPair(cd, lead, trail).empty()) gbText += {char(lead), char(trail)};
        gbText += "\r\n";
    }
    iconv_close(cd);
    ASSERT_GT(gbText.size(), 7000u * 2);
    std::string utf8 = iconvBytes(gbText, "GB18030", "UTF-8");
    EXPECT_TRUE(decode(utf8, "utf-8").text == gbText);
    EXPECT_TRUE(decode(utf16le(utf8), "utf-16").text == gbText);
    EXPECT_TRUE(decode(gbText, "gbk").text == gbText);
    EXPECT_TRUE(decode(gbText, "auto").sameBlock);
}

// What the viewer reads of a converted text: ASCII, two-byte codes, four-byte codes of
// characters of the BMP that are not private, and never a 0xFF before the end byte.
void expectGb18030Form(const std::string& text) {
    ASSERT_EQ(text.find('\xFF'), std::string::npos);
    iconv_t cd = iconv_open("UTF-32LE", "GB18030");
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    char* outPtr = out.data();
    size_t inLeft = text.size(), outLeft = out.size();
    size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    ASSERT_NE(result, size_t(-1)) << "not GB18030 at " << text.size() - inLeft;
    for (size_t i = 0; i + 4 <= out.size() - outLeft; i += 4) {
        uint32_t cp = uint8_t(out[i]) | uint8_t(out[i + 1]) << 8 | uint8_t(out[i + 2]) << 16 |
                      uint32_t(uint8_t(out[i + 3])) << 24;
        ASSERT_LT(cp, 0x10000u);
        ASSERT_FALSE(cp >= 0xE000 && cp <= 0xF8FF) << std::hex << cp;
    }
}

TEST_F(Encoding, RandomBytesGiveOnlyWhatTheViewerReads) {
    std::mt19937 random(20240601);
    const char* settings[] = {"auto", "utf-8",  "gbk",      "gb18030",
                              "big5", "utf-16", "utf-16be", "auto"};
    for (int round = 0; round < 24; round++) {
        std::string bytes(3000 + round * 97, '\0');
        // Mostly high bytes, with ASCII and the bytes that start and end sequences.
        for (char& b : bytes) {
            uint32_t roll = random();
            b = char(roll % 4 == 0 ? "\x30\x39\x0A\x80\xFF\xD8\xDC\x00"[roll / 4 % 8] : roll >> 8);
        }
        const char* setting = settings[round % 8];
        SCOPED_TRACE(setting);
        Decoded d = decode(bytes, setting);
        EXPECT_TRUE(d.converted);
        EXPECT_TRUE(d.endByte);
        expectGb18030Form(d.text);
    }
}

// Bad bytes grow the text; past the first megabyte the conversion needs a bigger block.
TEST_F(Encoding, GrowingTextMovesToALargerBlock) {
    struct Case {
        const char* setting;
        std::string unit;  // repeated over 3 MB
        std::string converted;
        std::string tail;  // "tail" in the encoding
    };
    const Case cases[] = {
        {"gbk", "\xFF", box, "tail"},
        {"utf-16le", utf16le("ß"), gb("ß"), utf16le("tail")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        ASSERT_EQ(gb("ß").size(), 4u);
        std::string bytes;
        while (bytes.size() < 3u << 20) bytes += c.unit;
        size_t units = bytes.size() / c.unit.size();
        Decoded d = decode(bytes + c.tail, c.setting);
        ASSERT_EQ(d.text.size(), units * c.converted.size() + 4);
        EXPECT_EQ(d.text.substr(0, c.converted.size()), c.converted);
        EXPECT_EQ(d.text.substr(d.text.size() - 4), "tail");
        EXPECT_FALSE(d.sameBlock);
        EXPECT_TRUE(d.endByte);
    }
}

TEST_F(Encoding, Gb2312DocumentUntouchedUnderAuto) {
    std::ifstream sample(std::string(PELM_SHARE_DIR) + "/sample.txt", std::ios::binary);
    std::stringstream bytes;
    bytes << sample.rdbuf();
    ASSERT_GT(bytes.str().size(), 10000u);
    for (const char* setting : {"auto", "gb2312"}) {
        Decoded d = decode(bytes.str(), setting);
        EXPECT_TRUE(d.sameBlock && d.text == bytes.str() && d.endByte);
    }
}

// The title names the encoding a document was converted from, never GB2312.
TEST_F(Encoding, TitleNamesTheEncoding) {
    nameEncoding("GBK");
    showPageStatus("dir/book.txt", 12, 34);
    EXPECT_EQ(windowTitle(), "pelm - book.txt - GBK - page 12 - 34%");
    nameEncoding(nullptr);
    showPageStatus("dir/book.txt", 12, 34);
    EXPECT_EQ(windowTitle(), "pelm - book.txt - page 12 - 34%");
    // A GB18030 name, as from a Chinese archive, reads as the chooser's title shows it.
    nameWindow("dir/\xc8\xfd\xcc\xe5.txt");
    EXPECT_EQ(windowTitle(), "pelm - 三体.txt");
    showPageStatus("dir/\xc8\xfd\xcc\xe5.txt", 2, 5);
    EXPECT_EQ(windowTitle(), "pelm - 三体.txt - page 2 - 5%");
}

}  // namespace
