// The fuzz targets' common ground: one scratch folder for the whole process, brought up to
// date before every run, and pelm's end turned into a return by an exit handler that throws.
#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

struct PresentFile {
    char name[64];
    uint64_t nameDigest;  // compared first: with many files a run compares thousands of names
    uint64_t digest;
};
constexpr int maxPresent = 160;

struct Scratch {
    std::string root;    // removed at exit
    std::string folder;  // the current folder of every run
    std::string home;    // PELM_HOME: empty, so package files come from the folder or not at all
    // The files the last run found, by name and a digest of their bytes; only the chooser
    // deletes, so without it they are still there as written and need not be written again.
    // Off the heap: a run that changes how many files there are must still free all it
    // allocates, or libFuzzer takes it for a leak and runs it once more to check.
    PresentFile present[maxPresent];
    int presentCount = 0;
    bool chooserMayHaveRun = true;  // files may have gone since `present` was written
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

// libFuzzer ends with _exit, so no exit handler removes a run's folder; the next run removes
// those whose process is gone.
void removeAbandonedScratch(const std::string& base) {
    DIR* dir = opendir(base.c_str());
    if (!dir) return;
    std::vector<std::string> gone;
    while (dirent* entry = readdir(dir)) {
        int pid = 0;
        if (std::sscanf(entry->d_name, "pelm-fuzz-%d-", &pid) == 1 && pid > 0 &&
            kill(pid, 0) != 0 && errno == ESRCH)
            gone.push_back(base + "/" + entry->d_name);
    }
    closedir(dir);
    for (const std::string& path : gone) removeTree(path);
}

Scratch& scratch() {
    static Scratch made = [] {
        Scratch s;
        // Memory rather than disk where there is a choice: every run writes and lists files.
        const char* tmp = std::getenv("TMPDIR");
        struct stat shm;
        bool useShm = !(tmp && *tmp) && stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) &&
                      access("/dev/shm", W_OK) == 0;
        std::string base = tmp && *tmp ? tmp : useShm ? "/dev/shm" : "/tmp";
        removeAbandonedScratch(base);
        std::string pattern = base + "/pelm-fuzz-" + std::to_string(getpid()) + "-XXXXXX";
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
        symlink(PELM_FUZZ_ZIKU_GB18030, (s.folder + "/ziku-gb18030").c_str());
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

using FolderFiles = std::map<std::string, std::string>;

// Names for the chooser to list, choose and delete: short and long, empty, an 0xFF stop,
// Chinese names in UTF-8 and in GB18030 and one in neither (for the title), a folder and a
// dot-name it must skip.
void addNeighbours(FolderFiles& wanted, const ViewerInput& input, const std::string& documentName) {
    wanted["a.txt"] = "\xb0\xa1\xb0\xa2 abc\r\n\xd6\xd0\xce\xc4\n\t\xf7\xfe";
    wanted["B.TXT"] = "B";
    wanted["empty"] = "";
    wanted["stop"] = "\xff\xb0\xa1";
    wanted["name-longer-than-eighteen-bytes.txt"] = "\xb0\xa1";
    wanted[".hidden"] = "hidden";
    wanted["\xe4\xb8\x89\xe4\xbd\x93.txt"] = "utf-8 name";
    wanted["\xc8\xfd\xcc\xe5.txt"] = "gb18030 name";
    wanted["\xff\x80.txt"] = "undecodable name";
    if (input.flags & caseTwin) wanted.emplace(caseTwinOf(documentName), "twin");
    if (input.flags & manyFiles)
        for (int i = 0; i < 105; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%03d", i);
            wanted.emplace(name, std::string(name, 4));
        }
}

// FNV-1a with the length: two different contents that meet are rare enough to ignore here.
uint64_t digestOf(std::string_view bytes) {
    uint64_t digest = 14695981039346656037ull ^ bytes.size();
    for (unsigned char c : bytes) digest = (digest ^ c) * 1099511628211ull;
    return digest;
}

int findPresent(std::string_view name) {
    const Scratch& s = scratch();
    uint64_t nameDigest = digestOf(name);
    for (int i = 0; i < s.presentCount; ++i)
        if (s.present[i].nameDigest == nameDigest && name == s.present[i].name) return i;
    return -1;
}

// What the chooser may have deleted is written again; the font links too.
void forgetDeletedFiles() {
    Scratch& s = scratch();
    bool still[maxPresent] = {};
    bool linkThere = false, gbLinkThere = false;
    if (DIR* dir = opendir(s.folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            int was = findPresent(entry->d_name);
            if (was >= 0) still[was] = true;
            if (std::strcmp(entry->d_name, "ziku") == 0) linkThere = true;
            if (std::strcmp(entry->d_name, "ziku-gb18030") == 0) gbLinkThere = true;
        }
        closedir(dir);
    }
    int kept = 0;
    for (int i = 0; i < s.presentCount; ++i)
        if (still[i]) s.present[kept++] = s.present[i];
    s.presentCount = kept;
    if (!linkThere && findPresent("ziku") < 0) symlink(PELM_FUZZ_ZIKU, (s.folder + "/ziku").c_str());
    if (!gbLinkThere) symlink(PELM_FUZZ_ZIKU_GB18030, (s.folder + "/ziku-gb18030").c_str());
}

// Makes the scratch folder hold exactly `wanted` (beside `sub` and the `ziku` link), writing
// only what the last run did not leave in place: creating files is most of a run's cost.
void syncScratchFolder(const FolderFiles& wanted, bool replacesFont) {
    Scratch& s = scratch();
    if (wanted.size() > size_t(maxPresent)) std::abort();
    if (s.chooserMayHaveRun) forgetDeletedFiles();
    if (replacesFont != (findPresent("ziku") >= 0)) {
        unlink((s.folder + "/ziku").c_str());
        if (!replacesFont) symlink(PELM_FUZZ_ZIKU, (s.folder + "/ziku").c_str());
        if (int was = findPresent("ziku"); was >= 0) s.present[was] = s.present[--s.presentCount];
    }
    for (int i = 0; i < s.presentCount; ++i)
        if (!wanted.count(s.present[i].name)) unlink((s.folder + "/" + s.present[i].name).c_str());
    int count = 0;
    PresentFile now[maxPresent];
    for (const auto& [name, bytes] : wanted) {
        if (name.size() >= sizeof now[0].name) std::abort();
        uint64_t digest = digestOf(bytes);
        int was = findPresent(name);
        if (was < 0 || s.present[was].digest != digest) writeFile(name, bytes);
        std::memcpy(now[count].name, name.c_str(), name.size() + 1);
        now[count].nameDigest = digestOf(name);
        now[count++].digest = digest;
    }
    std::copy(now, now + count, s.present);
    s.presentCount = count;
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
    // Every key may redraw a page, so keys are what a run costs. 64 reach the chooser, a
    // deletion and a reload, or a long paging run; many short runs find more than few long ones.
    input.keys = parts[3].substr(0, 32);
    if (withFont) {
        input.font = parts[4];
        input.hasFont = true;
    }
    return input;
}

int runInProcess(void (*body)(void*), void* context, void (*detach)()) {
    scratch();
    int status = -1;
    // Every run ends with a reset, so only the first needs one first: each clears 450 KB.
    static bool stateIsReset = false;
    if (!stateIsReset) resetViewerState();
    stateIsReset = false;
    forceHeadless(true);
    try {
        body(context);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    if (detach) detach();
    // Everything a run leaves open is closed here, so whatever still lingers is a leak.
    resetViewerState();
    stateIsReset = true;
    return status;
}

int runInFolder(void (*body)(void*), void* context) {
    int back = open(".", O_RDONLY | O_DIRECTORY);
    if (chdir(scratch().folder.c_str()) != 0) {
        std::perror("pelm fuzz: chdir");
        std::abort();
    }
    int status = runInProcess(body, context, nullptr);
    if (back >= 0) {
        if (fchdir(back) != 0) std::perror("pelm fuzz: fchdir");
        close(back);
    }
    return status;
}

int runViewerInput(const ViewerInput& input) {
    scratch();
    std::string documentName = documentNames[(input.choices >> 3) & 3];
    FolderFiles wanted;
    if (!(input.flags & missingDocument)) wanted[documentName] = input.document;
    if (!(input.flags & withoutBanner)) wanted["pelm.def"] = input.banner;
    if (input.flags & withConfig)
        wanted[input.flags & configArgument ? "my.cfg" : "config"] = input.config;
    if (input.hasFont) wanted["ziku"] = input.font;
    addNeighbours(wanted, input, documentName);
    syncScratchFolder(wanted, input.hasFont);
    scratch().chooserMayHaveRun = input.keys.find_first_of("vV") != std::string_view::npos;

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
