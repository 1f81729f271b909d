// Code words and the compiled-script image: the listing is cut into words in
// place, each word is encoded and merged with the two before it, and the
// referenced items are renumbered from 1 in the image.
#include "compiler/zrc.h"

#include <cmath>
#include <cstring>

#include "compiler/commands.h"
#include "compiler/compilestate.h"
#include "compiler/diagnostics.h"
#include "platform/crt.h"

// The .zrc being written, named by the fatal reports of the encoder.

int ZrcPseudoOpcode(uint32_t item) {
    // _call _goto _idlegoto _idleif _idleifless _idleifnot _if _ifnot _label
    // _line _pop _return _tail
    static const uint8_t opcodes[13] = {3, 7, 14, 15, 46, 16, 8, 9, 1, 2, 4, 10, 5};
    return item >= 1 && item <= 13 ? opcodes[item - 1] : -1;
}

namespace {

struct zroperatorentry {
    uint16_t command;
    uint8_t opcode;
};

constexpr zroperatorentry kOperators[] = {
    {657, 17}, {63, 18},  {31, 19},  {733, 20},  {580, 21}, {406, 22}, {766, 23},
    {655, 24}, {589, 25}, {647, 26}, {682, 27},  {16, 28},  {879, 29}, {646, 30},
    {161, 31}, {631, 32}, {311, 33}, {656, 34},  {574, 35}, {413, 36}, {313, 37},
    {312, 38}, {18, 39},  {658, 40}, {1490, 41}, {588, 42}, {590, 43}, {737, 44},
    {738, 45}, {17, 47},  {922, 52}, {923, 53},  {926, 54}, {927, 55}, {928, 56},
    {929, 57}, {930, 58}, {931, 59}, {932, 60},  {934, 61}, {935, 62}, {936, 63},
};

// The opcode of each command number up to the largest that has one (0 for
// none), so that every call word finds its operator in one step.
constexpr uint32_t kOperatorCommands = CMD_XOR + 1;
struct zroperatortable {
    uint8_t opcode[kOperatorCommands];
};

constexpr zroperatortable BuildOperatorTable() {
    zroperatortable table{};
    for (const zroperatorentry &entry : kOperators)
        table.opcode[entry.command] = entry.opcode;
    return table;
}

constexpr zroperatortable kOperatorTable = BuildOperatorTable();

} // namespace

int ZrcOperatorOpcode(uint32_t command) {
    return command < kOperatorCommands && kOperatorTable.opcode[command]
               ? kOperatorTable.opcode[command]
               : -1;
}

bool IsItemRefCode(zrcodeword word) {
    return ZrcClass(word) == 1 && !(word & ZRC_INLINE) && (word & ZRC_OPERAND_MASK) != 0;
}

bool IsBracketChar(int c) {
    return c == '(' || c == ')' || c == '{' || c == '}';
}

static bool IsPlain(zrcodeword w) {
    return (w & ZRC_OPERAND_MASK) == 0;
}

static bool IsOp(zrcodeword w, uint32_t opcode) {
    return ZrcClass(w) == 1 && ZrcOpcode(w) == opcode;
}

// The inline operand of an integer or number word (bits 22..0 without the
// _tail bit), or false when the value does not fit or is not exact.
static bool InlineOperand(zrcodeword p, uint32_t *operand) {
    int64_t v;
    uint32_t thousandths = 0;
    if (ZrcClass(p) == 2) {
        double value = ZR_NumUnpack32(p);
        double scaled = value * 1000.0;
        if (!(scaled > -1048577.0 && scaled < 1048576.0))
            return false;
        v = (int64_t)scaled; // cut toward zero
        if ((double)v / 1000.0 != value)
            return false;
        thousandths = ZRC_INLINE_THOUSANDTHS;
    } else {
        v = (int32_t)p;
    }
    if (v < -1048576 || v > 1048575)
        return false;
    *operand = ((uint32_t)v & ZRC_INLINE_VALUE) | thousandths;
    return true;
}

static void StoreWord(zrcodeword *buffer, uint32_t *count, zrcodeword word) {
    if (*count >= ZRC_WORD_CAPACITY)
        ReportFatal("Code Words Overflow", g_State.zrcPath);
    buffer[(*count)++] = word;
}

