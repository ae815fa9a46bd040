// File, folder and process services the viewer needs from the system.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// A package file (banner, default font): the current folder first, then the package data
// folder. Returns nullptr when neither has it.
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

// The bell: the window's tone where there is one. The BEL byte itself is the caller's.
void ringBell();
// The window title before graphics start: "pelm - <file>".
void nameWindow(const char* file);
// The window title at each key wait: file, page, how far in. No-op without a window.
void showPageStatus(const char* file, long page, int percent);

// Ends the program: flushes output, closes the display, exits with `status`.
[[noreturn]] void exitProgram(int status);
