// The platform seen from outside: frames at every key wait, the end of the keys, displays
// that cannot open, package data found from any folder, and a real window under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/run_pelm.h"

namespace {

constexpr char escape = 27;

// A folder with a one-page document and a banner of its own, so that frames and keys do
// not depend on the bundled banner.
void writeDocument(const ScratchDir& dir) {
    dir.write("pelm.def", gb("中文") + "\r\n");
    dir.write("doc.txt", "Every key wait leaves a frame.\r\n" + gb("中文") + "\r\n");
}

// pelm doc.txt with these keys.
PelmOptions viewDocument(const std::string& keys) {
    PelmOptions options;
    options.args = {"doc.txt"};
    options.keys = keys;
    return options;
}

bool hasPixel(const Frame& frame, int color) {
    for (uint8_t value : frame.pixels)
        if (value == color) return true;
    return false;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(PlatformFrames, OneFramePerKeyWaitWithTheBackgroundAsEntryZero) {
    ScratchDir dir;
    writeDocument(dir);
    // Banner wait, page wait ("2"), the count's second key ("c"), the wait after the
    // background change (Esc).
    PelmRun run = runPelm(dir, viewDocument(std::string("x2c") + escape));
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_EQ(run.frames.size(), 4u);

    const uint32_t expectedEntryZero[4] = {defaultPalette[3], defaultPalette[3], defaultPalette[3],
                                           defaultPalette[5]};
    for (size_t i = 0; i < run.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(run.frames[i].palette[0], expectedEntryZero[i]);
        for (int entry = 1; entry < 16; ++entry)
            EXPECT_EQ(run.frames[i].palette[entry], defaultPalette[entry]) << "entry " << entry;
    }
    // The background changes what value 0 looks like; no pixel changes with it.
    EXPECT_EQ(run.frames[3].pixels, run.frames[1].pixels);
    EXPECT_TRUE(hasPixel(run.frames[1], 1)) << "the page's text in colour 1";
}

TEST(PlatformFrames, FolderIsMadeWhenMissing) {
    ScratchDir dir, elsewhere;
    writeDocument(dir);
    std::string frames = elsewhere.path() + "/new";
    PelmOptions options = viewDocument(std::string("x") + escape);
    options.env["PELM_FRAMES"] = frames;
    options.frames = false;
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(elsewhere.names(), std::vector<std::string>{"new"});
    EXPECT_NO_THROW(readFrame(frames + "/000002.png"));
}

struct OutOfKeysCase {
    const char* name;
    std::string keys;
    bool fromStdin;
    size_t frames;
};

void PrintTo(const OutOfKeysCase& c, std::ostream* os) {
    *os << c.name;
}

class PlatformOutOfKeys : public testing::TestWithParam<OutOfKeysCase> {};

TEST_P(PlatformOutOfKeys, PendingFrameThenStatusThree) {
    const OutOfKeysCase& c = GetParam();
    ScratchDir dir;
    writeDocument(dir);
    PelmOptions options = viewDocument(c.keys);
    if (c.fromStdin)
        options.env["PELM_KEYS"] = "";  // removed: the same bytes arrive on standard input
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "pelm: out of keys\n");
    EXPECT_EQ(run.frames.size(), c.frames);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformOutOfKeys,
                         testing::Values(OutOfKeysCase{"NoKeysAtAll", "", false, 1},
                                         OutOfKeysCase{"KeysEndAtThePage", "x", false, 2},
                                         OutOfKeysCase{"StandardInputEnds", "x", true, 2}),
                         [](const testing::TestParamInfo<OutOfKeysCase>& info) {
                             return std::string(info.param.name);
                         });

struct StartFailure {
    const char* name;
    std::map<std::string, std::string> env;  // "@" stands for the scratch folder
    std::string errPrefix;                   // "@" likewise
    std::string errSuffix;
};

std::string atFolder(std::string text, const std::string& folder) {
    for (size_t at = text.find('@'); at != std::string::npos;
         at = text.find('@', at + folder.size()))
        text.replace(at, 1, folder);
    return text;
}

void PrintTo(const StartFailure& c, std::ostream* os) {
    *os << c.name;
}

class PlatformStartFails : public testing::TestWithParam<StartFailure> {};

TEST_P(PlatformStartFails, ClearMessageAndStatusOne) {
    const StartFailure& c = GetParam();
    ScratchDir dir;
    writeDocument(dir);
    PelmOptions options = viewDocument(std::string("x") + escape);
    options.frames = false;
    for (const auto& [name, value] : c.env) options.env[name] = atFolder(value, dir.path());
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1);
    std::string prefix = atFolder(c.errPrefix, dir.path());
    EXPECT_TRUE(startsWith(run.err, prefix)) << run.err;
    EXPECT_TRUE(
        run.err.size() >= prefix.size() + c.errSuffix.size() &&
        run.err.compare(run.err.size() - c.errSuffix.size(), std::string::npos, c.errSuffix) == 0)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

const std::string windowAdvice = "; set PELM_VIDEO=headless to run without one\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformStartFails,
    testing::Values(
        StartFailure{"FramesToARegularFile",
                     {{"PELM_FRAMES", "@/doc.txt"}},
                     "pelm: cannot write frames to @/doc.txt: ",
                     "\n"},
        StartFailure{"FramesInsideARegularFile",
                     {{"PELM_FRAMES", "@/doc.txt/frames"}},
                     "pelm: cannot write frames to @/doc.txt/frames: ",
                     "\n"},
        StartFailure{"KeyFileMissing",
                     {{"PELM_KEYS", "@/no-such-keys"}},
                     "pelm: cannot read keys from @/no-such-keys: ",
                     "\n"},
        StartFailure{"NoDisplayForTheWindow",
                     {{"PELM_VIDEO", "sdl"},
                      {"DISPLAY", ""},
                      {"WAYLAND_DISPLAY", ""},
                      {"SDL_VIDEODRIVER", "x11"}},
                     "pelm: cannot open a window: ",
                     windowAdvice},
        // Without SDL_VIDEODRIVER, SDL would pick a display that shows nothing and wait.
        StartFailure{"NoDisplayAtAll",
                     {{"PELM_VIDEO", "sdl"},
                      {"DISPLAY", ""},
                      {"WAYLAND_DISPLAY", ""},
                      {"SDL_VIDEODRIVER", ""}},
                     "pelm: cannot open a window: ",
                     windowAdvice},
        // SDL names the drivers it was offered: no stray comma after them.
        StartFailure{"UnreachableDesktop",
                     {{"PELM_VIDEO", "sdl"},
                      {"DISPLAY", ":999"},
                      {"WAYLAND_DISPLAY", ""},
                      {"SDL_VIDEODRIVER", ""},
                      {"LSAN_OPTIONS", "detect_leaks=0"}},  // SDL leaves D-Bus memory behind
                     "pelm: cannot open a window: x11 not available",
                     windowAdvice},
        StartFailure{"UnknownDisplay",
                     {{"PELM_VIDEO", "vga"}},
                     "pelm: cannot open a window: ",
                     windowAdvice}),
    [](const testing::TestParamInfo<StartFailure>& info) { return std::string(info.param.name); });