namespace {

// The codes of the words of one image by text, while its listing is cut: a
// word met again takes the code that its first meeting interned, since the
// store hands back the same item for the same text. An entry holds where
// its word starts in the listing, which stays in place until the image is
// built: the cut has written a zero byte after each word, so the text
// compares with its length. Words from elsewhere are not kept.
class WordCodes {
  public:
    WordCodes(const char *listing, size_t length) : base(listing), size(length) {}
    bool Holds(const char *text) const {
        return text >= base && size_t(text - base) < size && size < kQuoted;
    }
    bool Find(const char *text, size_t length, uint8_t quoted, zrcodeword *code) const {
        if (entries.empty())
            return false;
        const Entry &entry = entries[Slot(text, length, quoted)];
        if (!entry.at)
            return false;
        *code = entry.code;
        return true;
    }
    void Add(const char *text, size_t length, uint8_t quoted, zrcodeword code) {
        // Linear probing stays short up to three quarters full.
        if ((used + 1) * 4 > entries.size() * 3)
            Grow();
        Entry &entry = entries[Slot(text, length, quoted)];
        if (!entry.at)
            used++;
        entry = {uint32_t(text - base + 1) | (quoted ? kQuoted : 0), code};
    }

  private:
    // at: one past the word's offset in the listing (0: a free slot), with
    // the quoted mark in its top bit.
    static constexpr uint32_t kQuoted = 0x80000000u;
    struct Entry {
        uint32_t at;
        zrcodeword code;
    };
    static_assert(sizeof(Entry) == 8, "entries of two words");
    static uint64_t Hash(const char *text, size_t length, uint8_t quoted) {
        uint64_t h = 1469598103934665603ull ^ quoted;
        for (size_t i = 0; i < length; i++)
            h = (h ^ (unsigned char)text[i]) * 1099511628211ull;
        return h;
    }
    const char *TextOf(const Entry &entry) const { return base + (entry.at & ~kQuoted) - 1; }
    size_t Slot(const char *text, size_t length, uint8_t quoted) const {
        size_t mask = entries.size() - 1;
        uint32_t mark = quoted ? kQuoted : 0;
        for (size_t i = size_t(Hash(text, length, quoted)) & mask;; i = (i + 1) & mask) {
            const Entry &entry = entries[i];
            if (!entry.at)
                return i;
            const char *other = TextOf(entry);
            if ((entry.at & kQuoted) == mark && memcmp(other, text, length) == 0 &&
                other[length] == 0)
                return i;
        }
    }
    void Grow() {
        std::vector<Entry> old;
        old.swap(entries);
        entries.assign(old.empty() ? 1024 : old.size() * 2, Entry{0, 0});
        for (const Entry &entry : old)
            if (entry.at) {
                const char *text = TextOf(entry);
                entries[Slot(text, strlen(text), entry.at & kQuoted ? 1 : 0)] = entry;
            }
    }

    const char *base;
    size_t size;
    std::vector<Entry> entries;
    size_t used = 0;
};

// The cache of the image being cut, or null.
WordCodes *s_WordCodes;

// The words brackets stand for, and their codes while an image is cut.
constexpr const char *kBracketWords[3] = {"_tail", "_call", "_pop"};
zrcodeword s_BracketCodes[3];
bool s_BracketCache; // set while an image is built

// The bracket codes are looked up once per image.
struct zrbracketcache {
    zrbracketcache() {
        for (zrcodeword &code : s_BracketCodes)
            code = ZR_NULL_CODE;
        s_BracketCache = true;
    }
    ~zrbracketcache() { s_BracketCache = false; }
};

// The interned code of a word (the null word when the store cannot grow).
// Numbers (line numbers above all, nearly all different) are read again
// each time, which costs less than remembering them.
zrcodeword WordCode(const char *word, size_t length, uint8_t quoted) {
    for (int b = 0; b < 3; b++)
        if (word == kBracketWords[b] && s_BracketCache) {
            if (s_BracketCodes[b] == ZR_NULL_CODE)
                s_BracketCodes[b] = ZR_CodeFromText(nullptr, word, (int64_t)length);
            return s_BracketCodes[b];
        }
    unsigned char first = (unsigned char)word[0];
    WordCodes *codes =
        s_WordCodes && s_WordCodes->Holds(word) &&
                (quoted || !((first >= '0' && first <= '9') || first == '-' || first == '.'))
            ? s_WordCodes
            : nullptr;
    zrcodeword w;
    if (codes && codes->Find(word, length, quoted, &w))
        return w;
    w = quoted ? ZR_StringCode(word, 0) : ZR_CodeFromText(nullptr, word, (int64_t)length);
    if (codes && w != ZR_NULL_CODE)
        codes->Add(word, length, quoted, w);
    return w;
}

} // namespace

