// Writes a minimal PE32 image holding a resource tree, for the module tests.
#ifndef ZR_TESTS_FILES_PE_BUILDER_H
#define ZR_TESTS_FILES_PE_BUILDER_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A type or name: text (UTF-8) when non-empty, else the number.
struct PeKey {
    // Grouping compares text and id together, so {"PNG", 0} and {"", 3} are distinct type keys;
    // when text is non-empty, only the text is written and the id is ignored.
    std::string text;
    uint16_t id;
};

struct PeResource {
    PeKey type;
    PeKey name;
    // The resource's data, copied as is into the section after all name strings, with each start
    // aligned to 4 bytes.
    std::string bytes;
};

// Where the builder put things, so that tests can damage them.
struct PeLayout {
    uint32_t rsrcFile;     // file offset of the resource section
    uint32_t dataDirField; // file offset of the resource directory's RVA field
    uint32_t firstTypeDir; // offset of the first type's directory in the section
    uint32_t firstLangDir; // offset of the first language directory
    // Section offset of the first resource's 16-byte data entry: its RVA is at +0 and its size at
    // +4. This field and the two above are 0 when no resources were given.
    uint32_t firstDataEntry;
};

// Stores v in host byte order at byte at. Nothing is grown, so the caller must already have sized
// b to hold at + 2 bytes.
inline void PePut16(std::vector<uint8_t> &b, size_t at, uint16_t v) {
    memcpy(b.data() + at, &v, 2);
}

inline void PePut32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    memcpy(b.data() + at, &v, 4);
}

// The UTF-16 units of UTF-8 text of the Basic Multilingual Plane (names are
// written in UTF-8 by the tests, stored in UTF-16 as a resource compiler
// stores them).
inline std::vector<uint16_t> PeUnitsOfUtf8(const std::string &text) {
    std::vector<uint16_t> units;
    // The lead byte picks the length: below 0x80 one byte, below 0xE0 two, otherwise three. For
    // example, C2 80 gives (0x02 << 6) | 0x00 = 0x80, and E2 82 AC gives 0x2000 | 0x80 | 0x2C =
    // 0x20AC.
    for (size_t i = 0; i < text.size();) {
        unsigned char c = uint8_t(text[i]);
        if (c < 0x80) {
            units.push_back(c);
            i += 1;
        } else if (c < 0xE0 && i + 1 < text.size()) {
            units.push_back(uint16_t((c & 0x1F) << 6 | (uint8_t(text[i + 1]) & 0x3F)));
            i += 2;
        } else if (i + 2 < text.size()) {
            units.push_back(uint16_t((c & 0x0F) << 12 | (uint8_t(text[i + 1]) & 0x3F) << 6 |
                                     (uint8_t(text[i + 2]) & 0x3F)));
            i += 3;
        } else {
            // A multi-byte sequence cut short by the end of the text stops the loop, so its bytes
            // are dropped.
            break;
        }
    }
    return units;
}

