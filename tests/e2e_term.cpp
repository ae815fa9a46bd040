// The terminal display seen from a fake terminal on a pty: it answers pelm's queries as a
// kitty or a sixel terminal (or as neither), types keys, decodes every picture pelm sends
// back and compares it, pixel for pixel, with what pelm shows headless.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sixel.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/run_pelm.h"

extern char** environ;

namespace {

constexpr uint32_t defaultPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// A picture as the user sees it: one 0xRRGGBB a pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
    bool operator==(const Picture&) const = default;
};

Picture pictureOf(const Frame& frame) {
    Picture picture{640, 480, std::vector<uint32_t>(640 * 480)};
    for (size_t i = 0; i < picture.rgb.size(); ++i)
        picture.rgb[i] = frame.palette[frame.pixels[i] & 15];
    return picture;
}

// A key wait that shows what the last one showed sends no new picture.
std::vector<Picture> distinct(const std::vector<Picture>& pictures) {
    std::vector<Picture> out;
    for (const Picture& picture : pictures)
        if (out.empty() || !(out.back() == picture)) out.push_back(picture);
    return out;
}

std::vector<Picture> headlessPictures(const PelmRun& run) {
    std::vector<Picture> pictures;
    for (const Frame& frame : run.frames) pictures.push_back(pictureOf(frame));
    return distinct(pictures);
}

struct PngBytes {
    const std::string* bytes;
    size_t at;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngBytes*>(png_get_io_ptr(png));
    if (source->at + count > source->bytes->size()) png_error(png, "truncated");
    std::memcpy(out, source->bytes->data() + source->at, count);
    source->at += count;
}

// An indexed PNG of any size; an empty picture when it is not one.
Picture decodePng(const std::string& bytes) {
    Picture picture;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngBytes source{&bytes, 0};
    std::vector<uint8_t> indices;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Picture{};
    }
    png_set_read_fn(png, &source, readPngBytes);
    png_read_info(png, info);
    int width = int(png_get_image_width(png, info)), height = int(png_get_image_height(png, info));
    png_colorp palette = nullptr;
    int colours = 0;
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) != 8 || !png_get_PLTE(png, info, &palette, &colours))
        png_error(png, "not indexed");
    indices.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y) rows.push_back(&indices[size_t(y) * width]);
    png_read_image(png, rows.data());
    picture = {width, height, std::vector<uint32_t>(indices.size())};
    for (size_t i = 0; i < indices.size(); ++i) {
        const png_color& c = palette[indices[i] < colours ? indices[i] : 0];
        picture.rgb[i] = uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return picture;
}

// Sixel colours are percentages; each is taken as the default colour it stands for.
uint32_t nearestDefault(int r, int g, int b) {
    uint32_t best = 0;
    int bestDistance = 1 << 30;
    for (uint32_t colour : defaultPalette) {
        int dr = int(colour >> 16) - r, dg = int((colour >> 8) & 255) - g,
            db = int(colour & 255) - b;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) bestDistance = distance, best = colour;
    }
    return best;
}

Picture decodeSixel(const std::string& bytes) {
    unsigned char *pixels = nullptr, *palette = nullptr;
    int width = 0, height = 0, colours = 0;
    std::string copy = bytes;
    if (SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(copy.data()),
                                      int(copy.size()), &pixels, &width, &height, &palette,
                                      &colours, nullptr)))
        return Picture{};
    Picture picture{width, height, std::vector<uint32_t>(size_t(width) * height)};
    for (size_t i = 0; i < picture.rgb.size(); ++i) {
        const unsigned char* c = palette + 3 * pixels[i];
        picture.rgb[i] = nearestDefault(c[0], c[1], c[2]);
    }
    std::free(pixels);
    std::free(palette);
    return picture;
}

std::string fromBase64(const std::string& text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = c ? std::strchr(digits, c) : nullptr;
        if (!at) continue;
        bits = bits << 6 | uint32_t(at - digits);
        if ((count += 6) >= 8) out += char((bits >> (count -= 8)) & 255);
    }
    return out;
}

