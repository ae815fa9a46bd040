// The terminal's bytes as getch codes: one table of what a terminal sends and what the
// window would have given for the same key press.
#include <gtest/gtest.h>

#include <string>

#include "platform/display_term.h"

namespace {

// Feeds raw terminal bytes to the input decoder and checks the key codes that come out. Each table
// row passes through taken(), which resets the global termInput, feeds the bytes in one call,
// optionally signals a pause and copies out the queued keys. A separate test feeds terminal
// replies and checks the fields recorded from them. Since both tests share termInput, each run has
// to start with resetTermInput().
struct KeyCase {
    const char* name;
    std::string typed;  // as the terminal sends it, all at once
    // An extended key takes two entries, 0 and then its code: "\x1b[A" must give 0, 'H'.
    std::string codes;  // the getch results, in order
    // Needed where the bytes could still grow into a longer sequence: a lone ESC counts as a key
    // only once the pause ends the wait.
    bool pause;         // then a pause with nothing more
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in KeyCase's namespace.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

std::string taken(const KeyCase& c) {
    resetTermInput();
    feedTermInput(c.typed.data(), c.typed.size());
    if (c.pause) endTermInputPause();
    return std::string(termInput.keys.begin(), termInput.keys.end());
}

class TermKeyCodes : public testing::TestWithParam<KeyCase> {};

TEST_P(TermKeyCodes, SameAsTheWindow) {
    EXPECT_EQ(taken(GetParam()), GetParam().codes);
    // Matching keys are not enough: bytes left pending would be joined to the next input.
    EXPECT_TRUE(termInput.pending.empty());
}

using namespace std::string_literals;

// Strings holding NUL need the s suffix, or they would end at the first \0. "\xe4\xb8" is split
// from "a" because a hex escape takes in every hex digit after it. Case names become test names,
// so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, TermKeyCodes,
    testing::Values(KeyCase{"PlainKeys", "a1\r\t", "a1\r\t", false},
                    KeyCase{"ControlLettersAndBackspace", "\x03\x1a\x08\x7f", "\x03\x1a\x08\x08",
                            false},
                    KeyCase{"NulAndOtherControlsGiveNothing", "\0\x1c\x1f"s, "", false},
                    KeyCase{"LoneEscAfterThePause", "\x1b", "\x1b", true},
                    KeyCase{"ArrowsCsiAndSs3", "\x1b[A\x1bOB\x1b[C\x1b[D", "\0H\0P\0M\0K"s, false},
                    KeyCase{"ModifiersIgnored", "\x1b[1;5A\x1b[5;2~", "\0H\0I"s, false},
                    KeyCase{"HomeEndEveryWay", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH\x1b[7~",
                            "\0G\0O\0G\0O\0G\0G"s, false},
                    KeyCase{"InsDelPages", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "\0R\0S\0I\0Q"s, false},
                    KeyCase{"FunctionKeys", "\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[23~\x1b[24~",
                            "\0;\0>\0?\0D\0\x85\0\x86"s, false},
                    KeyCase{"LinuxConsoleF1", "\x1b[[A", "\0;"s, false},
                    KeyCase{"AltKeyIsTheKey", "\x1bx", "x", false},
                    KeyCase{"EscEscIsEscTwice", "\x1b\x1b", "\x1b\x1b", true},
                    KeyCase{"EscThenEscWithALetter", "\x1b\x1bx", "\x1bx", false},
                    KeyCase{"AltWithASequenceIsTheKey", "\x1b\x1b[A\x1b\x1b[6~\x1b\x1bOP",
                            "\0H\0Q\0;"s, false},
                    KeyCase{"UnfinishedSequenceTakenAsTyped", "\x1b[", "[", true},
                    KeyCase{"ChineseAsGb2312", "中", "\xd6\xd0", false},
                    KeyCase{"NoGb2312CodeGivesNothing", "😀a", "a", false},
                    KeyCase{"BrokenUtf8Dropped",
                            "\xe4\xb8"
                            "a",
                            "a", false},
                    KeyCase{"RepliesSwallowed",
                            "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c\x1b[4;600;800t\x1b[?2;0;1000;1000S"
                            "b",
                            "b", false}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(TermReplies, RecordedNotTyped) {
    resetTermInput();
    // The size orders differ: the t reply gives height before width (700;1000), the S reply width
    // before height (1000;900). The 4 in the c reply signals sixel.
    std::string replies = "\x1b_Gi=31;OK\x1b\\\x1b[?63;1;4c\x1b[4;700;1000t\x1b[?2;0;1000;900S";
    feedTermInput(replies.data(), replies.size());
    EXPECT_TRUE(termInput.replies.kittyOk);
    EXPECT_TRUE(termInput.replies.deviceSeen);
    EXPECT_TRUE(termInput.replies.sixel);
    EXPECT_EQ(termInput.replies.areaWidth, 1000);
    EXPECT_EQ(termInput.replies.areaHeight, 700);
    EXPECT_EQ(termInput.replies.sixelMaxWidth, 1000);
    EXPECT_EQ(termInput.replies.sixelMaxHeight, 900);

    // A reply in two reads, and DA1 without 4: no sixel.
    resetTermInput();
    // Six bytes stop after the semicolon, so nothing may be recorded until the final c arrives.
    feedTermInput("\x1b[?62;", 6);
    EXPECT_FALSE(termInput.replies.deviceSeen);
    feedTermInput("22c", 3);
    EXPECT_TRUE(termInput.replies.deviceSeen);
    EXPECT_FALSE(termInput.replies.sixel);
    EXPECT_TRUE(termInput.keys.empty());
    resetTermInput();
}

}  // namespace