// Appends the interned code of a word, merged with the words before it.
static void EncodeCode(zrcodeword w, uint8_t quoted, zrcodeword *buffer, uint32_t *count) {
    // Interning hands back the null word for a text only when the store
    // could not grow.
    if (w == ZR_NULL_CODE)
        FatalOutOfMemory();
    if (ZrcClass(w) == 1 && (w & ZRC_INLINE))
        ZR_RuntimeInternalError("item number beyond the 23 bits of a code word");
    if (!quoted && ZrcClass(w) == 1) {
        int opcode = ZrcPseudoOpcode(w & ZRC_OPERAND_MASK);
        if (opcode >= 0)
            w = ZrcOpWord((uint32_t)opcode, 0);
    }

    while (*count > 0 && ZrcClass(w) == 1) {
        zrcodeword p = buffer[*count - 1];
        zrcodeword q = *count > 1 ? buffer[*count - 2] : ZR_NULL_CODE;
        bool plain = IsPlain(w);
        if (plain && IsOp(w, ZRC_OP_TAIL) && IsOp(p, ZRC_OP_TAIL)) {
            w = ZrcOpWord(ZRC_OP_TAIL2, p);
            (*count)--;
        } else if (plain && IsOp(w, ZRC_OP_TAIL2) && IsOp(p, ZRC_OP_LINE)) {
            w = ZrcOpWord(ZRC_OP_LINE_TAIL2, p);
            (*count)--;
        } else if (plain && IsOp(w, ZRC_OP_TAIL) && IsOp(p, ZRC_OP_LINE)) {
            w = ZrcOpWord(ZRC_OP_LINE_TAIL, p);
            (*count)--;
        } else if (plain && IsOp(p, ZRC_OP_REF)) {
            w |= p & ZRC_OPERAND_MASK;
            (*count)--;
        } else if (uint32_t operand; plain && ZrcClass(p) != 1 && InlineOperand(p, &operand)) {
            operand |= ZRC_INLINE;
            (*count)--;
            if (*count > 0 && q == ZrcOpWord(ZRC_OP_TAIL, 0)) {
                operand |= ZRC_INLINE_TAIL;
                (*count)--;
            }
            w |= operand;
        } else if (IsOp(w, ZRC_OP_CALL) && !(w & ZRC_INLINE) &&
                   ZrcOperatorOpcode(w & ZRC_OPERAND_MASK) >= 0) {
            w = ZrcOpWord((uint32_t)ZrcOperatorOpcode(w & ZRC_OPERAND_MASK), 0);
        } else {
            break;
        }
    }
    StoreWord(buffer, count, w);
}

// A word of length bytes at word, with a zero byte after it.
static void EncodeWordOf(const char *word, size_t length, zrcodeword *buffer, uint32_t *count,
                         uint8_t quoted) {
    if (!word || (length == 0 && !quoted))
        return;
    if (!quoted && length == 1) {
        if (word[0] == '(' || word[0] == '{')
            word = kBracketWords[0], length = 5;
        else if (word[0] == ')')
            word = kBracketWords[1], length = 5;
        else if (word[0] == '}')
            word = kBracketWords[2], length = 4;
    }
    EncodeCode(WordCode(word, length, quoted), quoted, buffer, count);
}

void EncodeWord(const char *word, zrcodeword *buffer, uint32_t *count, uint8_t quoted) {
    EncodeWordOf(word, word ? strlen(word) : 0, buffer, count, quoted);
}

namespace {

// What each byte of the listing is to the cutter.
enum : uint8_t { kWordByte, kEnd, kQuote, kBlank, kBracket, kSemicolon, kSlash };

struct zrcutclasses {
    uint8_t of[256];
    constexpr zrcutclasses() : of() {
        for (int c = 0; c < 256; c++)
            of[c] = c == 0                                         ? kEnd
                    : c == '"' || c == '\''                        ? kQuote
                    : c == ';'                                     ? kSemicolon
                    : c == '/'                                     ? kSlash
                    : c <= 32 || c > 127                           ? kBlank
                    : c == '(' || c == ')' || c == '{' || c == '}' ? kBracket
                                                                   : kWordByte;
    }
};
constexpr zrcutclasses kCutClasses;

} // namespace

