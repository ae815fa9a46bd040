// The file table, the listing of the current folder and the chooser window.
#pragma once
#include <string>

constexpr int maxListedFiles = 100;
constexpr int maxShownFiles = 40;

struct FileTable {
    char* fileList[maxListedFiles];  // names of the last listing, each in its own block
    int fileCount;                   // valid entries
    int selIndex;                    // name chosen last or found at start; -1 while unknown
    std::string curFileName;         // the first argument, whole, as typed
};

extern FileTable files;

int listDirectory();
// Index of the chosen name, or -1 (Esc) with the page put back.
int chooseFile();
void releaseFileList();
// Frees the listing and puts the record back as at start.
void resetFileTable();
