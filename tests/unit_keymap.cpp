// The key map: which command each key gives, and what a count digit before it does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "pager/keymap.h"
#include "platform/window.h"
#include "platform/testhooks.h"

namespace {

struct KeyCase {
    std::string keys;     // the first is handed to keyToCommand, the rest are read by it
    int16_t countBefore;  // repeatCount when the key comes
    Command command;
    int16_t count;  // repeatCount afterwards
    int leftOver;   // the next code read after the call
};

constexpr int rest = '~';  // appended to every case: the map must stop short of it

std::string k(std::initializer_list<int> codes) {
    std::string keys;
    for (int code : codes) keys += char(code);
    return keys;
}

const KeyCase keyCases[] = {
    // Every bound key, letters in both cases.
    {"\x1b", 1, cmdQuit, 1, rest},
    {"b", 1, cmdBackward, 1, rest},
    {"B", 1, cmdBackward, 1, rest},
    {"t", 1, cmdTop, 1, rest},
    {"T", 1, cmdTop, 1, rest},
    {"e", 1, cmdEnd, 1, rest},
    {"E", 1, cmdEnd, 1, rest},
    {"c", 1, cmdBackgroundColor, 1, rest},
    {"C", 1, cmdBackgroundColor, 1, rest},
    {"v", 1, cmdViewFile, 1, rest},
    {"V", 1, cmdViewFile, 1, rest},
    {"r", 1, cmdEnlargeRightMargin, 1, rest},
    {"R", 1, cmdEnlargeRightMargin, 1, rest},
    {"l", 1, cmdEnlargeLeftMargin, 1, rest},
    {"L", 1, cmdEnlargeLeftMargin, 1, rest},
    {"\x0c", 1, cmdShrinkLeftMargin, 1, rest},
    {"\x12", 1, cmdShrinkRightMargin, 1, rest},
    {"h", 1, cmdEnlargeLineDistance, 1, rest},
    {"H", 1, cmdEnlargeLineDistance, 1, rest},
    {"z", 1, cmdEnlargeCharDistance, 1, rest},
    {"Z", 1, cmdEnlargeCharDistance, 1, rest},
    {"\x1a", 1, cmdShrinkCharDistance, 1, rest},
    {"\x08", 1, cmdShrinkLineDistance, 1, rest},  // Ctrl-H and Backspace alike
    {"?", 1, cmdHelp, 1, rest},
    {"\x03", 1, cmdForegroundColor, 1, rest},
    // Unbound keys page forward and leave a count alone.
    {"\r", 4, cmdForward, 4, rest},
    {" ", 1, cmdForward, 1, rest},
    {"\t", 1, cmdForward, 1, rest},
    {"x", 1, cmdForward, 1, rest},
    {"@", 1, cmdForward, 1, rest},
    {"\x0e", 1, cmdForward, 1, rest},  // Ctrl-N: a control key with no row
    {k({0x80}), 6, cmdForward, 6, rest},
    {k({0xE2}), 6, cmdForward, 6, rest},  // without its top bit it is "b"
    {k({0xFF}), 1, cmdForward, 1, rest},
    // A key without an ASCII code is read whole, its 0 with the scan code after it.
    {k({0, 81}), 1, cmdForward, 1, rest},   // PgDn
    {k({0, 80}), 1, cmdForward, 1, rest},   // Down
    {k({0, 77}), 1, cmdForward, 1, rest},   // Right
    {k({0, 73}), 1, cmdBackward, 1, rest},  // PgUp
    {k({0, 72}), 1, cmdBackward, 1, rest},  // Up, though 72 alone is "H"
    {k({0, 75}), 1, cmdBackward, 1, rest},  // Left
    {k({0, 71}), 1, cmdTop, 1, rest},       // Home
    {k({0, 79}), 1, cmdEnd, 1, rest},       // End
    // Any other one pages forward, whatever its scan code means as a key of its own.
    {k({0, 63}), 1, cmdForward, 1, rest},  // F5 is "?"
    {k({0, 68}), 4, cmdForward, 4, rest},  // F10 is "D"
    {k({0, 27}), 1, cmdForward, 1, rest},
    {k({0, 0}), 1, cmdForward, 1, rest},
    {k({0, '3'}), 1, cmdForward, 1, rest},  // no count after the 0
    // One count digit, taken before the key it counts for.
    {"3b", 1, cmdBackward, 3, rest},
    {"9\x0c", 1, cmdShrinkLeftMargin, 9, rest},
    {"0b", 5, cmdBackward, 1, rest},  // "0" counts as 1
    {"12", 1, cmdForward, 1, rest},   // the second digit is just a key
    {"77", 1, cmdForward, 7, rest},
    {"5\x1b", 1, cmdQuit, 5, rest},
    {"5T", 1, cmdTop, 5, rest},
    {k({'4', 0x80}), 1, cmdForward, 4, rest},
    {k({'3', 0, 73}), 1, cmdBackward, 3, rest},  // a digit, then a cursor key
    {k({'3', 0, 59}), 1, cmdForward, 3, rest},
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    for (unsigned char code : c.keys) *os << int(code) << ' ';
    *os << "with count " << c.countBefore;
}

class PagerKeyMap : public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override { forceHeadless(true); }
    void TearDown() override { repeatCount = 1; }
};

TEST_P(PagerKeyMap, GivesTheCommandAndCount) {
    const KeyCase& c = GetParam();
    useHeadlessKeys(c.keys.substr(1) + char(rest));
    repeatCount = c.countBefore;

    EXPECT_EQ(keyToCommand(uint8_t(c.keys[0])), c.command);
    EXPECT_EQ(repeatCount, c.count);
    EXPECT_EQ(getch(), c.leftOver);
}

INSTANTIATE_TEST_SUITE_P(Keys, PagerKeyMap, ::testing::ValuesIn(keyCases));

// The waits that drop their key drop a key without an ASCII code whole, and nothing more.
TEST(PagerKeyWait, TakesOneWholeKey) {
    forceHeadless(true);
    for (const std::string& keys : {k({'x'}), k({0, 72}), k({0, 0}), k({'3'}), k({27})}) {
        useHeadlessKeys(keys + char(rest) + char(rest));
        waitForKey();
        EXPECT_EQ(getch(), rest) << "after a key of " << keys.size() << " codes";
    }
}

}  // namespace
