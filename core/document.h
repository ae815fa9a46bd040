// The document held whole in memory, followed by the end byte 0xFF.
#pragma once
#include <cstdint>
#include <string>

struct DocumentBuffer {
    uint8_t* textBuf;      // textSize bytes of the file, then 0xFF
    int32_t textSize;      // the file's length
    int32_t textPos;       // offset of the next byte to read
    std::string fileName;  // the path it was opened by, for the window title
    // What the file was read as: "GB2312" when its bytes are shown as they are, else the
    // encoding it was converted from ("GBK", "GB18030", "Big5", "UTF-8", "UTF-16LE", ...).
    const char* encodingName;
    bool converted;  // held as GB18030 converted from the file, not the file's own bytes
};

extern DocumentBuffer doc;

constexpr uint8_t endByte = 0xFF;
constexpr int64_t maxTextSize = 0x7FFFFFFFLL - 1;  // 2 GiB - 2 bytes
constexpr int endOfText = -1;                      // what nextByte gives at the end byte

// Reads the whole file behind `handle` and closes it; sets doc.textSize. Returns the new
// block (malloc'd, freed by freeText), or nullptr when the file is too large to hold (the
// handle is closed all the same).
uint8_t* loadText(int handle);
// For tests: loadText refuses files over `bytes` (at most maxTextSize); 0 puts the limit back.
void limitTextSize(int64_t bytes);
void freeText();
// Frees the text and puts the record back as at start.
void resetDocument();
int nextByte();
bool atEnd();
// The bytes from the next one on, up to and including the end byte.
const uint8_t* unreadText();
// Passes over count bytes of unreadText, none of them the end byte.
void skipBytes(int32_t count);
const uint8_t* addOffset(const uint8_t* base, int32_t count);
