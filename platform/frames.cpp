// The screen as an 8-bit indexed PNG whose indices are the colour values: PELM_FRAMES at
// every key wait, and the window's Ctrl+F5 screenshots.
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/display.h"
#include "platform/frames.h"
#include "platform/window.h"

namespace {

struct FrameState {
    std::string dir;  // PELM_FRAMES, empty when frames are off
    long count = 0;   // frames written so far
};

FrameState frames;

struct PngError {
    char message[200];
};

void recordPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message);
    png_longjmp(png, 1);
}

void ignorePngWarning(png_structp, png_const_charp) {}

void appendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

void flushNothing(png_structp) {}

// Writes the screen, each pixel `scale` times across and down, to `file` or else to
// `memory`; false with the reason in `error` when libpng gave up.
bool encodeScreen(FILE* file, std::string* memory, int scale, PngError& error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, recordPngError, ignorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(error.message, sizeof error.message, "out of memory");
        return false;
    }
    uint32_t rgb[16];
    shownPalette(rgb);
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = {png_byte(rgb[i] >> 16), png_byte(rgb[i] >> 8), png_byte(rgb[i])};
    const uint8_t* pixels = screenPixels();
    std::vector<png_byte> wideRow(scale > 1 ? size_t(screenWidth) * scale : 0);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (file)
        png_init_io(png, file);
    else
        png_set_write_fn(png, memory, appendToString, flushNothing);
    // Frames come at every key wait; speed matters more than size, except on the way to a
    // terminal, perhaps at the far end of a slow line.
    png_set_compression_level(png, memory ? 6 : 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, screenWidth * scale, screenHeight * scale, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (int y = 0; y < screenHeight; ++y) {
        const uint8_t* row = pixels + y * screenWidth;
        if (scale > 1) {
            for (int x = 0; x < screenWidth; ++x)
                std::memset(&wideRow[size_t(x) * scale], row[x], size_t(scale));
            row = wideRow.data();
        }
        for (int copy = 0; copy < scale; ++copy) png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes and closes `file`; an empty string, or why it failed.
std::string writeScreenTo(FILE* file) {
    PngError error{};
    bool encoded = encodeScreen(file, nullptr, 1, error);
    int savedErrno = errno;
    bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    savedErrno = flushed ? savedErrno : errno;
    bool closed = std::fclose(file) == 0;
    if (!closed && flushed) savedErrno = errno;
    if (encoded && flushed && closed) return "";
    if (!flushed || !closed) return std::strerror(savedErrno);
    return error.message;
}

// A folder we can make files in, made when it is not there yet; empty, or why not.
std::string checkFolder(const std::string& dir) {
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return std::strerror(errno);
    struct stat info;
    if (stat(dir.c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return std::strerror(ENOTDIR);
    // A real file, not access(): permissions are not the only thing that stops writing.
    std::string probe = dir + "/.pelm-probe-" + std::to_string(getpid());
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    unlink(probe.c_str());
    return "";
}

}  // namespace

void startFrames() {
    const char* dir = std::getenv("PELM_FRAMES");
    if (!dir || !*dir) return;
    std::string problem = checkFolder(dir);
    if (!problem.empty()) {
        std::fprintf(stderr, "pelm: cannot write frames to %s: %s\n", dir, problem.c_str());
        exitProgram(1);
    }
    frames.dir = dir;
}

void stopFrames() {
    frames.dir.clear();
}

// A new file of its own, then renamed over the frame's name: whatever already stands there,
// a link too, is replaced and never written through. The mode is what fopen would give.
static std::string writeFrameFile(const std::string& path) {
    std::string temporary = frames.dir + "/.pelm-frame-XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* file = fdopen(fd, "wb");
    std::string problem = file ? writeScreenTo(file) : std::strerror(errno);
    if (!file) close(fd);
    if (problem.empty() && rename(temporary.c_str(), path.c_str()) != 0)
        problem = std::strerror(errno);
    if (!problem.empty()) unlink(temporary.c_str());
    return problem;
}

void resetFrameCount() {
    frames.count = 0;
}

void writeFrame() {
    if (frames.dir.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "/%06ld.png", ++frames.count);
    std::string path = frames.dir + name;
    std::string problem = writeFrameFile(path);
    if (!problem.empty()) {
        std::fprintf(stderr, "pelm: cannot write frame %s: %s\n", path.c_str(), problem.c_str());
        stopFrames();
        exitProgram(1);
    }
}

void saveScreenshot() {
    for (int number = 1; number <= 9999; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "pelm-%04d.png", number);
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        std::string problem = file ? writeScreenTo(file) : std::strerror(errno);
        if (fd >= 0 && !file) close(fd);
        if (!problem.empty()) {
            std::fprintf(stderr, "pelm: cannot save the screen to %s: %s\n", name, problem.c_str());
            if (fd >= 0) unlink(name);
        }
        return;
    }
    std::fprintf(stderr,
                 "pelm: cannot save the screen: pelm-0001.png to pelm-9999.png all exist\n");
}

bool encodeScreenPng(int scale, std::string& png) {
    PngError error{};
    png.clear();
    return encodeScreen(nullptr, &png, scale, error);
}