// SDL is loaded only when the window opens; a library that will not load is one more reason
// the window cannot open, whatever display there is.
TEST(PlatformStart, WindowLibraryThatWillNotLoad) {
    ScratchDir dir;
    writeDocument(dir);
    dir.write("libSDL2-2.0.so.0", "not a library");
    PelmOptions options = viewDocument(std::string("x") + escape);
    options.frames = false;
    options.env["PELM_VIDEO"] = "sdl";
    options.env["LD_LIBRARY_PATH"] = dir.path();
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(startsWith(run.err, "pelm: cannot open a window: " + dir.path() +
                                        "/libSDL2-2.0.so.0: "))
        << run.err;
    EXPECT_TRUE(run.err.size() > windowAdvice.size() &&
                run.err.compare(run.err.size() - windowAdvice.size(), std::string::npos,
                                windowAdvice) == 0)
        << run.err;
}

TEST(PlatformOutput, ClosedStandardOutputDoesNotKill) {
    ScratchDir dir;
    writeDocument(dir);
    // No config here, so pelm writes its warning into the closed pipe.
    PelmOptions options = viewDocument(std::string("x") + escape);
    options.closeStdout = true;
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.frames.size(), 2u);
}

struct PackageDataCase {
    const char* name;
    bool pelmHome;       // PELM_HOME at the built package data
    bool emptyPelmHome;  // PELM_HOME at an empty folder instead
    bool found;
};