// 2x2 blocks back to single pixels, for a picture sent at scale 2.
Picture shrink(const Picture& big, int scale) {
    Picture small{big.width / scale, big.height / scale, {}};
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            small.rgb.push_back(big.rgb[size_t(y) * scale * big.width + x * scale]);
    return small;
}

bool blocksAreWhole(const Picture& big, int scale) {
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            if (big.rgb[size_t(y) * big.width + x] !=
                big.rgb[size_t(y / scale * scale) * big.width + x / scale * scale])
                return false;
    return true;
}

enum class Kind { kitty, sixel, neither, silent };

struct Typed {
    std::string bytes;  // one key press as the terminal sends it
    int pauseMs;        // quiet time after it
};

struct TermOptions {
    Kind kind = Kind::kitty;
    std::vector<std::string> args = {"doc.txt"};
    std::map<std::string, std::string> env;  // beyond PELM_VIDEO=term and PELM_HOME
    int pixelsWide = 800, pixelsHigh = 600;  // the pty's pixel size; 0 x 0: not told
    bool answerAreaQuery = false;            // answer CSI 14 t with 1000 x 700
    int answerDelayMs = 0;                   // each answer this late, as over a slow link
    std::vector<Typed> keys;                 // typed once the first picture is in
    bool stdoutIsTerminal = false;           // else a pipe, kept apart
    bool stderrIsTerminal = false;           // the same
    bool stderrClosed = false;               // closed at start, as with 2>&-
    int killWith = 0;                        // a signal sent once the first picture is in
    int resizeTo[2] = {0, 0};                // pixels to resize to after the first notice
};

struct TermRun {
    int status = -1;  // exit status, or -1 when a signal ended pelm
    int signal = 0;   // that signal
    std::string out;  // standard output when it was a pipe
    std::string err;
    std::string screen;  // every byte pelm sent to the terminal
    std::vector<Picture> pictures;
    size_t largestChunk = 0;  // kitty payload per command
    std::vector<std::string> titles;
    std::string termiosBefore, termiosAfter;  // stty -a of the pty
};

std::string sttyOf(const std::string& device) {
    std::string command = "stty -a -F " + device + " 2>&1";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, got);
        pclose(pipe);
    }
    return text;
}

// The terminal's side: answers queries and collects pictures from what pelm wrote.
struct FakeTerminal {
    const TermOptions& options;
    int master;
    std::string pending;
    std::string kittyPayload;
    bool answeredDevice = false;
    TermRun& run;

    void reply(const std::string& text) {
        if (options.answerDelayMs) usleep(useconds_t(options.answerDelayMs) * 1000);
        (void)!write(master, text.data(), text.size());
    }

    void kittyCommand(const std::string& body) {
        size_t semicolon = body.find(';');
        std::string control = body.substr(0, semicolon);
        std::string payload = semicolon == std::string::npos ? "" : body.substr(semicolon + 1);
        if (control.find("a=q") != std::string::npos) {
            if (options.kind == Kind::kitty) reply("\x1b_Gi=31;OK\x1b\\");
            return;
        }
        if (control.find("a=d") != std::string::npos) return;
        run.largestChunk = std::max(run.largestChunk, payload.size());
        kittyPayload += payload;
        if (control.find("m=1") == std::string::npos) {
            run.pictures.push_back(decodePng(fromBase64(kittyPayload)));
            kittyPayload.clear();
        }
    }

    void controlSequence(const std::string& body) {
        if (body == "c") {
            answeredDevice = true;
            if (options.kind == Kind::sixel) reply("\x1b[?63;1;2;4;6;9;15;22c");
            if (options.kind == Kind::kitty || options.kind == Kind::neither) reply("\x1b[?62;22c");
        } else if (body == "14t" && options.answerAreaQuery) {
            reply("\x1b[4;700;1000t");
        }
    }

