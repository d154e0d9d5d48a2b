// CompoundFileBuilder.h — writes small compound documents for tests: streams at the root,
// those below 4,096 bytes in the mini stream (as the format requires unless `useMini` is off), versions 3 and 4, optional extra FAT sectors that force a
// DIFAT chain. The result keeps the layout so that a test can damage it on purpose.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testcfb {

constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kNone = 0xFFFFFFFF;

struct Stream {
    std::string name;  // ASCII
    std::vector<uint8_t> data;
};

struct Built {
    std::vector<uint8_t> bytes;
    uint32_t sectorSize = 512;
    std::vector<uint32_t> fatSectors;          // sector numbers of the FAT
    uint32_t dirStart = kEnd;
    std::map<std::string, uint32_t> start;     // first (mini) sector of each stream
    std::map<std::string, uint32_t> entry;     // directory entry of each stream

    uint64_t Offset(uint32_t sector) const { return uint64_t(sector + 1) * sectorSize; }
    void Put32(uint64_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
    }
    // Overwrites the FAT entry of `sector`.
    void SetFat(uint32_t sector, uint32_t value) {
        const uint32_t per = sectorSize / 4;
        Put32(Offset(fatSectors[sector / per]) + 4 * (sector % per), value);
    }
    // Offset of a directory entry (the directory's first sector holds entries 0 to 3 or 31).
    uint64_t EntryOffset(uint32_t index) const { return Offset(dirStart) + 128ull * index; }
};

