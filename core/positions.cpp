// The positions file: one line a document, the latest first, each with the offset of the
// first byte of the page it was left at. Its faults never stop pelm: one warning, and on.
#include "core/positions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <strings.h>

#include "core/document.h"
#include "pager/pageloop.h"
#include "platform/files.h"
#include "platform/window.h"

ReadingPositions positions;

namespace {

constexpr size_t maxKept = 1000;
// 1,000 lines of the longest paths, escaped, stay far below this.
constexpr size_t maxFileBytes = 32u << 20;
constexpr char header[] = "# pelm reading positions: offset size mtime encoding path";

struct Position {
    long long offset;
    long long size;
    long long modified;
    std::string encoding;
    std::string path;
};

enum class Read {
    whole,    // every line read, or no file yet
    damaged,  // lines that could not be read were dropped; writing it anew mends it
    failed,   // not read at all: writing over it would lose what it holds
};

std::string positionsFile() {
    std::string folder = stateFolder();
    return folder.empty() ? "" : folder + "/positions";
}

void warnOnce(const std::string& text) {
    if (positions.warned) return;
    positions.warned = true;
    std::fprintf(stderr, "pelm: %s\n", text.c_str());
}

void warnDamaged(const std::string& file) {
    warnOnce(file + ": damaged; the lines that cannot be read are dropped");
}

bool isOneOf(const char* setting, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (strcasecmp(setting, word) == 0) return true;
    return false;
}

// The file lists what the user reads: a setting pelm does not know keeps nothing, and says so.
bool resumeWanted() {
    const char* setting = std::getenv("PELM_RESUME");
    if (!setting || isOneOf(setting, {"", "on", "yes", "true", "1"})) return true;
    if (!isOneOf(setting, {"off", "no", "false", "0"}))
        warnOnce(std::string("PELM_RESUME=") + setting +
                 " is neither on nor off: reading positions are not kept");
    return false;
}

// Paths may hold any byte but NUL: a backslash, a control byte (a newline among them) and,
// in the encoding's field, a blank are written as \xHH.
std::string escaped(const std::string& text, bool blankToo) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\' || c < 0x20 || c == 0x7F || (blankToo && c == ' ')) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += char(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unescaped(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 3 >= text.size() || text[i + 1] != 'x') return false;
        int high = hexDigit(text[i + 2]), low = hexDigit(text[i + 3]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
        out += char(high * 16 + low);
        i += 3;
    }
    return true;
}

bool number(const std::string& text, long long& value) {
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == 0 && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
}

// offset size mtime encoding path: four fields and a blank each, then the path to the end.
bool parsePosition(const std::string& line, Position& position) {
    std::string fields[4];
    size_t at = 0;
    for (std::string& field : fields) {
        size_t blank = line.find(' ', at);
        if (blank == std::string::npos) return false;
        field = line.substr(at, blank - at);
        at = blank + 1;
    }
    return number(fields[0], position.offset) && position.offset >= 0 &&
           position.offset <= maxTextSize && number(fields[1], position.size) &&
           position.size >= 0 && number(fields[2], position.modified) &&
           unescaped(fields[3], position.encoding) && !position.encoding.empty() &&
           unescaped(line.substr(at), position.path) && position.path.starts_with('/');
}

std::string formatPosition(const Position& position) {
    return std::to_string(position.offset) + ' ' + std::to_string(position.size) + ' ' +
           std::to_string(position.modified) + ' ' + escaped(position.encoding, true) + ' ' +
           escaped(position.path, false) + '\n';
}

Read readPositions(const std::string& file, std::vector<Position>& list) {
    list.clear();
    std::string bytes;
    int problem = readPrivateFile(file, maxFileBytes, bytes);
    if (problem == ENOENT) return Read::whole;
    if (problem) {  // too large among them: not pelm's, so not pelm's to write over
        warnOnce("cannot read " + file + ": " + std::strerror(problem) +
                 "; documents open at their first page");
        return Read::failed;
    }
    if (bytes.empty()) return Read::whole;
    bool damaged = false;
    size_t at = 0;
    for (bool first = true; at < bytes.size(); first = false) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) {
            damaged = true;  // a last line without its end is a cut one
            break;
        }
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        // pelm writes no CR: a file saved with Windows' line ends reads whole, and is written
        // without them when pelm next keeps a place.
        if (line.ends_with('\r')) line.pop_back();
        if (first && line == header) continue;
        // A header edited or lost costs that line alone, never the lines after it.
        Position position;
        if (parsePosition(line, position) && list.size() < maxKept)
            list.push_back(std::move(position));
        else
            damaged = true;
    }
    return damaged ? Read::damaged : Read::whole;
}

void writePositions(const std::string& file, const std::vector<Position>& list) {
    std::string bytes = std::string(header) + '\n';
    for (const Position& position : list) bytes += formatPosition(position);
    int problem = makeFolders(stateFolder());
    if (!problem) problem = replacePrivateFile(file, bytes);
    if (problem)
        warnOnce("cannot keep reading positions in " + file + ": " + std::strerror(problem));
}

bool isThisDocument(const Position& position) {
    return position.path == positions.path;
}

// The document being left goes first, in place of any older line for its path.
void writeWith(const std::string& file, std::vector<Position>& list) {
    std::erase_if(list, isThisDocument);
    list.insert(list.begin(), Position{shownPageStart(), positions.size, positions.modified,
                                       doc.encodingName, positions.path});
    if (list.size() > maxKept) list.resize(maxKept);
    writePositions(file, list);
}

}  // namespace

void identifyDocument(int handle, const char* fileName) {
    positions.path.clear();
    positions.shown = false;
    if (!resumeWanted()) return;
    FileStamp stamp;
    if (!fileStamp(handle, stamp)) return;
    positions.path = absolutePath(fileName);
    positions.size = stamp.size;
    positions.modified = stamp.modified;
}

void resumeDocument() {
    if (positions.path.empty()) return;
    positions.shown = true;
    atLeave(keepPosition);
    std::string file = positionsFile();
    if (file.empty()) {
        warnOnce("neither XDG_STATE_HOME nor HOME names a folder: reading positions are not kept");
        return;
    }
    std::vector<Position> list;
    Read read = readPositions(file, list);
    if (read == Read::damaged) warnDamaged(file);
    for (const Position& position : list) {
        if (!isThisDocument(position)) continue;
        // A file changed since, or read another way, has other pages: it starts at page 1.
        if (position.size == positions.size && position.modified == positions.modified &&
            position.encoding == doc.encodingName)
            layOutQuietlyTo(int32_t(position.offset));
        return;
    }
}

void keepPosition() {
    if (!positions.shown || positions.path.empty() || positions.keeping) return;
    std::string file = positionsFile();
    if (file.empty()) return;  // said at the start
    positions.keeping = true;
    // pelms ending at once (a closed terminal's tabs) take turns: none drops another's line.
    const std::string folder = stateFolder();
    makeFolders(folder);  // the first run's two pelms too; a fault is told at the write
    int lock = lockStateFolder(folder);
    std::vector<Position> list;
    Read read = readPositions(file, list);
    if (read == Read::damaged) warnDamaged(file);
    if (read != Read::failed) writeWith(file, list);
    unlockStateFolder(lock);
    positions.keeping = false;
}

void resetPositions() {
    positions = ReadingPositions{};
}