    // Takes whole sequences off the front of `pending`; text and bells are passed over.
    void take() {
        size_t at = 0;
        while (true) {
            size_t escAt = pending.find('\x1b', at);
            if (escAt == std::string::npos || escAt + 1 >= pending.size()) {
                at = escAt == std::string::npos ? pending.size() : escAt;
                break;
            }
            char kind = pending[escAt + 1];
            size_t end;
            if (kind == '[') {
                end = escAt + 2;
                while (end < pending.size() && (pending[end] < 0x40 || pending[end] > 0x7e)) ++end;
                if (end == pending.size()) {
                    at = escAt;
                    break;
                }
                controlSequence(pending.substr(escAt + 2, end - escAt - 1));
                at = end + 1;
            } else if (kind == '_' || kind == 'P' || kind == ']') {
                end = pending.find("\x1b\\", escAt + 2);
                if (end == std::string::npos) {
                    at = escAt;
                    break;
                }
                std::string body = pending.substr(escAt + 2, end - escAt - 2);
                if (kind == '_' && !body.empty() && body[0] == 'G') kittyCommand(body.substr(1));
                if (kind == 'P')
                    run.pictures.push_back(decodeSixel(pending.substr(escAt, end + 2 - escAt)));
                if (kind == ']' && body.rfind("2;", 0) == 0) run.titles.push_back(body.substr(2));
                at = end + 2;
            } else {
                at = escAt + 2;
            }
        }
        pending.erase(0, at);
    }
};

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

TermRun runOnTerminal(const ScratchDir& dir, const TermOptions& options) {
    TermRun run;
    std::map<std::string, std::string> settings = {{"PELM_VIDEO", "term"},
                                                   {"PELM_HOME", PELM_SHARE_DIR},
                                                   {"PELM_ENCODING", "gb2312"},
                                                   {"PELM_RESUME", "off"},
                                                   {"DISPLAY", ""},
                                                   {"WAYLAND_DISPLAY", ""}};
    for (const auto& [name, value] : options.env) settings[name] = value;
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        std::string item = *entry, name = item.substr(0, item.find('='));
        if (name.rfind("PELM_", 0) != 0 && !settings.count(name)) env.push_back(item);
    }
    for (const auto& [name, value] : settings)
        if (!value.empty()) env.push_back(name + "=" + value);
    std::vector<std::string> args = {PELM_BINARY};
    args.insert(args.end(), options.args.begin(), options.args.end());

    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    size.ws_xpixel = static_cast<unsigned short>(options.pixelsWide);
    size.ws_ypixel = static_cast<unsigned short>(options.pixelsHigh);
    int master = -1, slave = -1;
    char slaveName[128];
    if (openpty(&master, &slave, slaveName, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty failed";
        return run;
    }
    run.termiosBefore = sttyOf(slaveName);
    int outPipe[2], errPipe[2];
    (void)!pipe2(outPipe, O_CLOEXEC);
    (void)!pipe2(errPipe, O_CLOEXEC);
    std::vector<char*> argv = pointers(args), envp = pointers(env);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(options.stdoutIsTerminal ? slave : outPipe[1], 1);
        dup2(options.stderrIsTerminal ? slave : errPipe[1], 2);
        if (options.stderrClosed) close(2);
        close(slave);
        close(master);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);

    FakeTerminal terminal{options, master, "", "", false, run};
    auto start = std::chrono::steady_clock::now();
    auto now = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    };
    size_t nextKey = 0;
    long long keyDue = -1;
    bool killed = false, resized = false;
    int status = 0;
    bool ended = false;
    while (!ended && now() < 30000) {
        bool shown = !run.pictures.empty() || run.screen.find("pelm needs") != std::string::npos;
        if (shown && keyDue < 0) keyDue = now() + 100;
        if (shown && options.killWith && !killed) {
            usleep(100000);
            kill(pid, options.killWith);
            killed = true;
        }
        if (!resized && options.resizeTo[0] && run.screen.find("pelm needs") != std::string::npos) {
            resized = true;
            size.ws_xpixel = static_cast<unsigned short>(options.resizeTo[0]);
            size.ws_ypixel = static_cast<unsigned short>(options.resizeTo[1]);
            ioctl(master, TIOCSWINSZ, &size);
        }
        if (keyDue >= 0 && now() >= keyDue && nextKey < options.keys.size()) {
            terminal.reply(options.keys[nextKey].bytes);
            keyDue = now() + options.keys[nextKey].pauseMs;
            ++nextKey;
        }
        pollfd fds[3] = {{master, POLLIN, 0}, {outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        poll(fds, 3, 10);
        char buffer[65536];
        for (int i = 0; i < 3; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) continue;
            if (i == 0) {
                run.screen.append(buffer, size_t(got));
                terminal.pending.append(buffer, size_t(got));
                terminal.take();
            } else {
                (i == 1 ? run.out : run.err).append(buffer, size_t(got));
            }
        }
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "pelm did not end";
    }
    run.termiosAfter = sttyOf(slaveName);
    for (int fd : {master, outPipe[0], errPipe[0]}) {
        char buffer[65536];
        ssize_t got;
        fcntl(fd, F_SETFL, O_NONBLOCK);
        while ((got = read(fd, buffer, sizeof buffer)) > 0) {
            if (fd == master) {
                run.screen.append(buffer, size_t(got));
                terminal.pending.append(buffer, size_t(got));
                terminal.take();
            } else {
                (fd == outPipe[0] ? run.out : run.err).append(buffer, size_t(got));
            }
        }
        close(fd);
    }
    close(slave);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

// Some build machines give a process no pseudo-terminals; the tests need one each.
bool ptysWork() {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    close(master);
    close(slave);
    return true;
}

// A banner and a document of two pages, so that paging shows something new.
void writeBook(const ScratchDir& dir) {
    dir.write("pelm.def", gb("中文") + "\r\n");
    std::string text;
    for (int line = 0; line < 60; ++line)
        text += "Line " + std::to_string(line) + " " + gb("汉字排版") + "\r\n";
    dir.write("doc.txt", text);
    dir.write("other.txt", "another file\r\n");
}

// The same keys headless, as getch bytes.
PelmRun headlessModel(const ScratchDir& dir, const std::string& keys) {
    PelmOptions options;
    options.args = {"doc.txt"};
    options.keys = keys;
    options.env = {{"PELM_ENCODING", "gb2312"}, {"PELM_RESUME", "off"}};
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1) << run.err;
    return run;
}

