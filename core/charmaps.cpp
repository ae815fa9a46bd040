// The tables between pelm's encodings and GB18030, from iconv.
//
// iconv converts at about 130 MB/s, too slow for a long novel's load, while a table lookup
// per character runs at memory speed; so iconv only fills the tables, in one call per table
// rather than one per character (a call costs about 0.2 µs, 63,000 of them 13 ms).
#include "core/charmaps.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/codecs.h"

CharMaps charMaps;

namespace {

constexpr uint32_t refused = 0xFFFFFFFF;  // iconv could not convert the unit

// Which side of a conversion is UTF-32LE: its separator and its output units are 4 bytes.
struct Sides {
    const char* from;
    const char* to;
    bool wideFrom;
    bool wideTo;
};

// The units of `units` (`width` bytes each) converted one by one in a single iconv run: a
// newline follows every unit, so each run of output between two newlines belongs to one
// unit, and a unit iconv refuses is stepped over. results[i] is the one code point (to
// UTF-32LE) or the bytes of the one character (otherwise) unit i gave, or `refused`.
bool convertEach(Sides sides, const uint8_t* units, int width, int count, uint32_t* results) {
    iconv_t cd = iconv_open(sides.to, sides.from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    const int separator = sides.wideFrom ? 4 : 1;
    const int stride = width + separator;
    std::vector<uint8_t> in(size_t(count) * stride, 0);
    for (int i = 0; i < count; i++) {
        std::memcpy(&in[size_t(i) * stride], units + size_t(i) * width, size_t(width));
        in[size_t(i) * stride + width] = '\n';
    }
    std::vector<uint8_t> out(1 << 16);
    const int outUnit = sides.wideTo ? 4 : 1;
    int unit = 0;        // the unit the output being read belongs to
    uint32_t value = 0;  // its output so far
    int parts = 0;       // output units in it
    auto* next = reinterpret_cast<char*>(in.data());
    size_t left = in.size();
    while (unit < count) {
        auto* outPtr = reinterpret_cast<char*>(out.data());
        size_t outLeft = out.size();
        size_t result = iconv(cd, &next, &left, &outPtr, &outLeft);
        bool failed = result == size_t(-1) && errno != E2BIG;
        for (const uint8_t* p = out.data(); p < reinterpret_cast<uint8_t*>(outPtr); p += outUnit) {
            uint32_t part =
                sides.wideTo ? p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24 : *p;
            if (part == '\n') {
                results[unit++] = parts == 1 || (!sides.wideTo && parts <= 4) ? value : refused;
                value = 0;
                parts = 0;
            } else {
                value = sides.wideTo ? part : value << 8 | part;
                parts++;
            }
        }
        if (!failed && left == 0) break;
        if (failed) {  // the unit under `next` is refused; go on with the one after it
            int at = int((reinterpret_cast<uint8_t*>(next) - in.data()) / stride);
            results[at] = refused;
            unit = at + 1;
            value = 0;
            parts = 0;
            next = reinterpret_cast<char*>(in.data()) + size_t(unit) * stride;
            left = in.size() - size_t(unit) * stride;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return true;
}

void reportMissing(const char* name) {
    std::fprintf(stderr, "pelm: iconv cannot convert %s; the text is shown as it is\n", name);
}

// Every two-byte GB18030 or Big5 pair with its trail in 0x40..0xFE, in index order.
std::vector<uint8_t> allPairs(int trailLow, int trailHigh) {
    std::vector<uint8_t> pairs;
    for (int lead = 0x81; lead <= 0xFE; lead++) {
        for (int trail = trailLow; trail <= trailHigh; trail++) {
            pairs.push_back(uint8_t(lead));
            pairs.push_back(uint8_t(trail));
        }
    }
    return pairs;
}

bool shows(uint32_t codePoint) {
    return codePoint < 0x10000 && !isPrivateUse(codePoint);
}

}  // namespace

bool prepareUnicodeMap() {
    if (charMaps.unicodeReady) return true;
    std::vector<uint32_t> codePoints;
    for (uint32_t cp = 0x80; cp < 0x10000; cp++)
        if (cp < 0xD800 || cp > 0xDFFF) codePoints.push_back(cp);
    std::vector<uint32_t> codes(codePoints.size());
    if (!convertEach({"UTF-32LE", "GB18030", true, false},
                     reinterpret_cast<const uint8_t*>(codePoints.data()), 4, int(codePoints.size()),
                     codes.data())) {
        reportMissing("GB18030");
        return false;
    }
    for (uint32_t& code : charMaps.fromUnicode) code = boxCode;
    for (size_t i = 0; i < codePoints.size(); i++) {
        uint32_t cp = codePoints[i];
        if (codes[i] != refused && codes[i] > 0xFF && !isPrivateUse(cp))
            charMaps.fromUnicode[cp] = codes[i];
    }
    // The middle dot and the dash of modern text keep the GB2312 cells they always had.
    charMaps.fromUnicode[0x00B7] = 0xA1A4;
    charMaps.fromUnicode[0x2014] = 0xA1AA;
    charMaps.unicodeReady = true;
    return true;
}

bool prepareGbMaps() {
    if (charMaps.gbReady) return true;
    std::vector<uint8_t> pairs = allPairs(0x40, 0xFE);
    int pairCount = int(pairs.size() / 2);
    std::vector<uint32_t> codePoints(size_t(pairCount) + fourByteBmpCodes);
    std::vector<uint8_t> fours;
    for (int index = 0; index < fourByteBmpCodes; index++) {
        fours.push_back(uint8_t(0x81 + index / 12600));
        fours.push_back(uint8_t(0x30 + index / 1260 % 10));
        fours.push_back(uint8_t(0x81 + index / 10 % 126));
        fours.push_back(uint8_t(0x30 + index % 10));
    }
    Sides decode = {"GB18030", "UTF-32LE", false, true};
    if (!convertEach(decode, pairs.data(), 2, pairCount, codePoints.data()) ||
        !convertEach(decode, fours.data(), 4, fourByteBmpCodes, codePoints.data() + pairCount)) {
        reportMissing("GB18030");
        return false;
    }
    std::memset(charMaps.gbPairShown, 0, sizeof charMaps.gbPairShown);
    std::memset(charMaps.gbFourShown, 0, sizeof charMaps.gbFourShown);
    for (int i = 0; i < pairCount; i++) {
        uint32_t pair = uint32_t(pairs[2 * i] << 8 | pairs[2 * i + 1]);
        if (shows(codePoints[size_t(i)]) && (pair & 0xFF) != 0x7F)
            charMaps.gbPairShown[pair >> 6] |= uint64_t(1) << (pair & 63);
    }
    charMaps.gbCommonShown = true;
    for (int lead = 0x81; lead <= 0xFE; lead++) {
        for (int trail = 0x40; trail <= 0xFE; trail++) {
            uint8_t bytes[16];
            for (int i = 0; i < 16; i += 2) {
                bytes[i] = uint8_t(lead);
                bytes[i + 1] = uint8_t(trail);
            }
            Bytes16 v;
            std::memcpy(&v, bytes, 16);
            if (eightCommonGbPairs(v) &&
                !bitIsSet(charMaps.gbPairShown, uint32_t(lead << 8 | trail)))
                charMaps.gbCommonShown = false;
        }
    }
    for (uint32_t index = 0; index < uint32_t(fourByteBmpCodes); index++)
        if (shows(codePoints[size_t(pairCount) + index]))
            charMaps.gbFourShown[index >> 6] |= uint64_t(1) << (index & 63);
    charMaps.gbReady = true;
    return true;
}

// The pairs Windows' code page 950 leaves to its users, as private use: leads 81-A0 and
// FA-FE, and C6A1-C8FE after the hanzi.
bool userDefinedBig5(int lead, int trail) {
    int pair = lead << 8 | trail;
    return lead <= 0xA0 || lead >= 0xFA || (pair >= 0xC6A1 && pair <= 0xC8FE);
}

constexpr uint32_t privateStandIn = 0xE000;  // shown as the box, as private use is

bool big5Trail(int trail) {
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
}

// Where glibc's BIG5 has no character, Hong Kong's HKSCS has one for most of the pairs (the
// Cantonese characters of Hong Kong's texts); what it lacks too of the users' pairs is private
// use, one box in the text, not a bad byte that would make the whole text read as GBK. The
// pairs glibc gives private use (C6A1-C8FE, as code page 950 does) keep it.
void fillFromHkscs(const std::vector<uint8_t>& pairs, std::vector<uint32_t>& codePoints) {
    std::vector<int> lacking;
    std::vector<uint8_t> lackingPairs;
    for (int i = 0; i < int(codePoints.size()); i++) {
        if (codePoints[size_t(i)] != refused || !big5Trail(pairs[2 * size_t(i) + 1])) continue;
        lacking.push_back(i);
        lackingPairs.insert(lackingPairs.end(), {pairs[2 * size_t(i)], pairs[2 * size_t(i) + 1]});
    }
    std::vector<uint32_t> found(lacking.size(), refused);
    if (!convertEach({"BIG5-HKSCS", "UTF-32LE", false, true}, lackingPairs.data(), 2,
                     int(lacking.size()), found.data()))
        found.assign(lacking.size(), refused);
    for (size_t k = 0; k < lacking.size(); k++) {
        uint32_t& cp = codePoints[size_t(lacking[k])];
        if (found[k] != refused && shows(found[k]))
            cp = found[k];
        else if (userDefinedBig5(lackingPairs[2 * k], lackingPairs[2 * k + 1]))
            cp = privateStandIn;
    }
}

bool prepareBig5Map() {
    if (charMaps.big5Ready) return true;
    if (!prepareUnicodeMap()) return false;
    std::vector<uint8_t> pairs = allPairs(0x40, 0xFE);
    int pairCount = int(pairs.size() / 2);
    std::vector<uint32_t> codePoints(static_cast<size_t>(pairCount));
    // glibc's BIG5 is Windows' code page 950, as Big5 files are written: its euro sign and
    // box drawing included.
    if (!convertEach({"BIG5", "UTF-32LE", false, true}, pairs.data(), 2, pairCount,
                     codePoints.data())) {
        reportMissing("Big5");
        return false;
    }
    fillFromHkscs(pairs, codePoints);
    for (int i = 0; i < pairCount; i++) {
        uint32_t cp = codePoints[size_t(i)];
        bool character = cp != refused && cp >= 0x80 && big5Trail(pairs[2 * i + 1]);
        charMaps.big5Pair[i] = character ? codeForCodePoint(cp) : 0;
    }
    // Of the pairs that give one code, the last keeps it unmarked: the hanzi rows, which text
    // has most, come after the symbols they share codes with. Private use, shown as the box,
    // leaves the box to the character □ itself.
    std::vector<bool> unmarked(0x10000);
    for (int i = pairCount - 1; i >= 0; i--) {
        uint32_t code = charMaps.big5Pair[i];
        if (code == 0 || code > 0xFFFF) continue;
        if (unmarked[code] || isPrivateUse(codePoints[size_t(i)]))
            charMaps.big5Pair[i] |= big5SharedCode;
        else
            unmarked[code] = true;
    }
    charMaps.big5Ready = true;
    return true;
}