// Passes the words of the listing to the encoder, writing each back in place
// with a zero byte after it. A comment is passed over; nothing reads it after.
static void CutWords(char *text, zrcodeword *buffer, uint32_t *count) {
    static const char *const brackets[4] = {"(", ")", "{", "}"};
    char *pending = nullptr;
    size_t i = 0;
    for (;;) {
        unsigned char c = (unsigned char)text[i];
        uint8_t kind = kCutClasses.of[c];
        if (kind == kWordByte || (kind == kSlash && text[i + 1] != '/')) {
            if (!pending)
                pending = text + i;
            i++;
            continue;
        }
        if (kind == kEnd)
            break;
        text[i] = 0;
        if (pending)
            EncodeWordOf(pending, size_t(text + i - pending), buffer, count, 0);
        pending = nullptr;
        if (kind == kQuote) {
            size_t w = i + 1, r = i + 1;
            bool closed = false;
            for (;;) {
                unsigned char d = (unsigned char)text[r];
                if (d == 0)
                    break;
                if (d == c) {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    unsigned char e = (unsigned char)text[r + 1];
                    if (e == 0) {
                        r++;
                        break;
                    }
                    text[w++] = e == 'b'   ? 8
                                : e == 'n' ? 10
                                : e == 'r' ? 13
                                : e == 't' ? 9
                                           : (char)e;
                    r += 2;
                    continue;
                }
                text[w++] = (char)d;
                r++;
            }
            text[w] = 0;
            EncodeWordOf(text + i + 1, w - (i + 1), buffer, count, 1);
            if (!closed)
                return;
            i = r + 1;
            continue;
        }
        if (kind == kSemicolon || kind == kSlash) {
            i += strcspn(text + i + 1, "\r\n") + 1;
            continue;
        }
        if (kind == kBracket)
            EncodeWordOf(brackets[c == '('   ? 0
                                  : c == ')' ? 1
                                  : c == '{' ? 2
                                             : 3],
                         1, buffer, count, 0);
        i++;
    }
    if (pending)
        EncodeWordOf(pending, size_t(text + i - pending), buffer, count, 0);
}

static uint8_t *PutU32(uint8_t *at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
    return at + 4;
}

// The numbering of an image: each referenced item's number in it (0 for
// none), from 1 in the store's order, and the image's size.
struct zrimageplan {
    uint32_t *newNumber;
    uint32_t itemCount;
    uint64_t size;
};

static zrimageplan PlanImage(const zrcodeword *words, uint32_t count, const char *shownPath) {
    uint32_t high = ZR_Items.highWater;
    zrimageplan plan{(uint32_t *)ZR_MemAlloc(((size_t)high + 1) * sizeof(uint32_t)), 0, 0};
    if (!plan.newNumber)
        FatalOutOfMemory();
    memset(plan.newNumber, 0, ((size_t)high + 1) * sizeof(uint32_t));
    for (uint32_t n = 0; n < count; n++)
        if (IsItemRefCode(words[n]))
            plan.newNumber[words[n] & ZRC_OPERAND_MASK] = 1;
    const zritem *table = ZR_Items.table;
    plan.size = 20 + 4ull * count;
    for (uint32_t n = 1; n <= high; n++) {
        if (!plan.newNumber[n])
            continue;
        if (table[n].length > 0xFFFF)
            ReportFatal("String Too Long", shownPath);
        plan.newNumber[n] = ++plan.itemCount;
        plan.size += 2 + table[n].length;
    }
    if (plan.size > 0xFFFFFFFFu)
        ReportFatal("Failure Writing", g_State.zrcPath);
    return plan;
}

// Writes the image of the plan at out. The words may be those at out + 20,
// where they are written again renumbered.
static void WriteImage(uint8_t *out, const zrcodeword *words, uint32_t count,
                       const zrimageplan &plan) {
    const zritem *table = ZR_Items.table;
    const uint32_t *newNumber = plan.newNumber;
    uint8_t *at = out;
    memcpy(at, "ZRSCRIPT", 8);
    at = PutU32(at + 8, uint32_t(plan.size));
    at = PutU32(at, count);
    at = PutU32(at, plan.itemCount);
    for (uint32_t n = 0; n < count; n++) {
        zrcodeword w = words[n];
        if (IsItemRefCode(w))
            w = (w & ~ZRC_OPERAND_MASK) | newNumber[w & ZRC_OPERAND_MASK];
        at = PutU32(at, w);
    }
    for (uint32_t n = 1; n <= ZR_Items.highWater; n++) {
        if (!newNumber[n])
            continue;
        *at++ = uint8_t(table[n].length);
        *at++ = uint8_t(table[n].length >> 8);
    }
    for (uint32_t n = 1; n <= ZR_Items.highWater; n++) {
        if (!newNumber[n] || table[n].length == 0)
            continue;
        memcpy(at, table[n].data, table[n].length);
        at += table[n].length;
    }
}