std::vector<Picture> headlessRun(const ScratchDir& dir, const std::string& keys) {
    return headlessPictures(headlessModel(dir, keys));
}

std::vector<Typed> typed(const std::vector<std::string>& presses) {
    std::vector<Typed> keys;
    for (const std::string& press : presses) keys.push_back({press, press == "\x1b" ? 200 : 40});
    return keys;
}

void expectSamePictures(const std::vector<Picture>& shown, const std::vector<Picture>& expected) {
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].width, 640) << "picture " << i + 1;
        EXPECT_EQ(shown[i].height, 480) << "picture " << i + 1;
        EXPECT_TRUE(shown[i] == expected[i]) << "picture " << i + 1 << " differs";
    }
}

struct PictureCase {
    const char* name;
    Kind kind;
    bool auto_;  // PELM_VIDEO unset, standard output the terminal too
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class TermPictures : public testing::TestWithParam<PictureCase> {};

// The banner, a page, the help window and the chooser, each exactly as headless. Unset
// PELM_VIDEO with no desktop finds the terminal by itself.
TEST_P(TermPictures, SameAsHeadlessPixelForPixel) {
    if (!ptysWork()) GTEST_SKIP() << "no pseudo-terminals here";
    const PictureCase& c = GetParam();
    ScratchDir dir;
    writeBook(dir);
    TermOptions options;
    options.kind = c.kind;
    options.keys = typed({"x", "?", "x", "v", "\x1b", "\x1b"});
    if (c.auto_) {
        options.env["PELM_VIDEO"] = "";
        options.stdoutIsTerminal = true;
    }
    TermRun run = runOnTerminal(dir, options);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    expectSamePictures(run.pictures, headlessRun(dir, "x?xv\x1b\x1b"));
    if (c.kind == Kind::kitty) {
        EXPECT_GT(run.largestChunk, 0u);
        EXPECT_LE(run.largestChunk, 4096u);
    }
    ASSERT_FALSE(run.titles.empty());
    EXPECT_EQ(run.titles.front(), "pelm - doc.txt");
    // Quitting puts the terminal back as it was: settings, screen, cursor.
    EXPECT_EQ(run.termiosAfter, run.termiosBefore);
    size_t left = run.screen.rfind("\x1b[?1049l"), shown = run.screen.rfind("\x1b[?25h");
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(shown, std::string::npos);
    EXPECT_GT(left, run.screen.rfind("\x1b[?1049h"));
    EXPECT_GT(shown, run.screen.rfind("\x1b[?25l"));
}

INSTANTIATE_TEST_SUITE_P(Cases, TermPictures,
                         testing::Values(PictureCase{"Kitty", Kind::kitty, false},
                                         PictureCase{"Sixel", Kind::sixel, false},
                                         PictureCase{"FoundWithoutPelmVideo", Kind::sixel, true}),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                             return std::string(info.param.name);
                         });

