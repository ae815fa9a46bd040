// The assigned-cell bitmap of GB2312, against known cells and against glibc's GB2312 table.
#include <gtest/gtest.h>

#include <iconv.h>

#include "render/charset.h"
#include "support/iconv_pair.h"

namespace {

// Checks isAssignedGb2312 in two ways: against a table of chosen pairs, mostly at the edges of
// filled ranges, and in a sweep that asks iconv about each pair with a lead from 0x80 to 0xFF. The
// table also holds input the sweep leaves out, such as a lead of -1, a trail of 256 and an ASCII
// lead.
struct CellCase {
    int lead, trail;
    bool assigned;
};

const CellCase cellCases[] = {
    {0xA1, 0xA1, true},  {0xA1, 0xFE, true},  {0xA2, 0xA1, false}, {0xA2, 0xB0, false},
    {0xA2, 0xB1, true},  {0xA2, 0xE3, false}, {0xA2, 0xFC, true},  {0xA2, 0xFD, false},
    {0xA9, 0xA3, false}, {0xA9, 0xA4, true},  {0xA9, 0xEF, true},  {0xA9, 0xF0, false},
    {0xAA, 0xA1, false}, {0xB0, 0xA1, true},  {0xD7, 0xF9, true},  {0xD7, 0xFA, false},
    {0xD7, 0xFE, false}, {0xF7, 0xFE, true},  {0xF8, 0xA1, false}, {0xB0, 0xA0, false},
    {0xB0, 0xFF, false}, {0x81, 0x40, false}, {0x41, 0x41, false}, {-1, 0xA1, false},
    {0xB0, 256, false},
};

TEST(Gb2312Cells, KnownCells) {
    for (const CellCase& c : cellCases)
        EXPECT_EQ(isAssignedGb2312(c.lead, c.trail), c.assigned)
            << std::hex << "lead 0x" << c.lead << " trail 0x" << c.trail;
}

TEST(Gb2312Cells, EveryPairAgreesWithIconv) {
    iconv_t cd = iconv_open("UCS-4LE", "GB2312");
    ASSERT_NE(cd, iconv_t(-1));
    int assigned = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0; trail <= 0xFF; ++trail) {
            bool known = !iconvPair(cd, lead, trail).empty();
            ASSERT_EQ(isAssignedGb2312(lead, trail), known) << std::hex << lead << trail;
            assigned += known;
        }
    iconv_close(cd);
    // Guards against empty agreement: if both sides called every pair unassigned, the loop would
    // pass with a total of 0 instead of 7445.
    EXPECT_EQ(assigned, 682 + 6763);  // GB2312's symbols and hanzi
}

}  // namespace