// Lays out the image of count code words (the closing null word included).
static void LayOutImage(const zrcodeword *words, uint32_t count, std::vector<uint8_t> *image,
                        const char *shownPath) {
    zrimageplan plan = PlanImage(words, count, shownPath);
    image->assign(size_t(plan.size), 0);
    WriteImage(image->data(), words, count, plan);
    ZR_MemFree(plan.newNumber);
}

void BuildZrcImage(char *listing, std::vector<uint8_t> *image, const char *shownPath) {
    g_State.zrcPath = shownPath;
    zrcodeword *words = (zrcodeword *)ZR_MemAlloc(ZRC_WORD_CAPACITY * sizeof(zrcodeword));
    if (!words)
        FatalOutOfMemory();
    uint32_t count = 0;
    {
        WordCodes codes(listing, strlen(listing));
        s_WordCodes = &codes;
        zrbracketcache brackets;
        try {
            CutWords(listing, words, &count);
        } catch (...) {
            s_WordCodes = nullptr;
            throw;
        }
        s_WordCodes = nullptr;
    }
    StoreWord(words, &count, ZR_NULL_CODE);
    LayOutImage(words, count, image, shownPath);
    ZR_MemFree(words);
}

// Words the image cache does not keep: those read as numbers (line numbers
// above all), which the whole-listing cut reads again at every meeting.
static bool ReadAgain(const char *text, uint8_t quoted) {
    unsigned char first = (unsigned char)text[0];
    return !quoted && ((first >= '0' && first <= '9') || first == '-' || first == '.');
}

static uint64_t TextHash(const char *text, size_t length, uint8_t quoted) {
    uint64_t h = 1469598103934665603ull ^ quoted;
    for (size_t i = 0; i < length; i++)
        h = (h ^ (unsigned char)text[i]) * 1099511628211ull;
    return h;
}

// A slot of the kept texts' hash: the text's number + 1 in its low bits
// (0 for a free slot), the top byte of the text's hash above them, so that
// most texts that differ are told apart without reading them.
constexpr uint32_t kSlotNumberBits = 24;
constexpr uint32_t kSlotNumberMask = (1u << kSlotNumberBits) - 1;

static uint32_t SlotTag(uint64_t hash) {
    return uint32_t(hash >> 56) << kSlotNumberBits;
}

uint32_t zrwordstream::Keep(const char *text, size_t length, uint8_t quoted) {
    uint32_t mark = uint32_t(length) | (quoted ? kQuoted : 0);
    if ((size_t(kept.Size()) + 1) * 4 > slots.size() * 3) {
        // Three quarters full at most: rehashed into twice the slots.
        std::vector<uint32_t> grown(slots.empty() ? 1024 : slots.size() * 2, 0);
        size_t mask = grown.size() - 1;
        for (uint32_t id = 0; id < size_t(kept.Size()); id++) {
            const zrkepttext &entry = kept.data[id];
            uint64_t hash = TextHash(texts.data + entry.offset, entry.lengthQuoted & ~kQuoted,
                                     entry.lengthQuoted & kQuoted ? 1 : 0);
            size_t i = size_t(hash) & mask;
            while (grown[i])
                i = (i + 1) & mask;
            grown[i] = SlotTag(hash) | (id + 1);
        }
        slots.swap(grown);
    }
    size_t mask = slots.size() - 1;
    uint64_t hash = TextHash(text, length, quoted);
    uint32_t tag = SlotTag(hash);
    size_t i = size_t(hash) & mask;
    for (; slots[i]; i = (i + 1) & mask) {
        if ((slots[i] & ~kSlotNumberMask) != tag)
            continue;
        const zrkepttext &entry = kept.data[(slots[i] & kSlotNumberMask) - 1];
        if (entry.lengthQuoted == mark && memcmp(texts.data + entry.offset, text, length) == 0)
            return (slots[i] & kSlotNumberMask) - 1;
    }
    // Far more texts than a listing of the largest size holds.
    if (size_t(kept.Size()) + 1 >= kSlotNumberMask ||
        size_t(texts.Size()) + length + 4 > kNumberToken)
        ReportFatal("Code Words Overflow", g_State.zrcPath);
    uint32_t id = uint32_t(size_t(kept.Size()));
    kept.PushBack(zrkepttext{uint32_t(size_t(texts.Size())), mark});
    texts.AppendRange(text, 0, int64_t(length));
    // Four zero bytes, as the store's own copies end: the store may hold
    // the text where it is.
    texts.AppendRange("\0\0\0", 0, 4);
    slots[i] = tag | (id + 1);
    return id;
}

