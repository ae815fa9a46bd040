// The current folder: its listing for the file chooser, its path and file deletion.
#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

std::vector<std::string> listFolder(size_t limit) {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        struct stat info;
        if (stat(entry->d_name, &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(entry->d_name);
    }
    closedir(dir);
    // Sorted before the cut, so that the same folder always shows the same first names.
    std::sort(names.begin(), names.end());
    if (names.size() > limit) names.resize(limit);
    return names;
}

std::string currentFolder() {
    std::string path(256, '\0');
    while (!getcwd(path.data(), path.size())) {
        if (errno != ERANGE) return "";
        path.resize(path.size() * 2);
    }
    path.resize(path.find('\0'));
    return path;
}

int removeFile(const char* name) {
    return unlink(name);
}
