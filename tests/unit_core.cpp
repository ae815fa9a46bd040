// The configuration reader and the document buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/document.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/files.h"
#include "support/scratch.h"

namespace {

// Exercises readConfig, which fills the global settings from a stream, and loadText, which turns
// an open descriptor into a block of text closed by an end byte. The tests put that block in
// doc.textBuf, set doc.textPos and read through nextByte and atEnd. All of this is global state,
// so the fixture resets it before and after each test, and tests that load in a loop free each
// block before the next load.
class CoreState : public ::testing::Test {
protected:
    void SetUp() override { resetViewerState(); }
    void TearDown() override { resetViewerState(); }
};

// The members stand in the order of the file's ten value lines, so a row of the table can be
// written as a plain brace list.
struct Settings {
    std::string fontPath;
    uint16_t glyphSize, leftMargin, topMargin, rightMargin, bottomMargin;
    uint16_t charGap, lineGap, bkColor, fgColor;
};

// Filled by position: nine members share one type, so a swapped pair here would compile and only
// show as wrong values.
Settings current() {
    return {settings.fontPath,    settings.glyphSize,    settings.leftMargin, settings.topMargin,
            settings.rightMargin, settings.bottomMargin, settings.charGap,    settings.lineGap,
            settings.bkColor,     settings.fgColor};
}

void expectSettings(const Settings& want, const char* name) {
    Settings got = current();
    EXPECT_EQ(got.fontPath, want.fontPath) << name;
    const uint16_t gotNumbers[] = {got.glyphSize,   got.leftMargin,   got.topMargin,
                                   got.rightMargin, got.bottomMargin, got.charGap,
                                   got.lineGap,     got.bkColor,      got.fgColor};
    const uint16_t wantNumbers[] = {want.glyphSize,   want.leftMargin,   want.topMargin,
                                    want.rightMargin, want.bottomMargin, want.charGap,
                                    want.lineGap,     want.bkColor,      want.fgColor};
    // The number in the message leaves out the path: value 1 is glyphSize and value 3 is
    // topMargin.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(gotNumbers[i], wantNumbers[i]) << name << ", value " << i + 1;
}

struct ConfigCase {
    const char* name;
    std::string file;
    Settings want;
};

// One read takes at most 79 characters, line feed included. 78 and the line feed just fit; after
// 79 the line feed is left over and reads as a blank line, so glyphSize becomes 0 and the 20 meant
// for it lands in leftMargin.
const std::string path78(78, 'p');
const std::string path79(79, 'q');

// Numbers are kept modulo 65536 and end at the first character that is no digit: -1 gives 65535,
// 65537 gives 1, -65535 gives 1, and 0x10, none and a blank line give 0. Values the file does not
// reach keep the defaults, ziku, 16, 0, 2, 0, 2, 0, 1, 3, 1.
const ConfigCase configCases[] = {
    {"ten values with comments between them",
     ";font\nmyfont\n;pitch\n;more\n18\n1\n2\n3\n4\n;gaps\n5\n6\n7\n8\n",
     {"myfont", 18, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"notes after numbers, blanks before them, letters, signs",
     "f\n16 pixels a glyph\n  \t7\nnone\n-1\n+12\n65537\n-65535\n 0x10\n\n",
     {"f", 16, 7, 0, 65535, 12, 1, 1, 0, 0}},
    {"an empty line gives an empty path", "\n16\n", {"", 16, 0, 2, 0, 2, 0, 1, 3, 1}},
    {"a path with blanks", " my font \n", {" my font ", 16, 0, 2, 0, 2, 0, 1, 3, 1}},
    {"lines after the tenth value are not read",
     "z\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
     {"z", 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"a path of 78 characters is read whole",
     path78 + "\n20\n",
     {path78, 20, 0, 2, 0, 2, 0, 1, 3, 1}},
    {"a path of 79 characters leaves its line feed as the next, blank line",
     path79 + "\n20\n",
     {path79, 0, 20, 2, 0, 2, 0, 1, 3, 1}},
    {"the rest of a longer line is the next value",
     path79 + "33 rest\n44\n",
     {path79, 33, 44, 2, 0, 2, 0, 1, 3, 1}},
    {"the rest of a long comment is a value line",
     ";" + std::string(78, 'c') + "tail\n9\n",
     {"tail", 9, 0, 2, 0, 2, 0, 1, 3, 1}},
    {"CR LF lines read as LF lines", "crlf\r\n24\r\n5\r\n", {"crlf", 24, 5, 2, 0, 2, 0, 1, 3, 1}},
    {"a lone CR stays in the path", "a\rb\n", {"a\rb", 16, 0, 2, 0, 2, 0, 1, 3, 1}},
    {"a file ending early keeps the defaults of the rest",
     "f\n12\n3",
     {"f", 12, 3, 2, 0, 2, 0, 1, 3, 1}},
    {"a file ending in comments", "f\n12\n;a\n;b\n", {"f", 12, 0, 2, 0, 2, 0, 1, 3, 1}},
    {"only comments", ";a\n;b", {"ziku", 16, 0, 2, 0, 2, 0, 1, 3, 1}},
    {"an empty file", "", {"ziku", 16, 0, 2, 0, 2, 0, 1, 3, 1}},
    {"a path without its line feed at the end of the file",
     "last",
     {"last", 16, 0, 2, 0, 2, 0, 1, 3, 1}},
};

TEST_F(CoreState, ReadConfigTakesTheValuesInOrder) {
    for (const ConfigCase& c : configCases) {
        // SetUp runs once for the whole table, so without this a short file would show the values
        // of the case before it.
        resetSettings();
        TempFile file(c.file);
        FILE* stream = std::fopen(file.path().c_str(), "r+");
        ASSERT_NE(stream, nullptr);
        readConfig(stream);
        std::fclose(stream);
        expectSettings(c.want, c.name);
    }
}

TEST_F(CoreState, ReadConfigOfANullStreamSaysSoAndChangesNothing) {
    testing::internal::CaptureStdout();
    readConfig(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fpConfig is null\n");
    expectSettings({"ziku", 16, 0, 2, 0, 2, 0, 1, 3, 1}, "null stream");
}

// Bytes that show a misplaced chunk: never 0xFF, rarely 0.
std::string patternText(size_t size) {
    std::string text(size, '\0');
    // The remainder is 0 to 253, so bytes run from 1 to 254 and none is taken for the end byte.
    // The i / 4096 term shifts the pattern by one more at each 4096 bytes: text[0] is 1,
    // text[4096] is 130.
    for (size_t i = 0; i < size; ++i) text[i] = char(1 + (i * 131 + i / 4096) % 254);
    return text;
}

// Returns the block without storing it; the caller must put it in doc.textBuf. The check is an
// EXPECT because gtest's ASSERT macros need a function returning void.
uint8_t* load(const std::string& path) {
    int handle = openReadOnly(path.c_str());
    EXPECT_GE(handle, 0);
    return loadText(handle);
}

TEST_F(CoreState, LoadTextHoldsTheWholeFileAndTheEndByte) {
    // Empty, one byte, both sides of 4096, and two sizes too large for a 16-bit count.
    for (size_t size : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(4097),
                        size_t(65536), size_t(70001)}) {
        std::string text = patternText(size);
        TempFile file(text);
        doc.textBuf = load(file.path());
        ASSERT_NE(doc.textBuf, nullptr) << size;
        EXPECT_EQ(doc.textSize, int32_t(size));
        EXPECT_EQ(std::memcmp(doc.textBuf, text.data(), size), 0) << size;
        EXPECT_EQ(doc.textBuf[size], endByte) << size;
        doc.textPos = 0;
        // Only the empty file has its end byte at position 0.
        EXPECT_EQ(atEnd(), size == 0) << size;
        freeText();
    }
}

TEST_F(CoreState, TheFirst0xFFEndsTheText) {
    // The literal is split because c and d are hex digits and would be read as part of the \xFF
    // escape.
    TempFile file(
        std::string("ab\xFF"
                    "cd",
                    5));
    doc.textBuf = load(file.path());
    ASSERT_NE(doc.textBuf, nullptr);
    // The size counts all the bytes loaded, not just the two before the 0xFF.
    EXPECT_EQ(doc.textSize, 5);
    doc.textPos = 0;
    EXPECT_EQ(nextByte(), 'a');
    EXPECT_EQ(nextByte(), 'b');
    EXPECT_EQ(doc.textPos, 2);
    EXPECT_TRUE(atEnd());
    doc.textPos = 3;  // nothing behind it is reached by reading, but the bytes are there
    EXPECT_FALSE(atEnd());
    EXPECT_EQ(nextByte(), 'c');
}

TEST_F(CoreState, BytesPast64KAreAddressedByTheirOffset) {
    std::string text = patternText(200000);
    TempFile file(text);
    doc.textBuf = load(file.path());
    ASSERT_NE(doc.textBuf, nullptr);
    // 131071 is the last offset below 2 * 65536, so the second read crosses a 64 KB boundary.
    doc.textPos = 131071;
    EXPECT_EQ(nextByte(), uint8_t(text[131071]));
    EXPECT_EQ(nextByte(), uint8_t(text[131072]));
    EXPECT_EQ(*addOffset(doc.textBuf, 199999), uint8_t(text[199999]));
}

// Sparse files around a lowered limit: the arithmetic of the limit and of the last chunk.
TEST_F(CoreState, LoadsUpToTheLimitAndRefusesPastIt) {
    constexpr int64_t limit = (3 << 20) + 7;  // three whole chunks and a few bytes
    limitTextSize(limit);
    for (int64_t size : {limit - 1, limit, limit + 1}) {
        TempFile file("");
        std::filesystem::resize_file(file.path(), uintmax_t(size));
        {
            // Opened for reading as well as writing, since writing alone would truncate the file.
            // The inner scope closes the stream, so the byte is in the file before it is loaded.
            std::fstream f(file.path(), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(size - 1);
            f.put('z');
        }
        doc.textBuf = load(file.path());
        if (size > limit) {
            EXPECT_EQ(doc.textBuf, nullptr) << size;
            continue;
        }
        ASSERT_NE(doc.textBuf, nullptr) << size;
        EXPECT_EQ(doc.textSize, size);
        // The unwritten part of the file reads as zeros, so a 0 followed by the z shows that the
        // short last chunk landed at its exact offset.
        EXPECT_EQ(doc.textBuf[size - 2], 0) << size;
        EXPECT_EQ(doc.textBuf[size - 1], 'z') << size;
        EXPECT_EQ(doc.textBuf[size], endByte) << size;
        freeText();
    }
}

// A pipe's bytes arrive in pieces and its length is not known before its end.
TEST_F(CoreState, LoadsAPipeToItsEndUpToTheLimit) {
    constexpr int64_t limit = (2 << 20) + 5;  // the block grows twice
    limitTextSize(limit);
    for (int64_t size : {int64_t(0), int64_t(1 << 20), limit, limit + 1}) {
        const std::string text = patternText(size_t(size));
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // A pipe holds only a limited amount, so writing a megabyte from this thread before
        // loadText reads would block forever.
        std::thread writer([&] {
            // Pieces of 4000 bytes do not divide the sizes evenly: 1 << 20 is 262 of them and 576
            // bytes.
            for (size_t at = 0; at < text.size(); at += 4000)
                (void)!write(ends[1], text.data() + at, std::min<size_t>(4000, text.size() - at));
            // The reader sees the end of the pipe only once its write end is closed.
            close(ends[1]);
        });
        doc.textBuf = loadText(ends[0]);
        // Joined before any ASSERT can leave the test, as destroying a joinable thread ends the
        // program.
        writer.join();
        if (size > limit) {
            EXPECT_EQ(doc.textBuf, nullptr) << size;
            continue;
        }
        ASSERT_NE(doc.textBuf, nullptr) << size;
        EXPECT_EQ(doc.textSize, size);
        EXPECT_EQ(std::memcmp(doc.textBuf, text.data(), text.size()), 0) << size;
        EXPECT_EQ(doc.textBuf[size], endByte) << size;
        freeText();
    }
}

// The figure is in kilobytes, so 8388608 becomes 8 GiB. Where the file or the line is missing the
// result is 0, which makes the caller skip.
long long availableMemory() {
    std::ifstream info("/proc/meminfo");
    long long kilobytes = 0;
    for (std::string line; std::getline(info, line);)
        if (std::sscanf(line.c_str(), "MemAvailable: %lld", &kilobytes) == 1)
            return kilobytes << 10;
    return 0;
}

// From this size up to 2 GiB - 2 the chunk position once overflowed and the load wrote before
// the block; loaded for real where there is the memory to hold it.
TEST_F(CoreState, LoadsADocumentJustUnderTheRealLimit) {
    if (availableMemory() < (8LL << 30)) GTEST_SKIP() << "needs 8 GiB of free memory";
    // 2047 chunks of 1 MiB and one byte. The last chunk starts at 2146435072, and adding 1 MiB
    // gives 2147483648, one more than an int32_t holds.
    for (int64_t size : {int64_t(2146435073)}) {
        TempFile file("");
        std::filesystem::resize_file(file.path(), uintmax_t(size));  // sparse
        {
            std::fstream f(file.path(), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(size - 1);
            f.put('z');
        }
        doc.textBuf = load(file.path());
        ASSERT_NE(doc.textBuf, nullptr) << size;
        EXPECT_EQ(doc.textSize, size);
        EXPECT_EQ(doc.textBuf[size - 1], 'z') << size;
        EXPECT_EQ(doc.textBuf[size], endByte) << size;
        freeText();
    }
}

TEST_F(CoreState, AFileOver2GiBMinus2IsRefused) {
    TempFile file("");
    std::filesystem::resize_file(file.path(), uintmax_t(maxTextSize) + 1);  // sparse
    // Opened here and not through load, so that a failed open stops the test instead of passing as
    // a refusal.
    int handle = openReadOnly(file.path().c_str());
    ASSERT_GE(handle, 0);
    EXPECT_EQ(loadText(handle), nullptr);
}

}  // namespace
