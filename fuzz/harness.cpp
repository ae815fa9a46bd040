// The fuzz targets' common ground: one scratch folder for the whole process, rebuilt before
// every run, and pelm's end turned into a return by an exit handler that throws.
#include "harness.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/startup.h"
#include "core/state.h"
#include "platform/testhooks.h"

namespace {

struct ProgramEnd {
    int status;
};

void endByThrow(int status) {
    throw ProgramEnd{status};
}

struct Scratch {
    std::string root;    // removed at exit
    std::string folder;  // the current folder of every run
    std::string home;    // PELM_HOME: empty, so package files come from the folder or not at all
};

void removeTree(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        chmod(path.c_str(), 0700);
        if (DIR* dir = opendir(path.c_str())) {
            std::vector<std::string> names;
            while (dirent* entry = readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.push_back(entry->d_name);
            closedir(dir);
            for (const std::string& name : names) removeTree(path + "/" + name);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

Scratch& scratch() {
    static Scratch made = [] {
        Scratch s;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelm-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("pelm fuzz: mkdtemp");
            std::abort();
        }
        s.root = pattern;
        s.folder = s.root + "/folder";
        s.home = s.root + "/home";
        mkdir(s.folder.c_str(), 0700);
        mkdir(s.home.c_str(), 0700);
        mkdir((s.folder + "/sub").c_str(), 0700);
        setenv("PELM_HOME", s.home.c_str(), 1);
        unsetenv("PELM_KEYS");
        unsetenv("PELM_FRAMES");
        setenv("PELM_VIDEO", "headless", 1);
        setenv("PELM_RESUME", "off", 1);  // each run alone, whatever the runs before it left
        setExitHandler(endByThrow);
        std::atexit([] { removeTree(scratch().root); });
        return s;
    }();
    return made;
}

const char* const encodings[8] = {nullptr,   "gb2312", "utf-8",   "gbk",
                                  "gb18030", "auto",   "latin-1", nullptr};
const char* const documentNames[4] = {"doc.txt", "zz.txt",
                                      "a-document-name-well-over-28-characters.txt", "%s%n%x.txt"};

std::string caseTwinOf(const std::string& name) {
    std::string twin = name;
    for (char& c : twin)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return twin == name ? "X" + name : twin;
}

// Names for the chooser to list, choose and delete: short and long, empty, an 0xFF stop,
// a folder and a dot-name it must skip.
void writeNeighbours(const ViewerInput& input, const std::string& documentName) {
    writeFile("a.txt", "\xb0\xa1\xb0\xa2 abc\r\n\xd6\xd0\xce\xc4\n\t\xf7\xfe");
    writeFile("B.TXT", "B");
    writeFile("empty", "");
    writeFile("stop", "\xff\xb0\xa1");
    writeFile("name-longer-than-eighteen-bytes.txt", "\xb0\xa1");
    writeFile(".hidden", "hidden");
    if (input.flags & caseTwin) writeFile(caseTwinOf(documentName), "twin");
    if (input.flags & manyFiles)
        for (int i = 0; i < 105; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%03d", i);
            writeFile(name, std::string_view(name, 4));
        }
}

void runMain(void* context) {
    auto* args = static_cast<std::vector<std::string>*>(context);
    std::vector<char*> argv;
    for (std::string& arg : *args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pelmMain(static_cast<int>(args->size()), argv.data());
}

}  // namespace

const std::string& scratchFolder() {
    return scratch().folder;
}

const char* bundledFont() {
    return PELM_FUZZ_ZIKU;
}

void writeFile(const std::string& name, std::string_view bytes) {
    std::string path = scratch().folder + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
}

void clearScratchFolder() {
    const std::string& folder = scratch().folder;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
    closedir(dir);
    for (const std::string& name : names)
        if (name != "." && name != ".." && name != "sub") removeTree(folder + "/" + name);
    mkdir((folder + "/sub").c_str(), 0700);
    symlink(PELM_FUZZ_ZIKU, (folder + "/ziku").c_str());
    symlink(PELM_FUZZ_ZIKU_GB18030, (folder + "/ziku-gb18030").c_str());
}

std::vector<std::string_view> splitParts(std::string_view input, size_t maxParts) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < maxParts) {
        size_t at = input.find(partSeparator);
        if (at == std::string_view::npos) break;
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + partSeparator.size());
    }
    parts.push_back(input);
    parts.resize(maxParts);
    return parts;
}

ViewerInput splitViewerInput(const uint8_t* data, size_t size, bool withFont) {
    ViewerInput input;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    if (!rest.empty()) {
        input.flags = static_cast<uint8_t>(rest[0]);
        rest.remove_prefix(1);
    }
    if (!rest.empty()) {
        input.choices = static_cast<uint8_t>(rest[0]);
        rest.remove_prefix(1);
    }
    std::vector<std::string_view> parts = splitParts(rest, withFont ? 5 : 4);
    input.document = parts[0];
    input.banner = parts[1];
    input.config = parts[2];
    // Every key may redraw a page; a few hundred reach every command and keep runs short.
    input.keys = parts[3].substr(0, 400);
    if (withFont) {
        input.font = parts[4];
        input.hasFont = true;
    }
    return input;
}

int runInFolder(void (*body)(void*), void* context) {
    int back = open(".", O_RDONLY | O_DIRECTORY);
    if (chdir(scratch().folder.c_str()) != 0) {
        std::perror("pelm fuzz: chdir");
        std::abort();
    }
    int status = -1;
    resetViewerState();
    forceHeadless(true);
    try {
        body(context);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    // Everything a run leaves open is closed here, so whatever still lingers is a leak.
    resetViewerState();
    if (back >= 0) {
        if (fchdir(back) != 0) std::perror("pelm fuzz: fchdir");
        close(back);
    }
    return status;
}

int runViewerInput(const ViewerInput& input) {
    scratch();
    clearScratchFolder();
    std::string documentName = documentNames[(input.choices >> 3) & 3];
    if (input.flags & missingDocument)
        unlink((scratch().folder + "/" + documentName).c_str());
    else
        writeFile(documentName, input.document);
    if (!(input.flags & withoutBanner)) writeFile("pelm.def", input.banner);
    if (input.flags & withConfig)
        writeFile(input.flags & configArgument ? "my.cfg" : "config", input.config);
    if (input.hasFont) {
        unlink((scratch().folder + "/ziku").c_str());
        writeFile("ziku", input.font);
    }
    writeNeighbours(input, documentName);

    if (const char* encoding = encodings[input.choices & 7])
        setenv("PELM_ENCODING", encoding, 1);
    else
        unsetenv("PELM_ENCODING");

    std::vector<std::string> args = {"pelm"};
    if (!(input.flags & noArguments)) {
        args.push_back(documentName);
        if (input.flags & configMissingArg)
            args.push_back("no-such.cfg");
        else if (input.flags & configArgument)
            args.push_back("my.cfg");
    }
    // Keys are set after the reset that runInFolder does first.
    struct Context {
        std::vector<std::string>* args;
        std::string keys;
    } context{&args, std::string(input.keys)};
    return runInFolder(
        [](void* c) {
            auto* ctx = static_cast<Context*>(c);
            useHeadlessKeys(ctx->keys);
            runMain(ctx->args);
        },
        &context);
}
