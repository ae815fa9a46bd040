// PELM_ENCODING: which documents are converted on load, and what the viewer gets from them.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/encoding.h"

namespace {

// What iconv itself makes of a UTF-8 text; the test's own reference, not pelm's tables.
std::string iconvText(const std::string& utf8, const char* to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to;
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* outPtr = out.data();
    size_t inLeft = utf8.size(), outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1)) << to;
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string gb(const std::string& utf8) {
    return iconvText(utf8, "GB2312");
}

const std::string box = "\xA1\xF5";  // "□"

struct Decoded {
    bool sameBlock;    // the loaded block came back untouched
    std::string text;  // what the viewer reads, before the end byte
    bool endByte;      // the end byte follows it
};

class Encoding : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("PELM_ENCODING"); }

    static Decoded decode(const std::string& bytes, const char* encoding) {
        if (encoding)
            setenv("PELM_ENCODING", encoding, 1);
        else
            unsetenv("PELM_ENCODING");
        auto* block = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
        std::memcpy(block, bytes.data(), bytes.size());
        block[bytes.size()] = 0xFF;
        int32_t size = static_cast<int32_t>(bytes.size());
        uint8_t* result = decodeDocument(block, &size);
        if (!result) return {false, "<nullptr>", false};
        Decoded d{result == block, std::string(reinterpret_cast<char*>(result), size),
                  result[size] == 0xFF};
        std::free(result);
        return d;
    }

    static void expectUntouched(const std::string& bytes, const char* encoding) {
        Decoded d = decode(bytes, encoding);
        EXPECT_TRUE(d.sameBlock);
        EXPECT_TRUE(d.text == bytes) << "the text changed";
        EXPECT_TRUE(d.endByte);
    }
};

TEST_F(Encoding, Utf8OutsideGb2312BecomesBoxesAndLineEndsStay) {
    std::string utf8 =
        "\xEF\xBB\xBF"  // byte order mark
        "第一行\t笑😀\r\n"
        "我們 ok\n"
        "end\x1A\x7F";
    std::string expected = gb("第一行\t笑") + box + "\r\n" + gb("我") + box + " ok\nend\x1A\x7F";
    for (const char* encoding : {"auto", "utf-8", "UTF8"}) {
        SCOPED_TRACE(encoding);
        Decoded d = decode(utf8, encoding);
        EXPECT_TRUE(d.text == expected) << d.text;
        EXPECT_TRUE(d.endByte);
    }
}

TEST_F(Encoding, DefaultAndUnknownValuesDetect) {
    std::string utf8 = "中文";
    EXPECT_EQ(decode(utf8, nullptr).text, gb("中文"));
    EXPECT_EQ(decode(utf8, "").text, gb("中文"));
    EXPECT_EQ(decode(utf8, "latin-9").text, gb("中文"));
    expectUntouched(gb("中文"), "latin-9");
}

// Modern text writes the dash and the middle dot as U+2014 and U+00B7; glibc's GB2312 knows
// those codes only as U+2015 and U+30FB. Both must reach the same GB2312 code.
TEST_F(Encoding, DashAndMiddleDotHaveTheirGb2312Codes) {
    Decoded d = decode("\xE2\x80\x94\xE2\x80\x95 \xC2\xB7\xE3\x83\xBB", "utf-8");
    EXPECT_EQ(d.text, "\xA1\xAA\xA1\xAA \xA1\xA4\xA1\xA4");
    d = decode("\xA1\xAA\xA1\xA4", "gbk");
    EXPECT_EQ(d.text, "\xA1\xAA\xA1\xA4");
}

// Every character of GB2312, written in UTF-8, GBK and GB18030, comes back as its own code.
TEST_F(Encoding, WholeGb2312RepertoireRoundTrips) {
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    std::string gbText, utf8;
    for (int lead = 0xA1; lead <= 0xF7; lead++) {
        for (int trail = 0xA1; trail <= 0xFE; trail++) {
            char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char out[8];
            char* in = code;
            char* outPtr = out;
            size_t inLeft = 2, outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) continue;
            gbText.append(code, 2);
            utf8.append(out, sizeof out - outLeft);
        }
        gbText += "\r\n";
        utf8 += "\r\n";
    }
    iconv_close(cd);
    ASSERT_GT(gbText.size(), 7000u * 2);
    EXPECT_TRUE(decode(utf8, "auto").text == gbText);
    EXPECT_TRUE(decode(utf8, "utf-8").text == gbText);
    EXPECT_TRUE(decode(gbText, "gbk").text == gbText);
    EXPECT_TRUE(decode(gbText, "gb18030").text == gbText);
}

TEST_F(Encoding, GbkOnlyCharactersBecomeBoxes) {
    std::string text = "甲\t我們\r\n乙ⅰ.";  // 們 and ⅰ are GBK only
    std::string gbk = iconvText(text, "GBK");
    ASSERT_EQ(gbk.substr(5, 2), "\x82\x83");
    EXPECT_TRUE(decode(gbk, "gbk").text == gb("甲\t我") + box + "\r\n" + gb("乙") + box + ".");
}