void PrintTo(const PackageDataCase& c, std::ostream* os) {
    *os << c.name;
}

class PlatformPackageData : public testing::TestWithParam<PackageDataCase> {};

TEST_P(PlatformPackageData, FoundFromAnyFolder) {
    const PackageDataCase& c = GetParam();
    ScratchDir dir, empty;
    dir.write("doc.txt", "text\r\n");
    PelmOptions options = viewDocument(std::string("x") + escape);
    options.packageData = c.pelmHome;
    if (c.emptyPelmHome) options.env["PELM_HOME"] = empty.path();
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1);
    if (c.found) {
        ASSERT_EQ(run.frames.size(), 2u) << run.out << run.err;
        EXPECT_TRUE(hasPixel(run.frames[0], 4)) << "the banner in red";
        EXPECT_EQ(run.out.find("pelm.def is missing"), std::string::npos);
    } else {
        EXPECT_EQ(run.out, "pelm.def is missing, package not complete.\n");
        EXPECT_TRUE(run.frames.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformPackageData,
                         testing::Values(PackageDataCase{"ThroughPelmHome", true, false, true},
                                         PackageDataCase{"BesideTheBinary", false, false, true},
                                         PackageDataCase{"PelmHomeOverridesTheBinary", false, true,
                                                         false}),
                         [](const testing::TestParamInfo<PackageDataCase>& info) {
                             return std::string(info.param.name);
                         });

// An X server of our own and a client that types into pelm's window as a user would:
// XTest key presses and wheel notches, and the window manager's close request.
class FakeUser {
public:
    bool start();
    ~FakeUser();
    const std::string& display() const { return display_; }
    bool findWindow(const std::string& title);
    void pressKey(const char* keysym, const char* modifier = nullptr);
    void wheel(int button);
    void closeWindow();
    // The X server ends, as at a logout: every client's connection is lost.
    void stopServer();
    bool windowSize(int& width, int& height);
    // The window's pixels as 0xRRGGBB, row by row; empty when X would not give them.
    std::vector<uint32_t> windowPixels(int width, int height);

private:
    template <typename F>
    bool load(void* library, F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(library, name));
        return function != nullptr;
    }
    unsigned int keycode(const char* keysym) { return keysymToKeycode(x_, stringToKeysym(keysym)); }

    pid_t server_ = -1;
    std::string display_;
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    Display* x_ = nullptr;
    Window window_ = 0;

    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XFetchName) fetchName = nullptr;
    decltype(&XFree) xFree = nullptr;
    decltype(&XGetWindowAttributes) getAttributes = nullptr;
    decltype(&XStringToKeysym) stringToKeysym = nullptr;
    decltype(&XKeysymToKeycode) keysymToKeycode = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XSendEvent) sendEvent = nullptr;
    decltype(&XSetInputFocus) setInputFocus = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XGetImage) getImage = nullptr;
    int (*fakeKey)(Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*fakeButton)(Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
};

int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