// Escape sequences (with and without modifiers), Backspace, a typed Chinese character and
// a reply nobody asked for give what the same keys give as getch bytes.
TEST(TermKeys, EscapeSequencesGiveTheWindowsCodes) {
    if (!ptysWork()) GTEST_SKIP() << "no pseudo-terminals here";
    ScratchDir dir;
    writeBook(dir);
    TermOptions options;
    options.kind = Kind::kitty;
    options.keys =
        typed({"x",         "\x1b[6~", "\x1b[B",  "\x1b[5~", "\x1b[F",      "\x1b[H", "\x1bOP",
               "\x1b[1;5C", "\x1b[4~", "\x1b[1~", "\x7f",    "\x1b[?62;4c", "中",     "c",
               "\x1b[24~",  "v",       "\x1b[B",  "\x1bOA",  "\x1b",        "\x1b"});
    TermRun run = runOnTerminal(dir, options);
    EXPECT_EQ(run.status, 1) << run.err;
    std::string bytes = std::string("x") + '\0' + "Q" + '\0' + "P" + '\0' + "I" + '\0' + "O" +
                        '\0' + "G" + '\0' + ";" + '\0' + "M" + '\0' + "O" + '\0' + "G" + "\x08" +
                        gb("中") + "c" + '\0' + "\x86" + "v" + '\0' + "P" + '\0' + "H" + "\x1b\x1b";
    expectSamePictures(run.pictures, headlessRun(dir, bytes));
}

// Starts a terminal gives pelm as users meet them, each still showing what headless shows:
// answers after more than a second, as over a slow link; standard error closed, so that the
// terminal opens as descriptor 2, and holding standard error must not take it along.
TEST(TermStart, AwkwardStartsStillGiveThePictures) {
    if (!ptysWork()) GTEST_SKIP() << "no pseudo-terminals here";
    ScratchDir dir;
    writeBook(dir);
    TermOptions slowLink, stderrClosed;
    slowLink.answerDelayMs = 1100;
    stderrClosed.stderrClosed = true;
    for (TermOptions* options : {&slowLink, &stderrClosed}) {
        SCOPED_TRACE(options == &slowLink ? "slow link" : "standard error closed");
        options->keys = typed({"x", "\x1b"});
        TermRun run = runOnTerminal(dir, *options);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "");
        expectSamePictures(run.pictures, headlessRun(dir, "x\x1b"));
    }
}

