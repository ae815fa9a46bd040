// The terminal display: the screen as a picture in the terminal that pelm runs in (kitty
// graphics or sixel), on the alternate screen of /dev/tty in raw mode, and keys read from
// it. Standard output is left alone, so messages and the bell byte reach it as ever.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/display.h"
#include "platform/display_term.h"
#include "platform/heldmessages.h"
#include "platform/ttyio.h"
#include "platform/window.h"

namespace {

enum class Graphics { kitty, sixel };

// The longest pelm waits for the device attributes: every terminal answers, but over a slow
// link the answer may take more than a second.
constexpr int answerWaitMs = 3000;

struct TermDisplay {
    int fd = -1;      // /dev/tty, open from open to close
    termios saved{};  // its settings before pelm touched them
    Graphics graphics = Graphics::sixel;
    bool ringHere = false;  // the bell byte on standard output does not reach this tty
    int areaWidth = 0;      // the text area in pixels, 0 when unknown
    int areaHeight = 0;
    int cellHeight = 0;           // one text line in pixels, 0 when unknown
    int rows = 0;                 // text lines
    bool ttyKnowsPixels = false;  // TIOCGWINSZ gives the pixel size; else CSI 14 t asks
    int wantedScale = 0;          // PELM_SCALE, an upper bound here; 0: none
    std::string title;            // the title last sent
    std::vector<uint8_t> shown;   // the screen last sent, to send no picture twice
    uint32_t shownColours[16] = {};
    int shownScale = 0;          // its scale; 0: nothing shown (or a notice)
    std::string noticeShown;     // the notice on the terminal instead of a picture
    std::string out;             // what goes to the terminal next
    int wakePipe[2] = {-1, -1};  // the signal handlers' way to wake the key wait
    struct sigaction oldWinch {
    }, oldCont{};
};

TermDisplay term;

// What the leave hook needs, ready before any signal can come: plain data only.
struct LeaveRecord {
    volatile sig_atomic_t active = 0;  // the terminal is raw: restore it
    int fd = -1;
    termios saved{};
    char sequence[160] = {};  // back to the normal screen
    size_t length = 0;
    volatile sig_atomic_t midPicture = 0;  // a picture is being written
};

LeaveRecord leave;
volatile sig_atomic_t resized = 0;  // SIGWINCH or SIGCONT came: measure and draw again
volatile sig_atomic_t resumed = 0;  // SIGCONT: the shell may have reset the terminal

void send(const std::string& text) {
    writeAll(term.fd, text.data(), text.size());
}

// Runs at exit and from the ending signals: write, tcflush and tcsetattr only. A picture cut
// off mid-command is ended first (ESC \), so the terminal reads what follows as commands;
// only then, for kitty reports a lone one as an error.
// What came in unread (an answer late to its question, keys typed ahead) is pelm's, not the
// shell's.
void leaveTerminal() {
    if (!leave.active) return;
    leave.active = 0;
    if (leave.midPicture) writeAll(leave.fd, "\x1b\\", 2);
    writeAll(leave.fd, leave.sequence, leave.length);
    tcflush(leave.fd, TCIFLUSH);
    tcsetattr(leave.fd, TCSANOW, &leave.saved);
    releaseMessages();
}

// Before the picture starts only the settings need putting back; after, the screen too.
void prepareLeave(bool onScreen) {
    std::string sequence;
    if (onScreen && term.graphics == Graphics::kitty) sequence += kittyForget;
    // Cleared, cursor shown, the normal screen and the old title back.
    if (onScreen) sequence += "\x1b[2J\x1b[?25h\x1b[?1049l\x1b[23;2t";
    std::memcpy(leave.sequence, sequence.data(), sequence.size());
    leave.length = sequence.size();
    leave.fd = term.fd;
    leave.saved = term.saved;
}

void wake(int signalNumber) {
    int savedErrno = errno;
    resized = 1;
    if (signalNumber == SIGCONT) resumed = 1;
    if (term.wakePipe[1] >= 0) {
        ssize_t ignored = write(term.wakePipe[1], "w", 1);
        (void)ignored;
    }
    errno = savedErrno;
}

bool makeRaw() {
    termios raw = term.saved;
    makeRawMode(raw);
    return tcsetattr(term.fd, TCSANOW, &raw) == 0;
}

long long nowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Reads what the terminal sent, waiting at most `waitMs` (-1: for ever); false when the
// terminal is gone.
bool readInput(int waitMs) {
    pollfd fds[2] = {{term.fd, POLLIN, 0}, {term.wakePipe[0], POLLIN, 0}};
    beginBlockingRead();
    int ready = poll(fds, 2, waitMs);
    endBlockingRead();
    if (ready < 0) return errno == EINTR;
    if (ready == 0) {
        endTermInputPause();
        return true;
    }
    if (fds[1].revents & POLLIN) {
        char drain[64];
        ssize_t ignored = read(term.wakePipe[0], drain, sizeof drain);
        (void)ignored;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char bytes[4096];
        ssize_t got = read(term.fd, bytes, sizeof bytes);
        if (got < 0) return errno == EINTR || errno == EAGAIN;
        if (got == 0) return false;
        feedTermInput(bytes, static_cast<size_t>(got));
    }
    return true;
}

// Sends `ask` and then the device attributes query, which every terminal answers: once the
// answer is in, every earlier one is too. At most answerWaitMs.
void askAndWait(const std::string& ask) {
    termInput.replies.deviceSeen = false;
    send(ask + "\x1b[c");
    long long deadline = nowMs() + answerWaitMs;
    while (!termInput.replies.deviceSeen) {
        long long left = deadline - nowMs();
        if (left <= 0) break;
        int patience = termInputPatience();
        if (!readInput(patience >= 0 ? std::min<long long>(patience, left) : left)) break;
    }
}

// Kitty graphics first; then sixel, where the terminal may say how large a picture it takes
// (asked only now: kitty complains of the question).
bool askTerminal() {
    winsize size{};
    std::string ask = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    if (ioctl(term.fd, TIOCGWINSZ, &size) != 0 || size.ws_xpixel == 0 || size.ws_ypixel == 0) {
        ask += "\x1b[14t";
    }
    askAndWait(ask);
    if (termInput.replies.kittyOk) {
        term.graphics = Graphics::kitty;
        return true;
    }
    term.graphics = Graphics::sixel;
    if (!termInput.replies.sixel) return false;
    askAndWait("\x1b[?2;1;0S");
    return true;
}

void measureArea() {
    winsize size{};
    bool known = ioctl(term.fd, TIOCGWINSZ, &size) == 0;
    term.rows = known ? size.ws_row : 0;
    term.areaWidth = known ? size.ws_xpixel : 0;
    term.areaHeight = known ? size.ws_ypixel : 0;
    termInput.replies.areaChanged = false;
    term.ttyKnowsPixels = term.areaWidth > 0 && term.areaHeight > 0;
    if (!term.ttyKnowsPixels) {
        term.areaWidth = termInput.replies.areaWidth;
        term.areaHeight = termInput.replies.areaHeight;
    }
    term.cellHeight = term.rows > 0 && term.areaHeight > 0 ? term.areaHeight / term.rows : 0;
}

// The largest whole factor whose picture leaves one text line below it; 1 when the area
// is unknown, 0 when even scale 1 does not fit.
int fittingScale() {
    if (term.areaWidth <= 0 || term.areaHeight <= 0) return 1;
    int lineHeight = term.cellHeight > 0 ? term.cellHeight : 16;
    int scale =
        std::min(term.areaWidth / screenWidth, (term.areaHeight - lineHeight) / screenHeight);
    if (scale < 1) return 0;
    const TermReplies& replies = termInput.replies;
    if (term.graphics == Graphics::sixel && replies.sixelMaxWidth > 0)
        while (scale > 1 && (screenWidth * scale > replies.sixelMaxWidth ||
                             screenHeight * scale > replies.sixelMaxHeight))
            --scale;
    if (term.wantedScale > 0) scale = std::min(scale, term.wantedScale);
    return scale;
}

void showNotice() {
    int lineHeight = term.cellHeight > 0 ? term.cellHeight : 16;
    std::string notice = "pelm needs a terminal of " + std::to_string(screenWidth) + "x" +
                         std::to_string(screenHeight + lineHeight) +
                         " pixels or more; this one is " + std::to_string(term.areaWidth) + "x" +
                         std::to_string(term.areaHeight);
    if (notice == term.noticeShown) return;
    term.noticeShown = notice;
    term.shownScale = 0;
    std::string clear = "\x1b[H\x1b[2J";
    if (term.graphics == Graphics::kitty) clear += kittyForget;
    send(clear + notice + "\r\n");  // messages go on the line below it
}

bool sameAsShown(int scale, const uint32_t colours[16]) {
    return scale == term.shownScale && term.shown.size() == size_t(screenWidth) * screenHeight &&
           std::memcmp(term.shown.data(), screenPixels(), term.shown.size()) == 0 &&
           std::memcmp(term.shownColours, colours, sizeof term.shownColours) == 0;
}

void drawOnTerminal() {
    int scale = fittingScale();
    if (scale == 0) return showNotice();
    uint32_t colours[16];
    shownPalette(colours);
    if (sameAsShown(scale, colours)) return;
    term.out = "\x1b[H";
    if (term.shownScale != scale) term.out += "\x1b[2J";  // a smaller picture leaves no edge
    bool made = term.graphics == Graphics::kitty ? appendKittyPicture(scale, term.out)
                                                 : appendSixelPicture(scale, term.out);
    if (!made) return;
    // The text line under the picture is where standard output's messages appear.
    if (term.cellHeight > 0)
        term.out +=
            "\x1b[" +
            std::to_string((screenHeight * scale + term.cellHeight - 1) / term.cellHeight + 1) +
            ";1H";
    leave.midPicture = 1;
    send(term.out);
    leave.midPicture = 0;
    term.shown.assign(screenPixels(), screenPixels() + size_t(screenWidth) * screenHeight);
    std::memcpy(term.shownColours, colours, sizeof colours);
    term.shownScale = scale;
    term.noticeShown.clear();
}

// Standard error's messages go to the line under the picture, as standard output's do.
void presentOnTerminal() {
    if (term.fd < 0) return;
    drawOnTerminal();
    showNewMessages(term.fd);
}

void redrawAfterChange() {
    if (resumed) {
        resumed = 0;
        makeRaw();
        send("\x1b[?1049h\x1b[?25l");
    }
    resized = 0;
    measureArea();
    term.shownScale = 0;
    term.noticeShown.clear();
    presentOnTerminal();
}

int nextTerminalKey() {
    while (termInput.keys.empty()) {
        if (resized || termInput.replies.areaChanged) {
            // A new size the tty does not give in pixels: asked again, drawn again on the
            // answer.
            bool askArea = resized && !term.ttyKnowsPixels;
            redrawAfterChange();
            if (askArea) send("\x1b[14t");
        }
        if (!readInput(termInputPatience())) {
            // The terminal hung up: nobody is left to press a key.
            closegraph();
            exitProgram(1);
        }
    }
    int key = termInput.keys.front();
    termInput.keys.pop_front();
    return key;
}

void catchWake() {
    if (pipe2(term.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) term.wakePipe[0] = term.wakePipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = wake;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, &term.oldWinch);
    sigaction(SIGCONT, &action, &term.oldCont);
}

void closeTerminal();
void setTerminalTitle(const std::string& title);

// /dev/tty above the standard streams, even one closed at start: standard error is held
// elsewhere while the picture shows, and the terminal must not go with it.
int openTty() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || fd > 2) return fd;
    int above = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int why = errno;
    close(fd);
    errno = why;
    return above;
}