void zrwordstream::Word(const char *text, size_t length, uint8_t quoted) {
    if (length == 0 && !quoted)
        return;
    if (ReadAgain(length ? text : "", quoted)) {
        // A number's code depends on its text alone; a text that reads as
        // no number is interned, at its place, as the whole cut does.
        zrcodeword code = ZR_CodeNumberFromText(nullptr, text, int64_t(length));
        if (code != ZR_NULL_CODE) {
            if (size_t(numbers.Size()) >= kValueToken)
                ReportFatal("Code Words Overflow", g_State.zrcPath);
            tokens.PushBack(kNumberToken | kValueToken | uint32_t(size_t(numbers.Size())));
            numbers.PushBack(code);
            return;
        }
        if (size_t(texts.Size()) + length + 1 > kValueToken)
            ReportFatal("Code Words Overflow", g_State.zrcPath);
        tokens.PushBack(kNumberToken | uint32_t(size_t(texts.Size())));
        texts.AppendRange(text, 0, int64_t(length));
        texts.PushBack(0);
        return;
    }
    tokens.PushBack(Keep(text, length, quoted));
}

void zrwordstream::ReleaseCodes() {
    kept.Clear();
    std::vector<uint32_t>().swap(slots);
    numbers.Clear();
    std::string().swap(quoted);
}

void zrwordstream::ReleaseTexts() {
    ReleaseCodes();
    texts.Clear();
}

const char *zrwordstream::Text(uint32_t token, size_t *length, uint8_t *quoted) const {
    if (token & kNumberToken) {
        const char *text = texts.data + (token & ~kNumberToken);
        *length = strlen(text);
        *quoted = 0;
        return text;
    }
    const zrkepttext &entry = kept.data[token];
    *length = entry.lengthQuoted & ~kQuoted;
    *quoted = entry.lengthQuoted & kQuoted ? 1 : 0;
    return texts.data + entry.offset;
}

// The first carriage return, line feed or zero byte of text[from, length),
// or length.
static size_t CommentEnd(const char *text, size_t from, size_t length) {
    size_t end = length;
    for (int c : {int('\r'), int('\n'), 0})
        if (const void *found = memchr(text + from, c, end - from))
            end = size_t(static_cast<const char *>(found) - text);
    return end;
}

