// The ten display settings, their defaults and the configuration file reader.
#include "core/settings.h"

#include <cstring>

#include "core/output.h"

static constexpr ViewerSettings defaultSettings = {"ziku", 16, 0, 2, 0, 2, 0, 1, 3, 1};

ViewerSettings settings = defaultSettings;
char fontPathBuffer[80];

constexpr int configLineSize = 80;  // 79 characters and a NUL, as fgets reads them
constexpr int valueCount = 10;

void resetSettings() {
    settings = defaultSettings;
    std::memset(fontPathBuffer, 0, sizeof fontPathBuffer);
}

// One character of a text-mode stream: CR LF reads as one LF, as DOS text mode gave it.
static int textGetc(FILE* stream) {
    int c = std::fgetc(stream);
    if (c != '\r') return c;
    int next = std::fgetc(stream);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, stream);
    return c;
}

// fgets over textGetc: at most size - 1 characters, up to and including the LF. False at end
// of file with nothing read.
static bool readConfigLine(char* line, int size, FILE* stream) {
    int n = 0;
    while (n < size - 1) {
        int c = textGetc(stream);
        if (c == EOF) break;
        line[n++] = char(c);
        if (c == '\n') break;
    }
    if (n == 0) return false;
    line[n] = 0;
    return true;
}

static bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi into a 16-bit word: -1 becomes 65535, and a large value keeps its low 16 bits.
static uint16_t configNumber(const char* text) {
    while (isSpace(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = uint16_t(value * 10 + (*text - '0'));
    return negative ? uint16_t(-value) : value;
}

static void setFontPath(char* line) {
    if (char* lf = std::strchr(line, '\n')) *lf = 0;
    std::strncpy(fontPathBuffer, line, sizeof fontPathBuffer - 1);
    fontPathBuffer[sizeof fontPathBuffer - 1] = 0;
    settings.fontPath = fontPathBuffer;
}

void readConfig(FILE* fpConfig) {
    if (!fpConfig) {
        printString("fpConfig is null\n");
        return;
    }
    uint16_t* numbers[valueCount] = {nullptr,
                                     &settings.glyphSize,
                                     &settings.leftMargin,
                                     &settings.topMargin,
                                     &settings.rightMargin,
                                     &settings.bottomMargin,
                                     &settings.charGap,
                                     &settings.lineGap,
                                     &settings.bkColor,
                                     &settings.fgColor};
    char configLine[configLineSize];
    for (int value = 0; value < valueCount; ++value) {
        // The file may end anywhere, inside comments too: the fields not reached keep theirs.
        do {
            if (!readConfigLine(configLine, configLineSize, fpConfig)) return;
        } while (configLine[0] == ';');
        if (value == 0)
            setFontPath(configLine);
        else
            *numbers[value] = configNumber(configLine);
    }
}
