// Runs the built pelm as a child process headless and reads back what it produced:
// standard output and error, the exit status and the PELM_FRAMES pictures.
#include "support/run_pelm.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csetjmp>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <iconv.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Puts the key file in a private scratch folder, forks pelm with its streams and environment
// arranged, drains its output, reaps it and then decodes its pictures. runPelm drives these steps,
// and Child carries the process id and pipe ends from startChild to collectOutput, which closes
// the ends. Pictures are read only after the process is reaped and before the private folder's
// destructor removes them. Failures in the parent throw std::runtime_error, while setup failures
// in the forked child become exit codes.
extern char** environ;

namespace {

constexpr int runTimeoutSeconds = 60;

// The child's environment: ours without any PELM_ setting, then the run's own.
// An empty value removes the variable.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& settings) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        std::string item = *entry;
        std::string name = item.substr(0, item.find('='));
        // rfind at position 0 is a prefix test. Inherited names that settings also holds are
        // dropped here, so the child gets no duplicates and an empty value leaves the name out
        // altogether.
        if (name.rfind("PELM_", 0) != 0 && !settings.count(name)) env.push_back(item);
    }
    for (const auto& [name, value] : settings)
        if (!value.empty()) env.push_back(name + "=" + value);
    return env;
}

// The parent's side of a run; -1 marks a pipe end that is closed or not wanted.
struct Child {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

// pelm's own command line, or a shell that runs the prefix and then execs pelm with the
// arguments passed through "$@", so no argument needs quoting.
std::vector<std::string> commandLine(const PelmOptions& options) {
    std::vector<std::string> line;
    if (!options.shellPrefix.empty())
        line = {"/bin/sh", "-c", options.shellPrefix + " && exec \"$0\" \"$@\""};
    // After a -c script the next word becomes $0, so the binary lands there and the arguments
    // become "$@". Since exec keeps the process id, the kill and waitpid in collectOutput reach
    // pelm itself.
    line.push_back(PELM_BINARY);
    line.insert(line.end(), options.args.begin(), options.args.end());
    return line;
}

// The caller must close the returned pipe ends and reap the process. The argv and envp arrays are
// built before fork, so the child allocates nothing before exec, when a heap lock copied from
// another thread could block it.
Child startChild(const std::string& dir, const PelmOptions& options,
                 const std::vector<std::string>& env, const std::string& keyFile) {
    std::vector<std::string> argCopies = commandLine(options);
    std::vector<char*> argv;
    for (std::string& arg : argCopies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    rlimit addressSpace{options.addressSpaceLimit, options.addressSpaceLimit};
    std::vector<std::string> envCopies = env;
    std::vector<char*> envp;
    for (std::string& item : envCopies) envp.push_back(item.data());
    envp.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    if (options.closeStdout) {
        // Closed before the fork, so neither process holds a read end and pelm's writes meet
        // SIGPIPE or EPIPE; run.out stays empty.
        close(outPipe[0]);
        outPipe[0] = -1;
    }

    Child child;
    child.pid = fork();
    if (child.pid < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    // Setup failures end with 126 and a failed exec with 127, both visible in run.status. _exit
    // avoids flushing stdio buffers copied from the parent.
    if (child.pid == 0) {
        int keys = open(keyFile.c_str(), O_RDONLY);
        if (keys < 0 || dup2(keys, 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0)
            _exit(126);
        if (chdir(dir.c_str()) != 0) _exit(126);
        // The limit survives exec, so it also binds the shell and the prefix commands.
        if (options.addressSpaceLimit && setrlimit(RLIMIT_AS, &addressSpace) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held a write end, read would not report end of file after the child exits.
    close(outPipe[1]);
    close(errPipe[1]);
    child.out = outPipe[0];
    child.err = errPipe[0];
    return child;
}

// Reads both pipes to their end without letting either fill up; kills a child that hangs.
void collectOutput(Child& child, PelmRun& run) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(runTimeoutSeconds);
    char buffer[65536];
    while (child.out >= 0 || child.err >= 0) {
        // poll ignores negative descriptors, so a finished pipe needs no case of its own.
        pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // The deadline covers the whole collection, not the gap between outputs. After the kill,
        // waitpid reports a signal death and the status becomes -1.
        if (left <= 0) {
            kill(child.pid, SIGKILL);
            break;
        }
        int ready = poll(fds, 2, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? child.out : child.err;
            if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fd);
                fd = -1;
            }
        }
    }
    if (child.out >= 0) close(child.out);
    if (child.err >= 0) close(child.err);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PngSource {
    const std::string* bytes;
    size_t pos;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error does not return; it jumps back to the setjmp in decodeIndexedPng.
    if (source->pos + count > source->bytes->size()) png_error(png, "truncated file");
    std::memcpy(out, source->bytes->data() + source->pos, count);
    source->pos += count;
}

// Decodes into `frame`; a message on failure, empty on success. Kept free of C++ objects
// with destructors between setjmp and the reads, as libpng's longjmp requires.
std::string decodeIndexedPng(const std::string& bytes, Frame& frame) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "out of memory";
    }
    PngSource source{&bytes, 0};
    const char* problem = nullptr;
    std::vector<png_bytep> rows(480);
    frame.pixels.assign(640 * 480, 0);
    // libpng writes straight into frame.pixels; row 2, for example, starts at index 1280.
    for (int y = 0; y < 480; ++y) rows[y] = frame.pixels.data() + y * 640;
    // Returns 0 at first and non-zero when a libpng error jumps back, so this one branch cleans up
    // after failures in the calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "not a readable PNG";
    }
    png_set_read_fn(png, &source, readFromMemory);
    png_read_info(png, info);
    png_colorp palette = nullptr;
    int paletteSize = 0;
    // The row buffers fit only 640 x 480 at one byte per dot, so these checks must come before
    // png_read_image.
    if (png_get_image_width(png, info) != 640 || png_get_image_height(png, info) != 480)
        problem = "not 640 x 480";
    else if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
             png_get_bit_depth(png, info) != 8)
        problem = "not an 8-bit indexed PNG";
    else if (!png_get_PLTE(png, info, &palette, &paletteSize) || paletteSize < 16)
        problem = "palette with fewer than 16 entries";
    if (!problem) {
        // Red 0xAA, green 0x55 and blue 0 pack to 0xAA5500. The palette memory belongs to info, so
        // it is copied before info is destroyed.
        for (int i = 0; i < 16; ++i)
            frame.palette[i] = (uint32_t(palette[i].red) << 16) |
                               (uint32_t(palette[i].green) << 8) | palette[i].blue;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return problem ? problem : "";
}

}  // namespace