// Types and names are given in the order the tree lists them (named
// entries, upper-case, before numbered ones); each (type, name) once.
inline std::vector<uint8_t> BuildPe(const std::vector<PeResource> &resources,
                                    PeLayout *layout = nullptr) {
    const uint32_t kRva = 0x1000, kFile = 0x200;
    // Groups resource indices by type in order of first appearance. The tree keeps exactly that
    // order and does not sort, so callers must already list named types first.
    std::vector<std::pair<PeKey, std::vector<size_t>>> types;
    for (size_t i = 0; i < resources.size(); ++i) {
        const PeKey &t = resources[i].type;
        size_t k = 0;
        while (k < types.size() && !(types[k].first.text == t.text && types[k].first.id == t.id))
            ++k;
        if (k == types.size())
            types.push_back({t, {}});
        types[k].second.push_back(i);
    }
    // The fixed part is laid out before any strings: root, type directories, language directories,
    // then data entries. For LibResources' three types and five resources, the type directories
    // sit at 40, 64 and 88; the language directories at 128, 152, 176, 200 and 224; the data
    // entries at 248 through 312; and strings start at 328.
    size_t size = 16 + 8 * types.size();
    std::vector<size_t> typeDir(types.size());
    for (size_t k = 0; k < types.size(); ++k) {
        typeDir[k] = size;
        size += 16 + 8 * types[k].second.size();
    }
    std::vector<size_t> langDir(resources.size());
    for (size_t i = 0; i < resources.size(); ++i) {
        langDir[i] = size;
        size += 16 + 8;
    }
    std::vector<size_t> dataEntry(resources.size());
    for (size_t i = 0; i < resources.size(); ++i) {
        dataEntry[i] = size;
        size += 16;
    }
    std::vector<uint8_t> r(size, 0);
    // Appends a length-prefixed UTF-16 string after everything laid out so far. It returns the
    // string's section offset with the high bit set, which marks an entry's name field as a string
    // offset rather than an id.
    auto addString = [&r](const std::string &text) {
        std::vector<uint16_t> units = PeUnitsOfUtf8(text);
        size_t at = r.size();
        r.resize(at + 2 + 2 * units.size(), 0);
        PePut16(r, at, uint16_t(units.size()));
        for (size_t i = 0; i < units.size(); ++i)
            PePut16(r, at + 2 + 2 * i, units[i]);
        return uint32_t(at) | 0x80000000u;
    };
    auto nameField = [&](const PeKey &key) {
        // The ternary yields uint32_t; a bare id is below 0x10000, so it never carries the string
        // bit.
        return key.text.empty() ? key.id : addString(key.text);
    };
    // Only the named and numbered entry counts at +12 and +14 are set; the rest of the 16-byte
    // directory header stays zero.
    auto header = [&r](size_t at, size_t named, size_t ids) {
        PePut16(r, at + 12, uint16_t(named));
        PePut16(r, at + 14, uint16_t(ids));
    };
    size_t namedTypes = 0;
    for (auto &t : types)
        namedTypes += !t.first.text.empty();
    header(0, namedTypes, types.size() - namedTypes);
    for (size_t k = 0; k < types.size(); ++k) {
        PePut32(r, 16 + 8 * k, nameField(types[k].first));
        // The high bit on the offset marks its target as a subdirectory rather than a data entry.
        PePut32(r, 16 + 8 * k + 4, uint32_t(typeDir[k]) | 0x80000000u);
        size_t named = 0;
        for (size_t i : types[k].second)
            named += !resources[i].name.text.empty();
        header(typeDir[k], named, types[k].second.size() - named);
        for (size_t j = 0; j < types[k].second.size(); ++j) {
            size_t i = types[k].second[j];
            PePut32(r, typeDir[k] + 16 + 8 * j, nameField(resources[i].name));
            PePut32(r, typeDir[k] + 16 + 8 * j + 4, uint32_t(langDir[i]) | 0x80000000u);
        }
    }
    for (size_t i = 0; i < resources.size(); ++i) {
        // Each resource gets its own language directory with one numbered entry, language 0x409.
        // Its offset has the high bit clear, so it leads to a data entry.
        header(langDir[i], 0, 1);
        PePut32(r, langDir[i] + 16, 0x409);
        PePut32(r, langDir[i] + 20, uint32_t(dataEntry[i]));
        // All name strings have been appended by now, so each resource's data goes after them; the
        // data entry records the data's section offset plus kRva as its RVA.
        while (r.size() % 4)
            r.push_back(0);
        size_t at = r.size();
        r.insert(r.end(), resources[i].bytes.begin(), resources[i].bytes.end());
        PePut32(r, dataEntry[i], kRva + uint32_t(at));
        PePut32(r, dataEntry[i] + 4, uint32_t(resources[i].bytes.size()));
    }
    // Raw size is rounded up to the 0x200 file alignment, for example 0x1C5 becomes 0x200.
    size_t raw = (r.size() + 0x1FF) & ~size_t(0x1FF);
    std::vector<uint8_t> pe(kFile + raw, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    // e_lfanew puts the PE signature at 0x40, so the COFF header starts right after it at 0x44.
    PePut32(pe, 0x3C, 0x40);
    memcpy(pe.data() + 0x40, "PE\0\0", 4);
    const size_t coff = 0x44, opt = coff + 20;
    // Machine i386 and one section; the optional header size of 0xE0 also fixes where the section
    // header begins.
    PePut16(pe, coff, 0x14C);
    PePut16(pe, coff + 2, 1);
    PePut16(pe, coff + 16, 0xE0);
    PePut16(pe, coff + 18, 0x2102);
    // PE32 optional header magic.
    PePut16(pe, opt, 0x10B);
    PePut32(pe, opt + 28, 0x10000000); // image base
    PePut32(pe, opt + 32, 0x1000);
    PePut32(pe, opt + 36, 0x200);
    PePut16(pe, opt + 40, 4);
    // SizeOfImage: the section's RVA plus the section size rounded up to the 0x1000 section
    // alignment.
    PePut32(pe, opt + 56, kRva + uint32_t((r.size() + 0xFFF) & ~size_t(0xFFF)));
    PePut32(pe, opt + 60, kFile);
    PePut16(pe, opt + 68, 2);
    PePut32(pe, opt + 92, 16);
    // Data directory entry 2 (8 bytes each from opt + 96) is the resource table; it covers the
    // whole section.
    PePut32(pe, opt + 96 + 16, kRva);
    PePut32(pe, opt + 96 + 20, uint32_t(r.size()));
    // The section header follows the optional header directly, using the 0xE0 size set above.
    const size_t section = opt + 0xE0;
    memcpy(pe.data() + section, ".rsrc", 5);
    PePut32(pe, section + 8, uint32_t(r.size()));
    PePut32(pe, section + 12, kRva);
    PePut32(pe, section + 16, uint32_t(raw));
    PePut32(pe, section + 20, kFile);
    PePut32(pe, section + 36, 0x40000040);
    memcpy(pe.data() + kFile, r.data(), r.size());
    if (layout) {
        layout->rsrcFile = kFile;
        layout->dataDirField = uint32_t(opt + 96 + 16);
        layout->firstTypeDir = typeDir.empty() ? 0 : uint32_t(typeDir[0]);
        layout->firstLangDir = langDir.empty() ? 0 : uint32_t(langDir[0]);
        layout->firstDataEntry = dataEntry.empty() ? 0 : uint32_t(dataEntry[0]);
    }
    return pe;
}

#endif