// A message on standard error, when that is the terminal, shows under the picture and again
// once the terminal is back on its normal screen, which the picture's screen would hide it.
TEST(TermMessages, StandardErrorIsSeenAfterTheEnd) {
    if (!ptysWork()) GTEST_SKIP() << "no pseudo-terminals here";
    ScratchDir dir;
    writeBook(dir);
    TermOptions options;
    options.stderrIsTerminal = true;
    options.env["XDG_STATE_HOME"] = dir.path() + "/doc.txt";  // a file: no positions are read
    options.env["PELM_RESUME"] = "";
    options.keys = typed({"x", "\x1b"});
    TermRun run = runOnTerminal(dir, options);
    EXPECT_EQ(run.status, 1);
    size_t normal = run.screen.rfind("\x1b[?1049l"), own = run.screen.rfind("\x1b[?1049h");
    ASSERT_NE(normal, std::string::npos);
    ASSERT_NE(own, std::string::npos);
    size_t during = run.screen.find("pelm: ", own), after = run.screen.find("pelm: ", normal);
    EXPECT_NE(during, std::string::npos);
    EXPECT_LT(during, normal);
    ASSERT_NE(after, std::string::npos);
    EXPECT_EQ(run.screen.compare(after, run.screen.find('\n', after) - after,
                                 run.screen, during, run.screen.find('\n', during) - during),
              0);
}

// A beep is one bell on the terminal, whether standard output is the terminal itself or a
// pipe: the bell byte of standard output is not rung a second time.
TEST(TermBell, OneBellPerBeep) {
    if (!ptysWork()) GTEST_SKIP() << "no pseudo-terminals here";
    ScratchDir dir;
    writeBook(dir);
    const PelmRun model = headlessModel(dir, "xbbb\x1b");
    const auto bells = [](const std::string& bytes) {
        return std::count(bytes.begin(), bytes.end(), '\a');
    };
    ASSERT_GE(bells(model.out), 1);  // the banner's
    for (bool stdoutIsTerminal : {true, false}) {
        SCOPED_TRACE(stdoutIsTerminal ? "standard output the terminal" : "standard output a pipe");
        TermOptions options;
        options.keys = typed({"x", "b", "b", "b", "\x1b"});
        options.stdoutIsTerminal = stdoutIsTerminal;
        TermRun run = runOnTerminal(dir, options);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(bells(run.screen), bells(model.out));
    }
}

