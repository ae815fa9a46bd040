// UTF-8 and GBK documents are shown as their GB2312 conversion, at start and from the chooser.
#include <gtest/gtest.h>

#include <string>

#include "support/run_pelm.h"

namespace {

const std::string bom = "\xEF\xBB\xBF";
const std::string box = "\xA1\xF5";  // what a character without a GB2312 code becomes

struct EncodedCase {
    const char* name;
    std::string bytes;     // the document as it is stored
    const char* encoding;  // PELM_ENCODING, or "" for the default
    std::string shown;     // the GB2312 text it must look like
};

const EncodedCase encodedCases[] = {
    {"UTF-8 with a mark, an emoji and a traditional-only character",
     bom + "中文 \xF0\x9F\x98\x80 \xE5\x80\x91\r\n\tend", "",
     gb("中文 ") + box + " " + box + "\r\n\tend"},
    {"GBK under PELM_ENCODING=gbk, one character outside GB2312", "\xD6\xD0\x81\x40 x", "gbk",
     gb("中") + box + " x"},
};

// Frame 2 is the document's only page, waiting at its end.
Frame shownAtStart(const std::string& bytes, const char* encoding) {
    ScratchDir dir;
    dir.write("doc.txt", bytes);
    PelmOptions options;
    options.args = {"doc.txt"};
    options.keys = " ";
    if (*encoding) options.env["PELM_ENCODING"] = encoding;
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.frames.size(), 2u);
    return run.frames.empty() ? Frame{} : run.frames.back();
}

TEST(EncodingShown, ConvertedDocumentLooksLikeItsGb2312Text) {
    for (const EncodedCase& c : encodedCases) {
        SCOPED_TRACE(c.name);
        Frame converted = shownAtStart(c.bytes, c.encoding);
        Frame plain = shownAtStart(c.shown, "gb2312");
        EXPECT_TRUE(converted.pixels == plain.pixels);
    }
}

TEST(EncodingShown, FileFromTheChooserIsConvertedToo) {
    const EncodedCase& c = encodedCases[0];
    ScratchDir dir;
    dir.write("a.txt", gb("甲"));
    dir.write("b.txt", c.bytes);
    PelmOptions options;
    options.args = {"a.txt"};
    // The banner's key; "v" at a.txt's end; Down onto b.txt; Enter.
    options.keys = " vP\r";
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 3) << run.err;
    ASSERT_EQ(run.frames.size(), 5u);
    EXPECT_TRUE(run.frames.back().pixels == shownAtStart(c.shown, "gb2312").pixels);
}

}  // namespace