// The cut of CutWords, on a text that may go on: a word, quoted word or
// comment that reaches the end of the text waits for what follows, unless
// the text is the last. A quoted word is read once however many texts it
// spans.
size_t zrwordstream::Cut(const char *text, size_t length, bool last) {
    static const char brackets[] = "(){}";
    if (stopped)
        return length;
    // A quoted word left open reads on from the start of this text.
    size_t i = 0;
    size_t pending = SIZE_MAX;
    for (;;) {
        // The bytes of a word, in one sweep.
        if (!inQuote && i < length && kCutClasses.of[(unsigned char)text[i]] == kWordByte) {
            if (pending == SIZE_MAX)
                pending = i;
            do
                i++;
            while (i < length && kCutClasses.of[(unsigned char)text[i]] == kWordByte);
        }
        if (inQuote || (i < length && kCutClasses.of[(unsigned char)text[i]] == kQuote)) {
            char mark;
            size_t r;
            // The word so far is in `quoted` once an escape or an earlier
            // text made it differ from the bytes; before that it is read in
            // place. run: the first byte read and not yet in `quoted`.
            bool copied = inQuote;
            if (inQuote) {
                mark = quoteMark;
                r = 0;
            } else {
                if (pending != SIZE_MAX)
                    Word(text + pending, i - pending, 0);
                pending = SIZE_MAX;
                mark = text[i];
                quoted.clear();
                r = i + 1;
            }
            size_t run = r;
            auto flush = [&]() {
                quoted.append(text + run, r - run);
                copied = true;
            };
            bool closed = false, ended = false;
            for (;;) {
                while (r < length) {
                    unsigned char d = (unsigned char)text[r];
                    if (d == (unsigned char)mark || d == '\\' || d == 0)
                        break;
                    r++;
                }
                if (r >= length) {
                    ended = last;
                    break;
                }
                unsigned char d = (unsigned char)text[r];
                if (d == 0) {
                    ended = true;
                    break;
                }
                if (d == (unsigned char)mark) {
                    closed = true;
                    break;
                }
                // A backslash: it waits for the byte it escapes, and one
                // with nothing after it ends the word without itself.
                if (r + 1 >= length && !last)
                    break;
                unsigned char e = r + 1 < length ? (unsigned char)text[r + 1] : 0;
                flush();
                if (e == 0) {
                    r++;
                    run = r;
                    ended = true;
                    break;
                }
                quoted.push_back(e == 'b'   ? 8
                                 : e == 'n' ? 10
                                 : e == 'r' ? 13
                                 : e == 't' ? 9
                                            : (char)e);
                r += 2;
                run = r;
            }
            if (!closed && !ended) {
                // The text ran out inside the word: what is read of it is
                // kept, and the next text goes on from the byte not taken.
                flush();
                inQuote = true;
                quoteMark = mark;
                return r;
            }
            inQuote = false;
            if (copied) {
                flush();
                Word(quoted.data(), quoted.size(), 1);
            } else {
                Word(text + run, r - run, 1);
            }
            if (!closed) {
                stopped = true;
                return length;
            }
            i = r + 1;
            continue;
        }
        if (i >= length) {
            if (!last)
                return pending != SIZE_MAX ? pending : length;
            break;
        }
        unsigned char c = (unsigned char)text[i];
        uint8_t kind = kCutClasses.of[c];
        if (kind == kSlash) {
            if (i + 1 >= length && !last)
                return pending != SIZE_MAX ? pending : i;
            if (i + 1 >= length || text[i + 1] != '/')
                kind = kWordByte;
        }
        if (kind == kWordByte) {
            if (pending == SIZE_MAX)
                pending = i;
            i++;
            continue;
        }
        if (kind == kEnd) {
            stopped = true;
            break;
        }
        if (pending != SIZE_MAX)
            Word(text + pending, i - pending, 0);
        pending = SIZE_MAX;
        if (kind == kSemicolon || kind == kSlash) {
            size_t end = CommentEnd(text, i + 1, length);
            if (end >= length && !last)
                return i;
            i = end;
            continue;
        }
        if (kind == kBracket)
            tokens.PushBack(kBracketToken | uint32_t(strchr(brackets, c) - brackets));
        i++;
    }
    if (pending != SIZE_MAX)
        Word(text + pending, i - pending, 0);
    return length;
}

// Where the number of a line record ends: past the blanks after its path
// and a run of digits, or 0 when there is no such run.
static size_t RecordNumberEnd(const char *text, size_t length, size_t pathLength,
                              size_t *numberStart) {
    size_t i = pathLength;
    while (i < length && text[i] == ' ')
        i++;
    *numberStart = i;
    while (i < length && text[i] >= '0' && text[i] <= '9')
        i++;
    return i > *numberStart && i < length && text[i] == ' ' ? i : 0;
}

size_t zrwordstream::CutRecord(const char *text, size_t length, size_t pathLength) {
    if (stopped || inQuote || pathLength == 0 || pathLength >= length || text[0] != '"' ||
        text[length - 1] != ' ')
        return Cut(text, length, false);
    size_t numberStart;
    size_t numberEnd = RecordNumberEnd(text, length, pathLength, &numberStart);
    if (!numberEnd)
        return Cut(text, length, false);
    if (recordPath.size() == pathLength && memcmp(recordPath.data(), text, pathLength) == 0 &&
        recordTail.size() == length - numberEnd &&
        memcmp(recordTail.data(), text + numberEnd, recordTail.size()) == 0) {
        tokens.PushBack(recordPathToken);
        Word(text + numberStart, numberEnd - numberStart, 0);
        tokens.PushBack(recordTailToken);
        return length;
    }
    // Cut in full, the path apart from the rest (as any split cuts alike).
    // The words are kept for the records to come when the path is one word
    // whole in itself, and the rest the number and one word.
    recordPath.clear();
    int64_t before = tokens.Size();
    size_t taken = Cut(text, pathLength, false);
    if (taken != pathLength)
        return taken;
    bool pathWhole = !stopped && !inQuote && tokens.Size() == before + 1;
    taken += Cut(text + pathLength, length - pathLength, false);
    if (pathWhole && taken == length && !stopped && !inQuote && tokens.Size() == before + 3 &&
        tokens.data[before] < kNumberToken && (tokens.data[before + 1] & kNumberToken) &&
        tokens.data[before + 2] < kNumberToken) {
        recordPath.assign(text, pathLength);
        recordTail.assign(text + numberEnd, length - numberEnd);
        recordPathToken = tokens.data[before];
        recordTailToken = tokens.data[before + 2];
    }
    return taken;
}