struct ScaleCase {
    const char* name;
    Kind kind;
    const char* setting;  // PELM_SCALE, "" for unset
    int scale;            // what the 1400 x 1100 terminal then shows
    const char* err;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class TermScale : public testing::TestWithParam<ScaleCase> {};

// Wide enough for twice the size: every pixel a whole 2x2 block, the same picture.
// PELM_SCALE bounds the factor; a value that is no whole number from 1 up warns.
TEST_P(TermScale, WholeFactorsOfTheSamePicture) {
    if (!ptysWork()) GTEST_SKIP() << "no pseudo-terminals here";
    const ScaleCase& c = GetParam();
    ScratchDir dir;
    writeBook(dir);
    TermOptions options;
    options.kind = c.kind;
    options.pixelsWide = 1400;
    options.pixelsHigh = 1100;
    options.env["PELM_SCALE"] = c.setting;
    options.keys = typed({"x", "\x1b"});
    TermRun run = runOnTerminal(dir, options);
    EXPECT_EQ(run.err, c.err);
    std::vector<Picture> expected = headlessRun(dir, "x\x1b");
    ASSERT_EQ(run.pictures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(run.pictures[i].width, 640 * c.scale);
        EXPECT_EQ(run.pictures[i].height, 480 * c.scale);
        EXPECT_TRUE(blocksAreWhole(run.pictures[i], c.scale));
        EXPECT_TRUE(shrink(run.pictures[i], c.scale) == expected[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TermScale,
    testing::Values(ScaleCase{"KittyFits", Kind::kitty, "", 2, ""},
                    ScaleCase{"SixelFits", Kind::sixel, "", 2, ""},
                    ScaleCase{"HeldToOne", Kind::kitty, "1", 1, ""},
                    ScaleCase{"LargerThanFits", Kind::sixel, "5", 2, ""},
                    ScaleCase{"NotANumber", Kind::kitty, "abc", 2,
                              "pelm: PELM_SCALE=abc is not a whole number from 1 up; the largest "
                              "scale that fits is used\n"},
                    ScaleCase{"Zero", Kind::kitty, "0", 2,
                              "pelm: PELM_SCALE=0 is not a whole number from 1 up; the largest "
                              "scale that fits is used\n"}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// Too small: a notice and no picture, until the terminal grows (SIGWINCH); a terminal
// that gives no pixel size is asked with CSI 14 t.
TEST(TermSize, NoticeUntilLargeEnoughThenThePicture) {
    if (!ptysWork()) GTEST_SKIP() << "no pseudo-terminals here";
    ScratchDir dir;
    writeBook(dir);
    TermOptions options;
    options.kind = Kind::sixel;
    options.pixelsWide = 600;
    options.pixelsHigh = 400;
    options.resizeTo[0] = 800;
    options.resizeTo[1] = 600;
    options.keys = {{"", 600}, {"x", 40}, {"\x1b", 200}};
    TermRun run = runOnTerminal(dir, options);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(
        run.screen.find("pelm needs a terminal of 640x493 pixels or more; this one is 600x400"),
        std::string::npos);
    std::vector<Picture> expected = headlessRun(dir, "x\x1b");
    expectSamePictures(run.pictures, expected);

    TermOptions asking;
    asking.kind = Kind::kitty;
    asking.pixelsWide = asking.pixelsHigh = 0;
    asking.answerAreaQuery = true;
    asking.keys = typed({"x", "\x1b"});
    TermRun asked = runOnTerminal(dir, asking);
    EXPECT_NE(asked.screen.find("\x1b[14t"), std::string::npos);
    expectSamePictures(asked.pictures, expected);
}

// A terminal that shows no images, whether it answers or stays silent. Asked for by
// PELM_VIDEO=term, it says so; found with PELM_VIDEO unset, the window's failure is the
// one to report, with SDL's reason.
TEST(TermNoGraphics, MessageAndStatusOne) {
    if (!ptysWork()) GTEST_SKIP() << "no pseudo-terminals here";
    const std::string asked =
        "pelm: this terminal shows neither kitty graphics nor sixel images; run pelm in a "
        "window, or with PELM_VIDEO=headless\n";
    const std::string found =
        "pelm: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set; "
        "SDL: ";
    struct {
        Kind kind;
        bool auto_;
    } cases[] = {{Kind::neither, false}, {Kind::silent, false}, {Kind::neither, true}};
    for (const auto& c : cases) {
        ScratchDir dir;
        writeBook(dir);
        TermOptions options;
        options.kind = c.kind;
        if (c.auto_) {
            options.env["PELM_VIDEO"] = "";
            options.env["SDL_VIDEODRIVER"] = "";
            options.stdoutIsTerminal = true;
        }
        TermRun run = runOnTerminal(dir, options);
        EXPECT_EQ(run.status, 1);
        if (c.auto_) {
            EXPECT_EQ(run.err.rfind(found, 0), 0u) << run.err;
            EXPECT_GT(run.err.size(), found.size() + 1) << "SDL gave no reason: " << run.err;
        } else {
            EXPECT_EQ(run.err, asked);
        }
        EXPECT_TRUE(run.pictures.empty());
        EXPECT_EQ(run.screen.find("\x1b[?1049h"), std::string::npos);
        EXPECT_EQ(run.termiosAfter, run.termiosBefore);
    }
}

// Killed while showing a picture, pelm puts the terminal back exactly and dies of the signal.
TEST(TermRestore, EndingSignalsLeaveTheTerminalAsItWas) {
    if (!ptysWork()) GTEST_SKIP() << "no pseudo-terminals here";
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        ScratchDir dir;
        writeBook(dir);
        TermOptions options;
        options.kind = Kind::sixel;
        options.killWith = signalNumber;
        TermRun run = runOnTerminal(dir, options);
        EXPECT_EQ(run.signal, signalNumber) << strsignal(signalNumber);
        EXPECT_EQ(run.termiosAfter, run.termiosBefore) << strsignal(signalNumber);
        EXPECT_NE(run.termiosBefore.find("icanon"), std::string::npos);
        size_t leaving = run.screen.rfind("\x1b[?1049l");
        EXPECT_NE(leaving, std::string::npos) << strsignal(signalNumber);
        EXPECT_NE(run.screen.find("\x1b[?25h", run.screen.rfind("\x1b[?25l")), std::string::npos);
    }
}

}  // namespace