inline Built Build(const std::vector<Stream>& streams, int version = 3, bool useMini = true,
                   uint32_t extraFatSectors = 0) {
    Built out;
    const uint32_t ss = version == 4 ? 4096 : 512;
    out.sectorSize = ss;
    auto sectorsFor = [ss](uint64_t n) { return uint32_t((n + ss - 1) / ss); };

    // Mini stream: every small stream, padded to 64-byte mini sectors.
    std::vector<uint8_t> mini;
    std::vector<uint32_t> miniFat;
    std::map<std::string, bool> isMini;
    for (const auto& s : streams) {
        if (!useMini || s.data.size() >= 4096 || s.data.empty()) continue;
        isMini[s.name] = true;
        const uint32_t first = uint32_t(mini.size() / 64);
        out.start[s.name] = first;
        const uint32_t count = uint32_t((s.data.size() + 63) / 64);
        for (uint32_t i = 0; i < count; ++i) miniFat.push_back(i + 1 < count ? first + i + 1 : kEnd);
        mini.insert(mini.end(), s.data.begin(), s.data.end());
        mini.resize(size_t(first + count) * 64, 0);
    }
    const uint32_t entriesPerSector = ss / 128;
    const uint32_t dirSectors = uint32_t((streams.size() + 1 + entriesPerSector - 1) / entriesPerSector);
    const uint32_t miniFatSectors = sectorsFor(miniFat.size() * 4);
    const uint32_t miniSectors = sectorsFor(mini.size());
    uint32_t dataSectors = dirSectors + miniFatSectors + miniSectors;
    for (const auto& s : streams)
        if (!isMini.count(s.name)) dataSectors += sectorsFor(s.data.size());

    // FAT and DIFAT sizes depend on each other; grow until they fit.
    const uint32_t per = ss / 4;
    uint32_t fat = 1, difat = 0;
    for (;;) {
        uint32_t wantFat = (dataSectors + fat + difat + per - 1) / per + extraFatSectors;
        uint32_t wantDifat = wantFat > 109 ? (wantFat - 109 + per - 2) / (per - 1) : 0;
        if (wantFat <= fat && wantDifat <= difat) break;
        fat = std::max(fat, wantFat);
        difat = std::max(difat, wantDifat);
    }
    const uint32_t total = fat + difat + dataSectors;
    std::vector<uint32_t> table(size_t(fat) * per, kFree);
    uint32_t next = 0;
    for (uint32_t i = 0; i < fat; ++i) out.fatSectors.push_back(next), table[next++] = 0xFFFFFFFD;
    std::vector<uint32_t> difatSectors;
    for (uint32_t i = 0; i < difat; ++i) difatSectors.push_back(next), table[next++] = 0xFFFFFFFC;
    auto chain = [&](uint32_t count) {
        const uint32_t first = count ? next : kEnd;
        for (uint32_t i = 0; i < count; ++i, ++next) table[next] = i + 1 < count ? next + 1 : kEnd;
        return first;
    };
    out.dirStart = chain(dirSectors);
    const uint32_t miniFatStart = chain(miniFatSectors);
    const uint32_t miniStart = chain(miniSectors);
    for (const auto& s : streams)
        if (!isMini.count(s.name)) out.start[s.name] = chain(sectorsFor(s.data.size()));

    out.bytes.assign(size_t(total + 1) * ss, 0);
    auto put16 = [&](uint64_t at, uint16_t v) { out.bytes[at] = uint8_t(v), out.bytes[at + 1] = uint8_t(v >> 8); };
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(sig, sig + 8, out.bytes.begin());
    put16(0x18, 0x3E);
    put16(0x1A, uint16_t(version));
    put16(0x1C, 0xFFFE);
    put16(0x1E, version == 4 ? 12 : 9);
    put16(0x20, 6);
    out.Put32(0x28, version == 4 ? dirSectors : 0);
    out.Put32(0x2C, fat);
    out.Put32(0x30, out.dirStart);
    out.Put32(0x38, 4096);
    out.Put32(0x3C, miniFatStart);
    out.Put32(0x40, miniFatSectors);
    out.Put32(0x44, difat ? difatSectors[0] : kEnd);
    out.Put32(0x48, difat);
    for (uint32_t i = 0; i < 109; ++i) out.Put32(0x4C + 4 * i, i < fat ? out.fatSectors[i] : kFree);
    for (uint32_t d = 0; d < difat; ++d) {
        for (uint32_t i = 0; i < per - 1; ++i) {
            const uint32_t k = 109 + d * (per - 1) + i;
            out.Put32(out.Offset(difatSectors[d]) + 4 * i, k < fat ? out.fatSectors[k] : kFree);
        }
        out.Put32(out.Offset(difatSectors[d]) + 4 * (per - 1), d + 1 < difat ? difatSectors[d + 1] : kEnd);
    }
    for (size_t i = 0; i < table.size(); ++i) out.Put32(out.Offset(out.fatSectors[i / per]) + 4 * (i % per), table[i]);

    // Directory: the root, then one entry per stream, linked as a chain of right siblings.
    auto writeEntry = [&](uint32_t index, const std::string& name, uint8_t type, uint32_t right, uint32_t child,
                          uint32_t start, uint64_t size) {
        const uint64_t at = out.Offset(out.dirStart + index / entriesPerSector) + 128ull * (index % entriesPerSector);
        for (size_t i = 0; i < name.size(); ++i) put16(at + 2 * i, uint8_t(name[i]));
        put16(at + 0x40, uint16_t(2 * (name.size() + 1)));
        out.bytes[at + 0x42] = type;
        out.bytes[at + 0x43] = 1;
        out.Put32(at + 0x44, kNone);
        out.Put32(at + 0x48, right);
        out.Put32(at + 0x4C, child);
        out.Put32(at + 0x74, start);
        out.Put32(at + 0x78, uint32_t(size));
        out.Put32(at + 0x7C, uint32_t(size >> 32));
    };
    for (uint32_t i = 0; i < dirSectors * entriesPerSector; ++i) {
        const uint64_t at = out.Offset(out.dirStart + i / entriesPerSector) + 128ull * (i % entriesPerSector);
        out.Put32(at + 0x44, kNone), out.Put32(at + 0x48, kNone), out.Put32(at + 0x4C, kNone);
    }
    writeEntry(0, "Root Entry", 5, kNone, streams.empty() ? kNone : 1, mini.empty() ? kEnd : miniStart, mini.size());
    for (uint32_t i = 0; i < streams.size(); ++i) {
        const auto& s = streams[i];
        out.entry[s.name] = i + 1;
        writeEntry(i + 1, s.name, 2, i + 1 < streams.size() ? i + 2 : kNone, kNone,
                   s.data.empty() ? kEnd : out.start[s.name], s.data.size());
    }
    if (miniFatSectors)
        for (size_t i = 0; i < miniFat.size(); ++i) out.Put32(out.Offset(miniFatStart + uint32_t(i * 4 / ss)) + (i * 4) % ss, miniFat[i]);
    for (uint32_t i = 0; i < miniFatSectors * per; ++i)
        if (i >= miniFat.size()) out.Put32(out.Offset(miniFatStart + i / per) + 4 * (i % per), kFree);
    std::copy(mini.begin(), mini.end(), out.bytes.begin() + out.Offset(miniStart == kEnd ? 0 : miniStart));
    for (const auto& s : streams)
        if (!isMini.count(s.name) && !s.data.empty())
            std::copy(s.data.begin(), s.data.end(), out.bytes.begin() + out.Offset(out.start[s.name]));
    return out;
}

}  // namespace testcfb
