// The lenient reader of a signature's plaintext: "name: value" entries
// anywhere, '#' lines skipped, the last entry of a field winning. The
// verifier does not use it (it reads the fixed tail); it serves callers
// that show what a block states.
#include <cstring>

#include "crypto/zrsig.h"
#include "platform/win32.h"
#include "runtime/zrascii.h"
#include "runtime/zrruntime.h"

namespace {

char kNoName[] = "";
char kBytes[] = "bytes";
char kMd5[] = "md5";
char kSha256[] = "sha256";
// Position in this table is the slot tested below: 1 picks the length, 2 MD5 and 3 SHA-256; any
// other slot stores nothing.
char *kFieldTable[] = {kNoName, kBytes, kMd5, kSha256};
const int64_t kFieldCount = 4;
const int64_t kNameMax = 63;

bool IsBlank(const char *text, int64_t at) {
    return ZR_IsBlankChar(static_cast<unsigned char>(text[at]));
}

} // namespace

// Zeroes the digest, scans the whole text for entries and returns the stated length bytes as a
// number; null text reads nothing and returns 0.
uint64_t ZR_SigParseText(zrsigdigest *digest, const char *text, int64_t length) {
    if (!digest)
        return 0;
    memset(digest, 0, sizeof *digest);
    if (!text)
        length = 0;
    int64_t at = 0;
    while (at < length) {
        int ch = static_cast<unsigned char>(text[at]);
        if (ZR_IsBlankChar(ch)) {
            ++at;
            continue;
        }
        if (ch == '#') {
            while (at < length && text[at] != '\r' && text[at] != '\n')
                ++at;
            continue;
        }
        // Bytes that cannot start a name are skipped one at a time.
        if (!ZR_IsAsciiLetter(ch)) {
            ++at;
            continue;
        }
        int64_t nameStart = at;
        while (at < length && (ZR_IsAsciiLetter(static_cast<unsigned char>(text[at])) ||
                               (text[at] >= '0' && text[at] <= '9')))
            ++at;
        int64_t nameLength = at - nameStart;
        while (at < length && IsBlank(text, at))
            ++at;
        // Fewer than three bytes left ends the whole scan: a final ":5" after a name is never
        // read.
        if (length - at < 3)
            break;
        // Without a colon the scan resumes right after the name's blanks.
        if (text[at] != ':')
            continue;
        ++at;
        // A name over 63 bytes is dropped after its colon, and its value is then scanned as
        // ordinary text, where letters can start new names.
        if (nameLength > kNameMax)
            continue;
        char name[kNameMax + 1];
        memcpy(name, text + nameStart, size_t(nameLength));
        name[nameLength] = 0;
        // Lowercasing makes matching case-blind, so "MD5" and "md5" both reach slot 2.
        CharLowerBuffA(name, DWORD(nameLength));
        int64_t slot = ZR_NameTableFind(kFieldTable, kFieldCount, name);
        while (at < length && IsBlank(text, at))
            ++at;
        int64_t valueStart = at;
        while (at < length && !IsBlank(text, at))
            ++at;
        uint8_t *field = nullptr;
        int64_t size = 0;
        if (slot == 1) {
            field = digest->length;
            size = sizeof digest->length;
        } else if (slot == 2) {
            field = digest->md5;
            size = sizeof digest->md5;
        } else if (slot == 3) {
            field = digest->sha256;
            size = sizeof digest->sha256;
        }
        if (field)
            ZR_ParseBigNumber(field, size, text + valueStart, at - valueStart);
    }
    uint64_t count = 0;
    // Folded big-endian: trailing bytes 1, 2 give 258.
    for (uint8_t byte : digest->length)
        count = count << 8 | byte;
    return count;
}
