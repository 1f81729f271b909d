// Code words of the compiled script and the .zrc writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "compiler/dynarray.h"
#include "runtime/zrruntime.h"

// Capacity of the code-word buffer, the closing null word included.
#define ZRC_WORD_CAPACITY 1048576u

// Class-01 word layout: opcode in bits 29..24, operand in bits 23..0.
#define ZRC_OPERAND_MASK 0x00FFFFFFu
#define ZRC_INLINE 0x00800000u             // operand is an inline number
#define ZRC_INLINE_TAIL 0x00400000u        // the _tail before the number was absorbed
#define ZRC_INLINE_THOUSANDTHS 0x00200000u // the number is value x 1000
#define ZRC_INLINE_VALUE 0x001FFFFFu

enum zrcopcode {
    ZRC_OP_REF = 0,
    ZRC_OP_LABEL = 1,
    ZRC_OP_LINE = 2,
    ZRC_OP_CALL = 3,
    ZRC_OP_POP = 4,
    ZRC_OP_TAIL = 5,
    ZRC_OP_GOTO = 7,
    ZRC_OP_IF = 8,
    ZRC_OP_IFNOT = 9,
    ZRC_OP_RETURN = 10,
    ZRC_OP_TAIL2 = 11,
    ZRC_OP_LINE_TAIL = 12,
    ZRC_OP_LINE_TAIL2 = 13,
    ZRC_OP_IDLEGOTO = 14,
    ZRC_OP_IDLEIF = 15,
    ZRC_OP_IDLEIFNOT = 16,
    ZRC_OP_IDLEIFLESS = 46,
};

inline uint32_t ZrcClass(zrcodeword w) {
    return w >> 30;
}
inline uint32_t ZrcOpcode(zrcodeword w) {
    return (w >> 24) & 0x3F;
}
inline zrcodeword ZrcOpWord(uint32_t opcode, uint32_t operand) {
    return 0x40000000u | (opcode << 24) | (operand & ZRC_OPERAND_MASK);
}

// Opcode of a pseudo-command item (1..13), or -1.
int ZrcPseudoOpcode(uint32_t item);
// Opcode that a _call of the command absorbs (17..45, 47, 52..63), or -1.
int ZrcOperatorOpcode(uint32_t command);

bool IsItemRefCode(zrcodeword word);
bool IsBracketChar(int c);

// Appends the code of one word to the buffer, merging it with the words
// before it. A full buffer is fatal ("Code Words Overflow").
void EncodeWord(const char *word, zrcodeword *buffer, uint32_t *count, uint8_t quoted);

// Cuts the listing into words in place and builds the compiled-script image
// in memory. Every failure is fatal, naming shownPath.
void BuildZrcImage(char *listing, std::vector<uint8_t> *image, const char *shownPath);

// The words of a listing, cut while its lines are written so that the
// listing need not stay for the image. Each text is kept once, in the order
// it first appears; nothing is interned until the image is built, and then
// in the order a cut of the whole listing interns, so that every item takes
// the number it took there.
class zrwordstream {
  public:
    // Cuts the words of text[0, length) that can be told apart from what
    // may follow (all of them when last is set) and returns how many bytes
    // it took; the rest must be passed again at the head of the next text.
    // The text is only read.
    size_t Cut(const char *text, size_t length, bool last);
    // Cut for a line record alone: a quoted path of pathLength bytes, blanks,
    // a line number and the words after it. A record like the last one but
    // for its number takes the words the last one gave without reading its
    // path again.
    size_t CutRecord(const char *text, size_t length, size_t pathLength);

    // For the image builder: the words in order, and the texts they name.
    // A token below kNumberToken names a kept text; one with kNumberToken
    // set a number's code (with kValueToken) or the offset of a text that
    // reads as a number to the cut but is none; one with kBracketToken the
    // bracket (0 to 3 for "(", ")", "{", "}").
    static constexpr uint32_t kNumberToken = 0x40000000u;
    static constexpr uint32_t kBracketToken = 0x80000000u;
    // With kNumberToken: the number's code is read already.
    static constexpr uint32_t kValueToken = 0x20000000u;
    zrcodeword Number(uint32_t token) const { return numbers.data[token & (kValueToken - 1)]; }
    DynamicArray<uint32_t> tokens{1024, true};
    const char *Text(uint32_t token, size_t *length, uint8_t *quoted) const;
    size_t TextCount() const { return size_t(kept.Size()); }
    // Gives back what only the cut and the interning need.
    void ReleaseCodes();
    // Gives back the memory of the texts (the tokens stay). The store may
    // hold them (ZR_ItemsBorrowTexts): only once it is freed.
    void ReleaseTexts();
    // The bytes of the kept texts, each with four zero bytes after it.
    const char *TextsBegin() const { return texts.data; }
    const char *TextsEnd() const { return texts.data + texts.Size(); }
    // Gives back the hash of the texts: nothing more is cut.
    void ReleaseIndex() { std::vector<uint32_t>().swap(slots); }

  private:
    void Word(const char *text, size_t length, uint8_t quoted);
    uint32_t Keep(const char *text, size_t length, uint8_t quoted);
    static constexpr uint32_t kQuoted = 0x80000000u;
    struct zrkepttext {
        uint32_t offset;
        uint32_t lengthQuoted;
    };
    DynamicArray<char> texts{4096, true}; // the kept texts and the numbers, each with a zero byte
    DynamicArray<zrkepttext> kept{1024, true};    // by number, in the order of first meeting
    std::vector<uint32_t> slots;                  // hash of the kept texts: number + 1, 0 when free
    DynamicArray<zrcodeword> numbers{1024, true}; // the codes of the numbers read
    bool stopped = false; // a zero byte or an unclosed last quote ended the cut
    // A quoted word the text ended in: its mark and what of it is read
    // (with its escapes undone).
    // The last line record cut in full: its path and the bytes after its
    // number, and the tokens they gave.
    std::string recordPath, recordTail;
    uint32_t recordPathToken = 0, recordTailToken = 0;
    bool inQuote = false;
    char quoteMark = 0;
    std::string quoted;
};

// Builds the image from the words of a listing cut as it was written: the
// same image as BuildZrcImage of that listing, made in the memory of the
// stream's tokens (valid until they are cleared), its size at *size. Every
// failure is fatal, naming shownPath.
const uint8_t *BuildZrcImageFromWords(zrwordstream *words, size_t *size, const char *shownPath);

// The same, written to path. Every failure is fatal, naming shownPath (path
// when null).
bool WriteZrc(char *listing, const char *path, const char *shownPath = nullptr);

// The image as one gzip member (deflated in one call, CRC and size in its
// trailer); false when it cannot be made.
bool GzipImage(const void *bytes, uint64_t size, std::vector<uint8_t> *member);

// Writes bytes as the whole of path (its "disk:" name, so nothing else in the
// name counts as a prefix); false on any failure.
bool WriteFileBytes(const char *path, const std::vector<uint8_t> &bytes);

// Rewrites path as the gzip stream of the image bytes; false on any failure.
bool GzipFile(const char *path, const void *bytes, uint64_t size);