PelmRun runPelm(const ScratchDir& dir, const PelmOptions& options) {
    // Keys and frames live outside `dir` so that the chooser never lists them.
    ScratchDir private_;
    std::string keyFile = private_.path() + "/keys";
    std::string framesDir = private_.path() + "/frames";
    private_.write("keys", options.keys);

    std::map<std::string, std::string> settings;
    settings["PELM_VIDEO"] = "headless";
    settings["PELM_KEYS"] = keyFile;
    if (options.frames) {
        mkdir(framesDir.c_str(), 0700);
        settings["PELM_FRAMES"] = framesDir;
    }
    if (options.packageData) settings["PELM_HOME"] = PELM_SHARE_DIR;
    // Reading positions stay with the run, never in the caller's home.
    settings["XDG_STATE_HOME"] = private_.path() + "/state";
    // Applied last so that a test can override the defaults above or, with an empty value, have
    // childEnvironment leave them out.
    for (const auto& [name, value] : options.env) settings[name] = value;

    PelmRun run;
    Child child = startChild(dir.path(), options, childEnvironment(settings), keyFile);
    collectOutput(child, run);
    if (options.frames)
        for (const std::string& name : sortedNames(framesDir))
            run.frames.push_back(readFrame(framesDir + "/" + name));
    return run;
}

Frame readFrame(const std::string& path) {
    Frame frame{};
    std::string problem = decodeIndexedPng(readWhole(path), frame);
    if (!problem.empty()) throw std::runtime_error(path + ": " + problem);
    return frame;
}

std::string gb(const std::string& utf8) {
    iconv_t converter = iconv_open("GB2312", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv cannot convert UTF-8 to GB2312");
    std::string in = utf8;
    // A GB2312 character takes at most two bytes, so twice the input length leaves room to spare.
    std::string out(in.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1))
        throw std::runtime_error("no GB2312 code for part of: " + utf8);
    // outLeft counts the unused bytes: one three-byte character gets a 22-byte buffer, leaves 20
    // unused and keeps 2.
    out.resize(out.size() - outLeft);
    return out;
}
