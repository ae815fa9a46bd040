// The files and folders the viewer reads, lists and deletes.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Where a package file (banner, default fonts) is read from: the current folder when it has
// the file, else the package data folder.
std::string packageFilePath(const char* name);
// The package file opened from there; nullptr when neither place has it.
FILE* openPackageFile(const char* name, const char* mode);
// PELM_HOME, else ../share/pelm beside the binary, else share/pelm beside it (build tree).
std::string packageDataDir();

// Read-only binary handles; -1 when the file cannot be opened.
int openReadOnly(const char* path);
long long fileLength(int handle);
long long readHandle(int handle, void* buffer, size_t count);
void closeHandle(int handle);

// Regular files of the current folder (links followed), no dot-names, ascending byte order,
// at most `limit` of them.
std::vector<std::string> listFolder(size_t limit);
std::string currentFolder();
int removeFile(const char* name);