bool openTerminal(const std::string& title, std::string& reason) {
    resetTermInput();
    term.wantedScale = requestedScale();  // its warning before the picture hides the text
    term.fd = openTty();
    if (term.fd < 0) {
        reason = std::string("cannot open the terminal: ") + std::strerror(errno);
        return false;
    }
    if (tcgetattr(term.fd, &term.saved) != 0 || !makeRaw()) {
        reason = "/dev/tty is not a terminal";
        closeTerminal();
        return false;
    }
    prepareLeave(false);
    leave.active = 1;
    atLeave(leaveTerminal);
    catchWake();
    if (!askTerminal()) {
        closeTerminal();
        reason = "this terminal shows neither kitty graphics nor sixel images";
        return false;
    }
    prepareLeave(true);
    term.ringHere = !isControllingTerminal(1);
    send("\x1b[22;2t\x1b[?1049h\x1b[?25l\x1b[2J");  // keep the old title, own screen, no cursor
    holdMessages();
    measureArea();
    setTerminalTitle(title);
    return true;
}

void closeTerminal() {
    if (term.fd < 0) return;
    leaveTerminal();
    if (term.wakePipe[0] >= 0) {
        sigaction(SIGWINCH, &term.oldWinch, nullptr);
        sigaction(SIGCONT, &term.oldCont, nullptr);
        close(term.wakePipe[0]);
        close(term.wakePipe[1]);
    }
    close(term.fd);
    term = TermDisplay{};
    resized = 0;
    resumed = 0;
    resetTermInput();
}

