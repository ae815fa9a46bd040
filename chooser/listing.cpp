// The file table and the listing of the current folder that fills it.
#include "chooser/chooser.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/output.h"
#include "platform/files.h"

FileTable files = {{}, 0, -1, {}};

namespace {

char* copyName(const std::string& name) {
    char* block = static_cast<char*>(std::malloc(name.size() + 1));
    if (!block) reportTooLarge(name.c_str());  // like any other memory shortage
    std::memcpy(block, name.c_str(), name.size() + 1);
    return block;
}

}  // namespace

void releaseFileList() {
    // Every slot, not just fileCount of them: the chooser lowers fileCount to what it shows.
    for (char*& name : files.fileList) {
        std::free(name);
        name = nullptr;
    }
    files.fileCount = 0;
}

void resetFileTable() {
    releaseFileList();
    files.selIndex = -1;
    files.curFileName.clear();
}

int listDirectory() {
    releaseFileList();
    std::vector<std::string> names = listFolder(maxListedFiles);
    int count = 0;
    for (const std::string& name : names) {
        if (count == maxListedFiles) break;
        files.fileList[count++] = copyName(name);
    }
    return count;
}
