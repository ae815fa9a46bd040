// Converted documents on screen: every encoding of a text looks like its UTF-8, GB2312 text
// looks as it always did, at start and from the chooser.
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/run_pelm.h"

namespace {

const std::string box = "\xA1\xF5";  // "□"

std::string encoded(const std::string& utf8, const char* to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* outPtr = out.data();
    size_t inLeft = utf8.size(), outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &outPtr, &outLeft), size_t(-1)) << to;
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Every key wait of a run through the document: the banner, two pages, the end.
PelmRun shown(const std::string& bytes, const char* encoding) {
    ScratchDir dir;
    dir.write("doc.txt", bytes);
    PelmOptions options;
    options.args = {"doc.txt"};
    options.keys = " \r\r";
    if (*encoding) options.env["PELM_ENCODING"] = encoding;
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.frames.size(), 4u);
    return run;
}

bool sameFrames(const PelmRun& a, const PelmRun& b) {
    if (a.frames.size() != b.frames.size()) return false;
    for (size_t i = 0; i < a.frames.size(); i++)
        if (a.frames[i].pixels != b.frames[i].pixels) return false;
    return true;
}

// Traditional characters, punctuation and ASCII, as all four encodings can write them: more
// than a page, so that paging goes through converted text too.
std::string twinText() {
    std::string line =
        "這是一個測試文件，用來檢查編碼的判斷。臺灣與香港的讀者常用繁體字「書」、"
        "『報』… ok\r\n";
    std::string text;
    for (int i = 0; i < 30; i++) text += line;
    return text;
}

TEST(EncodingShown, EveryEncodingOfATextLooksLikeItsUtf8) {
    const std::string text = twinText();
    const PelmRun utf8 = shown(text, "");
    struct Twin {
        const char* name;
        std::string bytes;
    };
    const Twin twins[] = {
        {"GBK", encoded(text, "GBK")},
        {"Big5", encoded(text, "BIG5")},
        {"UTF-16LE", "\xFF\xFE" + encoded(text, "UTF-16LE")},
        {"UTF-16BE", "\xFE\xFF" + encoded(text, "UTF-16BE")},
    };
    for (const Twin& twin : twins) {
        SCOPED_TRACE(twin.name);
        EXPECT_TRUE(sameFrames(shown(twin.bytes, ""), utf8));
    }
    // Not by chance: the same bytes shown as they are look otherwise.
    EXPECT_FALSE(sameFrames(shown(twins[1].bytes, "gb2312"), utf8));
}

// ASCII too, in runs longer than a line, lies as it does in GB2312 text.
TEST(EncodingShown, CharactersNothingCanShowAreBoxes) {
    std::string latin;
    for (int i = 0; i < 12; i++) latin += "The quick brown fox jumps. ";
    const PelmRun converted = shown("中文 😀 \xEE\x80\x80 x\r\n\tend " + latin, "");
    const PelmRun plain = shown(gb("中文 ") + box + " " + box + " x\r\n\tend " + latin, "gb2312");
    EXPECT_TRUE(sameFrames(converted, plain));
}

// The design's own setting and auto give the same frames and the same output for GB2312.
TEST(EncodingShown, Gb2312DocumentLooksTheSameUnderAuto) {
    std::ifstream file(std::string(PELM_SHARE_DIR) + "/sample.txt", std::ios::binary);
    std::stringstream sample;
    sample << file.rdbuf();
    ASSERT_GT(sample.str().size(), 10000u);
    const PelmRun automatic = shown(sample.str(), "");
    const PelmRun design = shown(sample.str(), "gb2312");
    EXPECT_TRUE(sameFrames(automatic, design));
    EXPECT_EQ(automatic.out, design.out);
}

TEST(EncodingShown, FileFromTheChooserIsConvertedToo) {
    const std::string big5 = encoded(twinText().substr(0, 200), "BIG5");
    ScratchDir dir;
    dir.write("a.txt", gb("甲"));
    dir.write("b.txt", big5);
    PelmOptions options;
    options.args = {"a.txt"};
    // The banner's key; "v" at a.txt's end; Down onto b.txt; Enter.
    options.keys = " vP\r";
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 3) << run.err;
    ASSERT_EQ(run.frames.size(), 5u);
    ScratchDir other;
    other.write("b.txt", big5);
    options.args = {"b.txt"};
    options.keys = " ";
    PelmRun atStart = runPelm(other, options);
    ASSERT_EQ(atStart.frames.size(), 2u);
    EXPECT_TRUE(run.frames.back().pixels == atStart.frames.back().pixels);
}

std::string decodedGb2312(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    std::string out(bytes.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(bytes.data());
    char* outPtr = out.data();
    size_t inLeft = bytes.size(), outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &outPtr, &outLeft), size_t(-1));
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

PelmRun pagedThrough(const std::string& bytes, const char* encoding, const std::string& config) {
    ScratchDir dir;
    dir.write("doc.txt", bytes);
    dir.write("config", config);
    PelmOptions options;
    options.args = {"doc.txt"};
    options.keys = " " + std::string(8, '\r');
    options.env["PELM_ENCODING"] = encoding;
    return runPelm(dir, options);
}

// Raw and converted text find a line's run of glyphs each their own way: the same characters
// must land on the same dots whatever the margins, gaps and colours, glyphs cut at the right
// edge or overlapping each other, and coordinates past 32767 included.
TEST(EncodingShown, RawTextLooksLikeItsUtf8UnderAnyLayout) {
    std::string text;
    for (int line = 0; line < 40; ++line) {
        // Hanzi from the cache and from the font stream (rows 0xD9 on), with ASCII between.
        for (int i = 0; i < 30 + line % 17; ++i) {
            int lead = i % 11 == 10 ? 0xE0 + line % 20 : 0xB0 + (line + i) % 39;
            text += char(lead);
            text += char(0xA1 + (line * 7 + i * 13) % 94);
        }
        text += line % 3 ? " ascii, then more" : "";
        text += "\n";
    }
    // The values after the font path: pitch, left, top, right, bottom, the gaps after a
    // glyph and between lines, background and text colours.
    const char* layouts[] = {
        "16\n0\n2\n0\n2\n0\n1\n3\n1\n",
        "16\n3\n5\n7\n1\n-2\n-1\n5\n12\n",
        "17\n7\n0\n-36\n0\n3\n0\n0\n15\n",
        "16\n-36\n3\n-20\n40\n-9\n2\n9\n0\n",
        "16\n32700\n3\n33000\n0\n0\n0\n1\n14\n",
        "16\n630\n3\n-200\n0\n-21\n0\n1\n14\n",
    };
    const std::string utf8 = decodedGb2312(text);
    for (const char* layout : layouts) {
        SCOPED_TRACE(layout);
        const std::string config = "ziku\n" + std::string(layout);
        const PelmRun raw = pagedThrough(text, "gb2312", config);
        const PelmRun converted = pagedThrough(utf8, "utf-8", config);
        EXPECT_GE(raw.frames.size(), 3u) << raw.err;
        EXPECT_TRUE(sameFrames(raw, converted));
        EXPECT_EQ(raw.out, converted.out);
    }
}

}  // namespace