TEST_F(Encoding, Gb18030FourByteCharactersBecomeBoxes) {
    std::string text =
        "\xEF\xBB\xBF"
        "春😀天們\n";
    std::string gb18030 = iconvText(text, "GB18030");
    ASSERT_EQ(gb18030.substr(0, 4), "\x84\x31\x95\x33");  // its byte order mark
    Decoded d = decode(gb18030, "gb18030");
    EXPECT_TRUE(d.text == gb("春") + box + gb("天") + box + "\n");
}

// Bytes that decode to nothing: one box each, and the bytes after them are read afresh.
TEST_F(Encoding, UndecodableBytesBecomeOneBoxEach) {
    struct Case {
        const char* encoding;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"utf-8",
         "A\xE4\xB8"
         "B",
         "A" + box + box + "B"},                               // a sequence cut short
        {"utf-8", "\xC0\x80", box + box},                      // overlong NUL
        {"utf-8", "\xED\xA0\x80", box + box + box},            // a surrogate
        {"utf-8", "\xF4\x90\x80\x80", box + box + box + box},  // past U+10FFFF
        {"utf-8",
         "\xFF\xFE"
         "x\xFF",
         box + box + "x" + box},                            // 0xFF does not end converted text
        {"utf-8", "\xE4\xB8\xAD\xE4", gb("中") + box},      // cut at the very end
        {"gbk", "\x81 A\xFF\x80", box + " A" + box + box},  // 0x81 0x20 is no pair
        {"gbk", "\xB0", box},
        {"gb18030", "\x81\x30\x81", box + "0" + box},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding + (": " + c.expected));
        Decoded d = decode(c.bytes, c.encoding);
        EXPECT_TRUE(d.text == c.expected);
        EXPECT_TRUE(d.endByte);
    }
}

// Undecodable bytes grow the text; past the first megabyte the conversion needs a bigger block.
TEST_F(Encoding, GrowingTextMovesToALargerBlock) {
    std::string bytes(3 * 1024 * 1024 + 5, '\x80');
    bytes += "tail";
    Decoded d = decode(bytes, "gbk");
    ASSERT_EQ(d.text.size(), 2 * (bytes.size() - 4) + 4);
    EXPECT_EQ(d.text.substr(0, 4), box + box);
    EXPECT_EQ(d.text.substr(d.text.size() - 6), box + "tail");
    EXPECT_FALSE(d.sameBlock);
    EXPECT_TRUE(d.endByte);
}

TEST_F(Encoding, EmptyTextsKeepOnlyTheEndByte) {
    for (const char* encoding : {"utf-8", "gbk", "gb18030"}) {
        Decoded d = decode("", encoding);
        EXPECT_EQ(d.text, "");
        EXPECT_TRUE(d.endByte);
    }
    Decoded bomOnly = decode("\xEF\xBB\xBF", "auto");
    EXPECT_EQ(bomOnly.text, "");
    EXPECT_TRUE(bomOnly.endByte);
}

TEST_F(Encoding, Gb2312DocumentUntouchedUnderAuto) {
    std::ifstream sample(std::string(PELM_SHARE_DIR) + "/sample.txt", std::ios::binary);
    std::stringstream bytes;
    bytes << sample.rdbuf();
    ASSERT_GT(bytes.str().size(), 10000u);
    expectUntouched(bytes.str(), "auto");
    expectUntouched(bytes.str(), nullptr);
    expectUntouched(gb("短文。\r\n"), "auto");
    // Valid UTF-8 as well (D2 BB, D0 A1), yet GB2312 text through and through.
    for (const char* text : {"一", "小", "一小\r\n"}) expectUntouched(gb(text), "auto");
    // Valid UTF-8 of two-byte characters only: odd GB2312 bytes far more often than text.
    expectUntouched("\xC8\x90 and \xD0\xBF\xD1\x80", "auto");
}

TEST_F(Encoding, GbAndAsciiUntouchedWhenTheyAreNotMultibyteUtf8) {
    const std::string cases[] = {
        "plain ASCII\r\n\twith tabs and a longer line than eight bytes\n",
        "\xC0\x80 overlong",
        "\xED\xA0\x80 surrogate",
        "\xF4\x90\x80\x80 too high",
        "valid \xE4\xB8\xAD then a stray \xFF",
        "",
    };
    for (const std::string& bytes : cases) expectUntouched(bytes, "auto");
    expectUntouched(gb("中文") + "\xE4\xB8\xAD", "gb2312");
}

TEST_F(Encoding, RandomBytesUntouchedUnderAuto) {
    std::mt19937 random(20240601);
    for (int round = 0; round < 20; round++) {
        std::string bytes(4096 + round * 97, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        expectUntouched(bytes, "auto");
    }
}

}  // namespace