bool FakeUser::start() {
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11_ || !xtst_) return false;
    bool loaded =
        load(x11_, openDisplay, "XOpenDisplay") && load(x11_, closeDisplay, "XCloseDisplay") &&
        load(x11_, setErrorHandler, "XSetErrorHandler") && load(x11_, queryTree, "XQueryTree") &&
        load(x11_, fetchName, "XFetchName") && load(x11_, xFree, "XFree") &&
        load(x11_, getAttributes, "XGetWindowAttributes") &&
        load(x11_, stringToKeysym, "XStringToKeysym") &&
        load(x11_, keysymToKeycode, "XKeysymToKeycode") && load(x11_, internAtom, "XInternAtom") &&
        load(x11_, sendEvent, "XSendEvent") && load(x11_, setInputFocus, "XSetInputFocus") &&
        load(x11_, sync, "XSync") && load(xtst_, fakeKey, "XTestFakeKeyEvent") &&
        load(xtst_, fakeButton, "XTestFakeButtonEvent") &&
        load(xtst_, fakeMotion, "XTestFakeMotionEvent");
    loaded = loaded && load(x11_, getImage, "XGetImage");
    if (!loaded) return false;

    int ready[2];
    if (pipe(ready) != 0) return false;
    server_ = fork();
    if (server_ == 0) {
        dup2(ready[1], 3);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char number[32] = {};
    ssize_t got = read(ready[0], number, sizeof number - 1);
    close(ready[0]);
    if (server_ < 0 || got <= 0) return false;
    display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    setErrorHandler(ignoreXError);
    x_ = openDisplay(display_.c_str());
    return x_ != nullptr;
}

void FakeUser::stopServer() {
    x_ = nullptr;  // its connection is lost too: never closed, never used again
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = -1;
}

FakeUser::~FakeUser() {
    if (x_) closeDisplay(x_);
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
}

bool FakeUser::findWindow(const std::string& title) {
    Window root = DefaultRootWindow(x_), parent, *children = nullptr;
    unsigned int count = 0;
    if (!queryTree(x_, root, &root, &parent, &children, &count)) return false;
    for (unsigned int i = 0; i < count && !window_; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (fetchName(x_, children[i], &name) && name && title == name &&
            getAttributes(x_, children[i], &attributes) && attributes.map_state == IsViewable)
            window_ = children[i];
        if (name) xFree(name);
    }
    if (children) xFree(children);
    if (window_) {
        setInputFocus(x_, window_, RevertToPointerRoot, CurrentTime);
        fakeMotion(x_, -1, 800, 600, 0);
        sync(x_, False);
    }
    return window_ != 0;
}

