// The files and folders the viewer reads, lists and deletes.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Where a package file (banner, default fonts) is read from: the current folder when it has
// the file, else the package data folder.
std::string packageFilePath(const char* name);
// The package file opened from there (a read mode); nullptr when neither place has it as a
// regular file.
FILE* openPackageFile(const char* name, const char* mode);
// PELM_HOME, else ../share/pelm beside the binary, else share/pelm beside it (build tree).
std::string packageDataDir();

// Read-only binary handles; -1 when the file cannot be opened or is not a regular file
// (a folder, a FIFO, a device), without waiting for a FIFO's writer.
int openReadOnly(const char* path);
// The same for a document, which may also be a pipe, read to its end; a named one is waited
// for at the open until it has a writer. isPipe tells one.
int openTextOrPipe(const char* path);
bool isPipe(int handle);
// The same as a stream, for a read `mode` ("rb", "r"); nullptr on failure.
FILE* openReadStream(const char* path, const char* mode);
long long fileLength(int handle);
long long readHandle(int handle, void* buffer, size_t count);
void closeHandle(int handle);

// Regular files of the current folder (links followed), no dot-names, ascending byte order,
// at most `limit` of them.
std::vector<std::string> listFolder(size_t limit);
std::string currentFolder();
int removeFile(const char* name);

// --- What pelm keeps between runs -----------------------------------------------------------

// $XDG_STATE_HOME/pelm, else ~/.local/state/pelm; empty when neither can be named.
std::string stateFolder();
// Makes `path` and the folders above it that are missing, mode 0700. 0, or an errno.
int makeFolders(const std::string& path);
// The whole of a regular file that is not a symbolic link, when it has at most `limit` bytes.
// 0, or an errno (ENOENT: there is none; EFBIG: too long).
int readPrivateFile(const std::string& path, size_t limit, std::string& bytes);
// Puts `bytes` in place of `path` in one step, mode 0600: the old file stays whole until the
// new one is. 0, or an errno.
int replacePrivateFile(const std::string& path, const std::string& bytes);
// An exclusive lock on the folder for a read, merge and replace of its files, given back as a
// handle for unlockStateFolder; -1 where none could be had in a second or two.
int lockStateFolder(const std::string& folder);
void unlockStateFolder(int lock);

// What tells an open file's version: its size and modification time.
struct FileStamp {
    long long size;
    long long modified;  // nanoseconds since 1970
};
bool fileStamp(int handle, FileStamp& stamp);
// `path` made absolute with every link resolved; empty when that cannot be done.
std::string absolutePath(const char* path);