// A file name is the user's, not pelm's: no control byte of it may reach the terminal.
std::string printableTitle(const std::string& title) {
    std::string out;
    for (size_t at = 0; at < title.size();) {
        unsigned char lead = static_cast<unsigned char>(title[at]);
        size_t length = lead < 0x80                   ? 1
                        : lead >= 0xF0 && lead < 0xF5 ? 4
                        : lead >= 0xE0                ? 3
                        : lead >= 0xC2                ? 2
                                                      : 0;
        bool whole = length > 0 && at + length <= title.size();
        for (size_t i = 1; whole && i < length; ++i)
            whole = (static_cast<unsigned char>(title[at + i]) & 0xC0) == 0x80;
        // U+0080-U+009F are C1 controls.
        if (whole && length == 2 && lead == 0xC2 &&
            static_cast<unsigned char>(title[at + 1]) < 0xA0)
            whole = false;
        if (whole && length == 1 && (lead < 0x20 || lead == 0x7f)) whole = false;
        out += whole ? title.substr(at, length) : "?";
        at += whole ? length : 1;
    }
    return out;
}

// Given at every key wait; sent only when it changes.
void setTerminalTitle(const std::string& title) {
    if (term.fd < 0 || title == term.title) return;
    term.title = title;
    send("\x1b]2;" + printableTitle(title) + "\x1b\\");
}

void terminalBell() {
    if (term.fd >= 0 && term.ringHere) send("\a");
}

}  // namespace

const DisplayOps termDisplay = {
    openTerminal, closeTerminal, presentOnTerminal, nextTerminalKey, setTerminalTitle, terminalBell,
};