bool FakeUser::windowSize(int& width, int& height) {
    XWindowAttributes attributes;
    if (!getAttributes(x_, window_, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

std::vector<uint32_t> FakeUser::windowPixels(int width, int height) {
    std::vector<uint32_t> pixels;
    XImage* image = getImage(x_, window_, 0, 0, width, height, ~0UL, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return pixels;
}

void FakeUser::pressKey(const char* keysym, const char* modifier) {
    if (modifier) fakeKey(x_, keycode(modifier), True, 0);
    fakeKey(x_, keycode(keysym), True, 0);
    fakeKey(x_, keycode(keysym), False, 0);
    if (modifier) fakeKey(x_, keycode(modifier), False, 0);
    sync(x_, False);
}

void FakeUser::wheel(int button) {
    fakeButton(x_, button, True, 0);
    fakeButton(x_, button, False, 0);
    sync(x_, False);
}

void FakeUser::closeWindow() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = internAtom(x_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(internAtom(x_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    sendEvent(x_, window_, False, NoEventMask, &event);
    sync(x_, False);
}

long long fileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (long long)info.st_size : -1;
}

// Up to 20 s for pelm's window to appear under the title given.
bool awaitWindow(FakeUser& user, const char* title) {
    for (int i = 0; i < 400; ++i) {
        if (user.findWindow(title)) return true;
        usleep(50000);
    }
    return false;
}

// Xvfb and the XTest library started for the user, or why the window cannot be tried.
std::string startDesktop(FakeUser& user) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return "Xvfb is not installed";
    return user.start() ? "" : "no X server or XTest client library";
}

// pelm run with `options` in the user's desktop; `act` is what the user does once the window
// named for doc.txt is there. Gives whether it appeared, once pelm has ended.
bool runInWindow(FakeUser& user, const ScratchDir& dir, const PelmOptions& options, PelmRun& run,
                 const std::function<void()>& act) {
    std::thread pelm([&] { run = runPelm(dir, options); });
    bool found = awaitWindow(user, "pelm - doc.txt");
    if (found) act();
    pelm.join();
    return found;
}

// pelm in the fake user's X window, at the PELM_SCALE given.
std::map<std::string, std::string> windowEnvironment(const FakeUser& user,
                                                     const std::string& scale) {
    return {{"PELM_VIDEO", "sdl"},
            {"SDL_VIDEODRIVER", "x11"},
            {"DISPLAY", user.display()},
            {"WAYLAND_DISPLAY", ""},
            {"PELM_BEEP", "off"},
            {"PELM_SCALE", scale},
            // SDL 2.26 leaves D-Bus and X library memory behind at its end; pelm's own leaks
            // are checked by the headless runs.
            {"LSAN_OPTIONS", "detect_leaks=0"}};
}

// The window as a user meets it: it opens at the largest whole scale that fits, named for the
// file; keys, keypad digits and the wheel reach getch, Ctrl+F5 and Alt+Enter do not (one
// frame per getch shows it), Ctrl+F5 leaves a picture, and closing the window ends pelm.
TEST(PlatformWindow, KeysWheelWindowKeysAndClosing) {
    FakeUser user;
    if (std::string why = startDesktop(user); !why.empty()) GTEST_SKIP() << why;
    ScratchDir dir;
    writeDocument(dir);
    PelmOptions options = viewDocument("");
    options.env = windowEnvironment(user, "");
    PelmRun run;
    int width = 0, height = 0;
    bool found = runInWindow(user, dir, options, run, [&] {
        EXPECT_TRUE(user.windowSize(width, height));
        user.pressKey("x");                // the banner's key
        user.pressKey("c");                // background 3 -> 4
        user.pressKey("F5", "Control_L");  // a picture, no key
        user.pressKey("Return", "Alt_L");  // full screen, no key
        user.pressKey("KP_2");             // a count, NumLock or not
        user.pressKey("c");                // background 4 -> 6
        user.wheel(5);                     // Enter: forward, at the end already
        user.closeWindow();
    });
    ASSERT_TRUE(found) << "no window named \"pelm - doc.txt\" appeared";
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 960);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    // Banner, page, after "c", after "2", after its "c", after the wheel's Enter.
    ASSERT_EQ(run.frames.size(), 6u);
    const int background[6] = {-1, 3, 4, 4, 6, 6};
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(run.frames[i].palette[0], defaultPalette[background[i]]) << "frame " << i + 1;
    ASSERT_TRUE(dir.exists("pelm-0001.png"));
    Frame picture = readFrame(dir.path() + "/pelm-0001.png");
    EXPECT_EQ(picture.palette[0], defaultPalette[4]);
    EXPECT_EQ(picture.pixels, run.frames[2].pixels);
}

// A logout or a broken ssh -X takes the desktop away: Xlib ends pelm, which keeps its page
// first, as at any other end.
TEST(PlatformWindow, TheDesktopGoingAwayKeepsThePage) {
    FakeUser user;
    if (std::string why = startDesktop(user); !why.empty()) GTEST_SKIP() << why;
    ScratchDir dir;
    writeDocument(dir);
    std::string text;
    for (int line = 0; line < 100; ++line) text += "line " + std::to_string(line) + "\r\n";
    dir.write("doc.txt", text);
    PelmOptions options = viewDocument("");
    options.env = windowEnvironment(user, "");
    options.env["XDG_STATE_HOME"] = dir.path() + "/state";
    PelmRun run;
    bool found = runInWindow(user, dir, options, run, [&] {
        user.pressKey("x");       // the banner's key
        user.pressKey("Return");  // page 2
        usleep(300000);           // shown, and waiting again
        user.stopServer();
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(run.status, 1);
    std::ifstream kept(dir.path() + "/state/pelm/positions");
    std::string header, line;
    std::getline(kept, header);
    std::getline(kept, line);
    // The offset of page 2: page 1 holds 28 lines at the default settings.
    EXPECT_EQ(line.substr(0, line.find(' ')), std::to_string(text.find("line 28")));
}

// The banner's beep through SDL's file "sound card", which writes what a device would play:
// the tone, then nothing more while pelm waits, for a device left running streams silence.
TEST(PlatformWindow, TheBellPlaysItsToneAndThenNothing) {
    FakeUser user;
    if (std::string why = startDesktop(user); !why.empty()) GTEST_SKIP() << why;
    ScratchDir dir;
    writeDocument(dir);
    const std::string sound = dir.path() + "/sound.raw";
    PelmOptions options = viewDocument("");
    options.env = windowEnvironment(user, "");
    options.env["PELM_BEEP"] = "";
    options.env["SDL_AUDIODRIVER"] = "disk";
    options.env["SDL_DISKAUDIOFILE"] = sound;
    PelmRun run;
    long long played = -1, later = -1;
    bool found = runInWindow(user, dir, options, run, [&] {
        usleep(1000000);  // the beep played out
        played = fileSize(sound);
        usleep(1000000);
        later = fileSize(sound);
        user.closeWindow();
    });
    ASSERT_TRUE(found);
    EXPECT_GE(played, 4410) << "a tenth of a second of 16-bit sound at 22,050 a second";
    EXPECT_EQ(later, played);
}

struct WindowScaleCase {
    const char* name;
    const char* setting;  // PELM_SCALE
    int width, height;    // the window on the 1600 x 1200 desktop
    const char* err;
};

void PrintTo(const WindowScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class PlatformWindowScale : public testing::TestWithParam<WindowScaleCase> {};

// PELM_SCALE as asked when it fits; capped to what fits, or the default, with a warning.
// The window shows the frame exactly, each pixel a whole block.
TEST_P(PlatformWindowScale, AskedFittedOrWarned) {
    const WindowScaleCase& c = GetParam();
    FakeUser user;
    if (std::string why = startDesktop(user); !why.empty()) GTEST_SKIP() << why;
    ScratchDir dir;
    writeDocument(dir);
    PelmOptions options = viewDocument("");
    options.env = windowEnvironment(user, c.setting);
    PelmRun run;
    int width = 0, height = 0;
    std::vector<uint32_t> shown;
    bool found = runInWindow(user, dir, options, run, [&] {
        user.windowSize(width, height);
        usleep(300000);  // the banner drawn and pelm waiting for its key
        shown = user.windowPixels(width, height);
        user.closeWindow();
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // pelm's own lines only: an X error report of SDL's at the close is not pelm's to judge.
    std::string own;
    for (size_t at = 0; at < run.err.size();) {
        size_t end = std::min(run.err.find('\n', at), run.err.size() - 1) + 1;
        if (startsWith(run.err.substr(at), "pelm:")) own += run.err.substr(at, end - at);
        at = end;
    }
    EXPECT_EQ(own, c.err) << run.err;
    ASSERT_FALSE(run.frames.empty());
    ASSERT_EQ(shown.size(), size_t(width) * height);
    const Frame& banner = run.frames.front();
    int scale = width / 640, wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            wrong +=
                shown[size_t(y) * width + x] != banner.palette[banner.at(x / scale, y / scale)];
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformWindowScale,
    testing::Values(
        WindowScaleCase{"One", "1", 640, 480, ""},
        WindowScaleCase{"TooLarge", "1000", 1280, 960,
                        "pelm: PELM_SCALE=1000 does not fit the desktop; the scale is 2\n"},
        WindowScaleCase{"FarTooLarge", "99999999999999", 1280, 960,
                        "pelm: PELM_SCALE=99999999999999 does not fit the desktop; the scale is "
                        "2\n"},
        WindowScaleCase{"Negative", "-1", 1280, 960,
                        "pelm: PELM_SCALE=-1 is not a whole number from 1 up; the largest scale "
                        "that fits is used\n"},
        WindowScaleCase{"NotANumber", "2x", 1280, 960,
                        "pelm: PELM_SCALE=2x is not a whole number from 1 up; the largest scale "
                        "that fits is used\n"}),
    [](const testing::TestParamInfo<WindowScaleCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