const uint8_t *BuildZrcImageFromWords(zrwordstream *stream, size_t *size, const char *shownPath) {
    g_State.zrcPath = shownPath;
    DynamicArray<uint32_t> &tokens = stream->tokens;
    // Interned in the order of first meeting, as the whole-listing cut does.
    stream->ReleaseIndex();
    // The texts stay until the store is freed: it may hold them in place.
    ZR_ItemsBorrowTexts(stream->TextsBegin(), stream->TextsEnd());
    std::vector<zrcodeword> codes(stream->TextCount(), ZR_NULL_CODE);
    // "(" and "{" stand for _tail, ")" for _call, "}" for _pop.
    zrcodeword bracketCodes[4] = {ZR_NULL_CODE, ZR_NULL_CODE, ZR_NULL_CODE, ZR_NULL_CODE};
    uint32_t count = 0;
    zrbracketcache brackets;
    // Each token gives at most one word: the words are written over the
    // tokens already read.
    for (size_t k = 0; k < size_t(tokens.Size()); k++) {
        uint32_t token = tokens.data[k];
        if ((token & zrwordstream::kNumberToken) && (token & zrwordstream::kValueToken)) {
            EncodeCode(stream->Number(token), 0, tokens.data, &count);
            continue;
        }
        if (token & zrwordstream::kBracketToken) {
            zrcodeword &code = bracketCodes[token & 3];
            if (code == ZR_NULL_CODE)
                code = WordCode(kBracketWords[(token & 3) == 1   ? 1
                                              : (token & 3) == 3 ? 2
                                                                 : 0],
                                (token & 3) == 3 ? 4 : 5, 0);
            EncodeCode(code, 0, tokens.data, &count);
            continue;
        }
        size_t length;
        uint8_t quoted;
        const char *text = stream->Text(token, &length, &quoted);
        zrcodeword w;
        if (token & zrwordstream::kNumberToken) {
            w = ZR_StringTextCode(text, (int64_t)length, 0);
        } else if ((w = codes[token]) == ZR_NULL_CODE) {
            w = quoted ? ZR_StringCode(text, 0) : ZR_CodeFromText(nullptr, text, (int64_t)length);
            codes[token] = w;
        }
        EncodeCode(w, quoted, tokens.data, &count);
    }
    if (count == tokens.Size())
        tokens.PushBack(0);
    StoreWord(tokens.data, &count, ZR_NULL_CODE);
    std::vector<zrcodeword>().swap(codes);
    stream->ReleaseCodes();
    // The image takes the place of the words: they move up past its
    // header and are written again renumbered, the items after them.
    zrimageplan plan = PlanImage(tokens.data, count, shownPath);
    if (!tokens.ReserveExactly(int64_t((plan.size + 3) / 4)))
        FatalOutOfMemory();
    uint8_t *out = reinterpret_cast<uint8_t *>(tokens.data);
    memmove(out + 20, out, 4 * size_t(count));
    WriteImage(out, reinterpret_cast<const zrcodeword *>(out + 20), count, plan);
    ZR_MemFree(plan.newNumber);
    *size = size_t(plan.size);
    return out;
}

bool WriteZrc(char *listing, const char *path, const char *shownPath) {
    if (!shownPath)
        shownPath = path;
    FILE *file = PlatformFopen(path, "wb");
    if (!file)
        ReportFatal("Failure Writing", shownPath);
    std::vector<uint8_t> image;
    BuildZrcImage(listing, &image, shownPath);
    bool ok = fwrite(image.data(), 1, image.size(), file) == image.size();
    ok = fclose(file) == 0 && ok;
    if (!ok)
        ReportFatal("Failure Writing", shownPath);
    return true;
}
