// Scratch files and folders that go away with the test.
#pragma once
#include <string>
#include <vector>

// A fresh folder named from `prefix` (a path prefix; the default is below $TMPDIR or /tmp),
// removed with all it holds when the object goes, even where a test took away permissions.
class ScratchDir {
public:
    ScratchDir();
    explicit ScratchDir(const std::string& prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> names() const;  // sorted
private:
    std::string path_;
};

// A scratch file holding `bytes`, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& bytes);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The names in a folder but "." and "..", sorted.
std::vector<std::string> sortedNames(const std::string& path);
