// The page table behind the page keys, in process: every page reached is recorded and found
// again, far past the 100 pages of old and past 16-bit page numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/document.h"
#include "core/state.h"
#include "pager/keymap.h"
#include "pager/pageloop.h"
#include "platform/testhooks.h"

namespace {

constexpr int32_t pageBytes = 10;  // where the fake layout ends each page

class PagerPageTable : public ::testing::Test {
protected:
    void SetUp() override {
        forceHeadless(true);
        resetViewerState();
    }
    void TearDown() override { resetViewerState(); }  // frees the text

    // A text of `size` bytes that never ends early; the loop only looks at its end byte.
    void holdText(int32_t size) {
        doc.textBuf = static_cast<uint8_t*>(std::malloc(size_t(size) + 1));
        std::memset(doc.textBuf, 'x', size_t(size));
        doc.textBuf[size] = endByte;
        doc.textSize = size;
        doc.textPos = 0;
    }

    // The layout's side of a full page: drawing stopped at `pos`, then the keys are typed.
    void pageFullAt(int32_t pos, const std::string& keys) {
        doc.textPos = pos;
        useHeadlessKeys(keys);
        pageCommandLoop();
    }

    static int32_t startOf(int32_t page) { return page <= 1 ? 0 : (page - 1) * pageBytes; }
};

TEST_F(PagerPageTable, RecordsAndFindsPagesPastSixteenBits) {
    constexpr int32_t pageCount = 70000;
    holdText(pageCount * pageBytes + 1);
    resetPageTable();
    for (int32_t page = 1; page < pageCount; ++page) {
        pageFullAt(page * pageBytes, "\r");
        ASSERT_EQ(pages.curPage, page + 1);
        ASSERT_EQ(doc.textPos, page * pageBytes) << "a new page goes on where drawing stopped";
    }
    for (int32_t page = 0; page <= pageCount; ++page)
        ASSERT_EQ(pages.pageStart[size_t(page)], startOf(page)) << "page " << page;

    // Back through the whole table nine pages at a time, then the two ends.
    int32_t page = pageCount;
    while (page >= 9) {
        pageFullAt(page * pageBytes, "9b");
        page -= 9;
        ASSERT_EQ(pages.curPage, page);
        ASSERT_EQ(doc.textPos, startOf(page));
    }
    pageFullAt(startOf(page + 1), "e");
    EXPECT_EQ(pages.curPage, pageCount);
    EXPECT_EQ(doc.textPos, startOf(pageCount));
    pageFullAt(startOf(pageCount + 1), "t");
    EXPECT_EQ(pages.curPage, 1);
    EXPECT_EQ(doc.textPos, 0);
}

TEST_F(PagerPageTable, CountPastRecordedPagesStopsAtTheHighest) {
    holdText(1000);
    resetPageTable();
    for (int32_t page = 1; page <= 3; ++page)
        pageFullAt(page * pageBytes, "\r");  // pages 2 to 4 recorded
    pageFullAt(startOf(5), "t");
    pageFullAt(startOf(2), "9\r");
    EXPECT_EQ(pages.curPage, 4);
    EXPECT_EQ(doc.textPos, startOf(4));
    EXPECT_EQ(repeatCount, 1);
}

// The banner may page before the document's table is set up; its pages must not count.
TEST_F(PagerPageTable, SetUpForTheDocumentForgetsTheBannersPages) {
    holdText(1000);
    clearPageTable();
    for (int screen = 0; screen < 4; ++screen) pageFullAt(0, "\r");
    ASSERT_EQ(pages.maxPage, 3);

    resetPageTable();
    EXPECT_EQ(pages.curPage, 1);
    EXPECT_EQ(pages.maxPage, 0);
    ASSERT_GE(pages.pageStart.size(), 2u);
    EXPECT_EQ(pages.pageStart[0], 0);
    EXPECT_EQ(pages.pageStart[1], 0);
    pageFullAt(startOf(2), "\r");
    EXPECT_EQ(pages.curPage, 2) << "the first forward records the second page";
    EXPECT_EQ(doc.textPos, startOf(2));
}

// Page 0 is only a second name for the start; a redraw there is a redraw of page 1.
TEST_F(PagerPageTable, LayoutChangeOnPageZeroRedrawsPageOne) {
    holdText(1000);
    resetPageTable();
    pageFullAt(startOf(2), "b");
    ASSERT_EQ(pages.curPage, 0);
    pageFullAt(startOf(2) - 3, "h");
    EXPECT_EQ(pages.curPage, 1);
    EXPECT_EQ(doc.textPos, 0);
}

// Back past the first page leaves page 0 in the table, but page 1 is what is on the screen.
TEST_F(PagerPageTable, TheTitleNamesThePageOnTheScreen) {
    holdText(10 * pageBytes);
    resetPageTable();
    doc.fileName = "book.txt";
    pageFullAt(pageBytes, "\r");
    pageFullAt(2 * pageBytes, "\r");
    pageFullAt(3 * pageBytes, "\r");
    EXPECT_NE(windowTitle().find(" - page 3 - "), std::string::npos) << windowTitle();
    pageFullAt(pageBytes, "5b");
    ASSERT_EQ(pages.curPage, 0);
    pageFullAt(pageBytes, "\r");
    EXPECT_NE(windowTitle().find(" - page 1 - "), std::string::npos) << windowTitle();
}

}  // namespace
