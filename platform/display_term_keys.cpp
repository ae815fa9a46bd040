// The terminal's input as getch codes: the escape sequences of the keys without an ASCII
// code become 0 and the PC scan code, typed characters outside ASCII their GB2312 bytes,
// and the terminal's answers to pelm's queries are taken out and never become keys.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display_term.h"
#include "platform/typedtext.h"

TermInput termInput;

namespace {

constexpr char esc = 0x1b;
constexpr int loneEscMs = 50;          // an Esc with nothing after it this long is the Esc key
constexpr int restOfSequenceMs = 500;  // the rest of a sequence may come in a later packet
constexpr size_t longestReply = 1024;  // a reply longer than this is dropped, not awaited

constexpr uint8_t scanUp = 72, scanDown = 80, scanLeft = 75, scanRight = 77, scanHome = 71,
                  scanEnd = 79, scanPageUp = 73, scanPageDown = 81, scanInsert = 82,
                  scanDelete = 83, scanF1 = 59, scanF11 = 133, scanF12 = 134;

void pushScan(uint8_t scan) {
    termInput.keys.push_back(0);
    termInput.keys.push_back(scan);
}

// The last letter of CSI A, SS3 P and their kin.
void letterKey(char letter) {
    switch (letter) {
        case 'A':
            return pushScan(scanUp);
        case 'B':
            return pushScan(scanDown);
        case 'C':
            return pushScan(scanRight);
        case 'D':
            return pushScan(scanLeft);
        case 'H':
            return pushScan(scanHome);
        case 'F':
            return pushScan(scanEnd);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return pushScan(uint8_t(scanF1 + (letter - 'P')));
        case 'Z':
            termInput.keys.push_back(9);
            return;  // Shift+Tab is Tab, as in the window
    }
}

// CSI n ~, as xterm, kitty and the VT220 number them (7 and 8 are rxvt's Home and End).
void tildeKey(int number) {
    switch (number) {
        case 1:
        case 7:
            return pushScan(scanHome);
        case 4:
        case 8:
            return pushScan(scanEnd);
        case 2:
            return pushScan(scanInsert);
        case 3:
            return pushScan(scanDelete);
        case 5:
            return pushScan(scanPageUp);
        case 6:
            return pushScan(scanPageDown);
        case 23:
            return pushScan(scanF11);
        case 24:
            return pushScan(scanF12);
    }
    if (number >= 11 && number <= 15) pushScan(uint8_t(scanF1 + number - 11));
    if (number >= 17 && number <= 21) pushScan(uint8_t(scanF1 + 5 + number - 17));
}

std::vector<int> numbers(const std::string& params) {
    std::vector<int> list;
    const char* at = params.c_str();
    while (*at) {
        list.push_back(std::atoi(at));
        at += std::strcspn(at, ";");
        if (*at == ';') ++at;
    }
    return list;
}

void controlSequence(char prefix, const std::string& params, char final) {
    std::vector<int> n = numbers(params);
    int first = n.empty() ? 0 : n[0];
    if (prefix == '?' && final == 'c') {
        termInput.replies.deviceSeen = true;
        for (size_t i = 1; i < n.size(); ++i) termInput.replies.sixel |= n[i] == 4;
    } else if (prefix == '?' && final == 'S') {
        if (n.size() >= 4 && n[0] == 2 && n[1] == 0) {
            termInput.replies.sixelMaxWidth = n[2];
            termInput.replies.sixelMaxHeight = n[3];
        }
    } else if (prefix == 0 && final == 't') {
        if (n.size() >= 3 && first == 4) {
            termInput.replies.areaHeight = n[1];
            termInput.replies.areaWidth = n[2];
            termInput.replies.areaChanged = true;
        }
    } else if (prefix == 0 && final == '~') {
        tildeKey(first);
    } else if (prefix == 0) {
        letterKey(final);  // modifiers (CSI 1;5A) are ignored
    }
}

void kittyReply(const std::string& body) {
    if (body.rfind("Gi=31", 0) == 0 && body.find(";OK") != std::string::npos)
        termInput.replies.kittyOk = true;
}

void plainByte(unsigned char byte) {
    if (byte == 0x7f)
        termInput.keys.push_back(8);  // the Backspace key of most terminals
    else if (byte >= 1 && byte < 0x7f && (byte < 28 || byte >= 32))
        termInput.keys.push_back(byte);
    // NUL and Ctrl+\ ] ^ _ give nothing, as in the window; a NUL would start an extended key.
}

// Bytes of `s` that make one whole key or reply, taken out; 0 while it is still incomplete.
size_t takeOne(const std::string& s) {
    unsigned char lead = static_cast<unsigned char>(s[0]);
    if (lead >= 0x80) {
        size_t length = utf8Length(lead);
        if (length == 1) return 1;  // a stray continuation byte
        for (size_t i = 1; i < length; ++i) {
            if (i >= s.size()) return 0;
            if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;  // broken: dropped
        }
        uint8_t bytes[2];
        size_t count = gb2312Bytes(s.data(), length, bytes);
        for (size_t i = 0; i < count; ++i) termInput.keys.push_back(bytes[i]);
        return length;
    }
    if (lead != esc) {
        plainByte(lead);
        return 1;
    }
    if (s.size() < 2) return 0;
    if (s[1] == '[') {
        if (s.size() < 3) return 0;
        if (s[2] == '[') {  // the Linux console's F1-F5: CSI [ A to E
            if (s.size() < 4) return 0;
            if (s[3] >= 'A' && s[3] <= 'E') pushScan(uint8_t(scanF1 + s[3] - 'A'));
            return 4;
        }
        size_t at = 2;
        char prefix = 0;
        if (std::strchr("?<=>", s[at])) prefix = s[at++];
        size_t paramsStart = at;
        while (at < s.size() && s[at] >= 0x20 && s[at] <= 0x3f) ++at;
        if (at == s.size()) return s.size() > longestReply ? s.size() : 0;
        if (s[at] < 0x40 || s[at] > 0x7e) return at;  // not a sequence after all: dropped
        controlSequence(prefix, s.substr(paramsStart, at - paramsStart), s[at]);
        return at + 1;
    }
    if (s[1] == 'O') {
        if (s.size() < 3) return 0;
        letterKey(s[2]);
        return 3;
    }
    if (s[1] == '_' && (s.size() < 3 || s[2] == 'G')) {  // a kitty graphics reply
        size_t end = s.find("\x1b\\", 2);
        if (end == std::string::npos) return s.size() > longestReply ? s.size() : 0;
        kittyReply(s.substr(2, end - 2));
        return end + 2;
    }
    // Esc Esc: the first is the Esc key (Alt+Esc, as the window has it, is Esc too), unless a
    // sequence follows: PuTTY and rxvt send Alt with an arrow or a page key so.
    if (s[1] == esc) {
        if (s.size() < 3) return 0;
        if (s[2] != '[' && s[2] != 'O') termInput.keys.push_back(27);
    }
    // Esc and another key together: Alt held, which the window ignores.
    return 1;
}

void takeWholeKeys() {
    std::string& s = termInput.pending;
    size_t at = 0;
    while (at < s.size()) {
        size_t taken = takeOne(s.substr(at, longestReply + 8));
        if (taken == 0) break;
        at += taken;
    }
    s.erase(0, at);
}

}  // namespace

void feedTermInput(const char* bytes, size_t count) {
    termInput.pending.append(bytes, count);
    takeWholeKeys();
}

int termInputPatience() {
    if (termInput.pending.empty()) return -1;
    return termInput.pending == "\x1b" ? loneEscMs : restOfSequenceMs;
}

void endTermInputPause() {
    std::string& s = termInput.pending;
    if (s.empty()) return;
    if (s[0] == esc) {
        if (s.size() == 1 || s[1] == esc) termInput.keys.push_back(27);
        s.erase(0, 1);  // Alt and the keys after it, as typed
    } else {
        s.erase(0, 1);  // half a character: dropped
    }
    takeWholeKeys();
    if (!s.empty()) endTermInputPause();
}

void resetTermInput() {
    termInput = TermInput{};
}
