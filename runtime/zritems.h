// The item store, tagged values and code words, number and value text.
// Included by runtime/zrruntime.h; include that instead.
#ifndef ZR_RUNTIME_ZRITEMS_H
#define ZR_RUNTIME_ZRITEMS_H

#include <cstddef>
#include <cstdint>

#include "runtime/zrascii.h"
#include "runtime/zrmap.h"
#include "runtime/zrvalue.h"

// ---------------------------------------------------------------------------
// Values and code words
// ---------------------------------------------------------------------------

// zrvalue (runtime/zrvalue.h), top two bits: 00/11 integer, 01 item handle
// (number in bits 55..32), 10 float (sign 61, 9-bit exponent field 60..52,
// mantissa 51..0).

// Code words, top two bits: 00/11 integer literal, 01 item reference, 10 number word.
typedef uint32_t zrcodeword;

#define ZR_NULL_HANDLE 0x4000000000000000ull
#define ZR_NULL_CODE 0x40000000u
#define ZR_TAIL_HIGH 0x80FFFFFFu // high word of the value stack's frame marker
#define ZR_ITEM_NUMBER_MAX 0xFFFFFFu

// One of the instance's value slots: a value and a word for the player.
struct zrvalueslot {
    zrvalue value;
    uint64_t reserved;
};

#define ZR_VALUE_SLOTS 100

// The player's script instance. The library reads only these fields; the
// player adds its own after them. All zero is a valid instance without a
// stack (every push refused) and without variables.
struct zrinstance {
    // The value stack grows down: index 0 is *sp, empty when sp == spEnd,
    // full when sp <= spLimit.
    zrvalue *sp;
    zrvalue *spLimit;
    zrvalue *spEnd;
    int32_t framePos; // depth just after the current frame's marker; 0 none

    uint32_t scriptWord; // the player's; cleared by ZR_ScriptFree
    zrvalue frames;      // ARRAY of frames keyed by level
    zrvalue *script;     // slot of the running script's item; NULL none
    int32_t level;       // current level; 0 holds the globals
    int32_t constantCount;
    zrvalue *constants;      // heap array of statically held handles
    zru32map handleTable;    // item handle -> u32
    zru64map valueTable;     // item handle -> zrvalue
    uint32_t valueSlotsWord; // the player's; cleared by ZR_ScriptFree
    zrvalueslot valueSlots[ZR_VALUE_SLOTS];
    uint8_t changed;       // set whenever variables are created or removed
    zrvalue whenList;      // ARRAY whose values are WHEN items
    uint64_t varsHookFlag; // non-zero: ZR_VarsFreeCommand calls StubVarsChangedHook

    int64_t numberPrecision; // low 32 bits signed: < 0 automatic, else fixed decimals
    uint64_t decimalComma;   // non-zero: ',' separates decimals
    zrvalue specialSourceA;  // underlying of the player's open source-A file
    zrvalue specialSourceB;  // underlying of the player's open source-B file
    uint64_t roundPlaces;    // decimals the rounded packer rounds to; 0 none
    uint64_t utc;            // non-zero: dates and times in UTC
    uint32_t waitField;      // non-zero ends WaitForFlag
    uint64_t gunzip;         // non-zero: gzip files opened for reading are decompressed
    char directory[2048];    // prefix tried for bare file names; zero-terminated
};

// ---------------------------------------------------------------------------
// Item store
// ---------------------------------------------------------------------------

enum zritemtype : uint32_t {
    ZR_TYPE_INVALID = 0,
    ZR_TYPE_STRING = 1,
    ZR_TYPE_LABEL = 2,
    ZR_TYPE_INSTANCE = 3,
    ZR_TYPE_PROGRAM = 4,
    ZR_TYPE_STACK = 5,
    ZR_TYPE_ARRAY = 6,
    ZR_TYPE_ARRAYINDEX = 7,
    ZR_TYPE_IMAGE = 8,
    ZR_TYPE_FONT = 9,
    ZR_TYPE_UNUSED = 10,
    ZR_TYPE_TIMER = 11,
    ZR_TYPE_DLL = 12,
    ZR_TYPE_DLLFUNC = 13,
    ZR_TYPE_MEMBUF = 14,
    ZR_TYPE_MEMDATA = 15,
    ZR_TYPE_FILE = 16,
    ZR_TYPE_FILEDATA = 17,
    ZR_TYPE_QM = 18,
    ZR_TYPE_AREA = 19,
    ZR_TYPE_BITMASK = 20,
    ZR_TYPE_LAYER = 21,
    ZR_TYPE_WHEN = 22,
    ZR_TYPE_HOTSPOT = 23,
    ZR_TYPE_VECTORDATA = 24,
    ZR_TYPE_MEASURE = 25,
    ZR_TYPE_INPUT = 26,
    ZR_TYPE_IMAGEFADE = 27,
    ZR_TYPE_SOUND = 28,
    ZR_TYPE_DATABASE = 29,
    ZR_TYPE_DBFIELDNAME = 30,
    ZR_TYPE_DBINDEX = 31,
    ZR_TYPE_DBCACHE = 32,
    ZR_TYPE_DBRECORDCACHE = 33,
    ZR_TYPE_SCROLLBOX = 34,
    ZR_TYPE_BSTRING = 35,
    ZR_TYPE_WEB = 36,
    ZR_TYPE_POINTER = 37,
    ZR_TYPE_RECT = 38,
    ZR_TYPE_COLOR = 39,
    ZR_TYPE_WINFONT = 40,
    ZR_TYPE_COUNT = 41
};

// bits
#define ZR_ITEM_FIXED 0x01
#define ZR_ITEM_ROOT 0x02
// flags
#define ZR_ITEM_UNIQUE 0x01
#define ZR_ITEM_NATIVE_FUNCTION 0x04
#define ZR_ITEM_INLINE_SLOT 0x08
#define ZR_ITEM_BEING_FREED 0x20
#define ZR_ITEM_NATIVE_NAME 0x40
#define ZR_STATIC_COUNT_MASK 0x3FFF

// One record of the item table; record 0 is never used. In a free record
// length's low 32 bits hold the next free number and type the previous one.
struct zritem {
    char *data; // NULL marks a free record
    uint64_t length;
    uint32_t refCount;  // compared as i32
    uint32_t bucketPos; // 1-based position in its bucket; 0 = not indexed
    uint64_t extra;
    uint32_t type;
    uint16_t staticCount; // low 14 bits count fixed references
    uint8_t bits;
    uint8_t hash;
    uint8_t flags;
};
static_assert(sizeof(zritem) == 48, "item records are 48 bytes");

// The index of interned items: an open-addressed hash table of slots, each
// an item number (0 empty, ZR_INDEX_REMOVED for a removed entry) with the
// upper 32 bits holding the key's hash, whose low bits are also the slot
// where the search starts. An item's bucketPos is its slot plus one.
#define ZR_INDEX_REMOVED 0xFFFFFFFFu
#define ZR_INDEX_MIN_SLOTS 4096u

struct zritemstore {
    zritem *table;   // NULL = no store
    uint64_t *index; // indexSlots slots, a power of two
    uint32_t indexSlots;
    uint32_t indexCount;   // interned items in the index
    uint32_t indexRemoved; // slots of removed entries not yet reused
    uint32_t itemCapacity; // records in use and spare, in steps of 1,024
    uint32_t tableRecords; // records the table's block holds, itemCapacity or more
    uint32_t highWater;
    uint32_t liveCount;
    uint32_t freeHead;
};

// The "0"/"1" constants of ZR_ItemsInit(1).
struct zritemconstants {
    uint8_t made;
    zrvalue zeroHandle;
    zrvalue oneHandle;
    zrcodeword zeroCode;
    zrcodeword oneCode;
};

extern zritemstore ZR_Items;
extern zritemconstants ZR_ItemConstants;

// Raised by every ZR_ItemsInit. Handles kept outside the store remember the
// generation they were made in; one from an older generation counts as
// absent.
uint32_t ZR_ItemsGeneration(void);

void ZR_ItemsInit(uint8_t makeConstants);
void ZR_ItemsFree(void);
// With on set, the texts of interned items are kept until the store is
// freed: they are cut from large chunks, and a released item gives its
// bytes back only then. For a store that is filled once and dropped whole.
void ZR_ItemsKeepTexts(uint8_t on);
// While texts are kept, an interned text whose bytes lie in [begin, end)
// with four zero bytes after them is not copied: the item holds those
// bytes, which the caller keeps unchanged until the store is freed (the
// lending ends then).
void ZR_ItemsBorrowTexts(const void *begin, const void *end);
zrvalue ZR_ItemAdd(const void *data, int64_t length, uint32_t type, uint8_t locked);
zrvalue ZR_ItemAddFixed(const void *data, int64_t length, uint32_t type, uint8_t locked);
zrvalue ZR_ItemAddRoot(const void *data, int64_t length, uint32_t type, uint8_t locked);
zrvalue ZR_ItemAddUniq(const void *data, int64_t length, uint32_t type, uint8_t locked);
// ZR_ItemAddUniq without the copy: the item takes over block, a ZR_MemAlloc
// block holding length bytes and room for 4 more. When no item can be made
// the block stays the caller's and the null handle is returned.
zrvalue ZR_ItemAdoptUniq(void *block, int64_t length, uint32_t type, uint8_t locked);
zrvalue ZR_ItemFindRef(const void *data, int64_t length, uint32_t type);
bool ZR_IsItemValue(zrvalue value);
zrvalue ZR_ItemAddRef(zrvalue value);
void ZR_ItemRelease(zrvalue value);
void ZR_ItemReleaseFixed(zrvalue value);
void ZR_ItemFree(zrvalue handle);
void ZR_ItemFreeIndex(zrcodeword code);
// The closing the store's release of FILE and QM items does: the record of
// a FILE item, and word 1 (a FILE or OS handle value) of a QM item. The file
// layer above registers its two close calls (ZR_FilesInit); until then such
// a release closes nothing. Null unregisters.
struct zrfile;
typedef bool (*zrfilerecordclosefn)(zrfile *record);
typedef bool (*zrfileclosefn)(zrvalue value);
void ZR_ItemsSetFileClose(zrfilerecordclosefn closeRecord, zrfileclosefn closeValue);
zrvalue ZR_ItemResize(zrvalue value, uint64_t newLength);
bool ZR_IsNativeName(const char *text);
int64_t ZR_ItemFind(const void *data, int64_t length, uint32_t type, zritem *key);
int64_t ZR_ItemIndexFind(const zritem *key);

zrvalue ZR_ItemAddText(const char *text, int64_t length, uint8_t locked);
zrvalue ZR_ItemAddCString(const char *text, uint8_t locked);
zrvalue ZR_ItemAddInt(int64_t number);
zrvalue ZR_ItemAddRootName(const char *text, uint8_t locked);
zrcodeword ZR_TextCode(const void *data, int64_t length, uint32_t type, uint8_t locked);
zrcodeword ZR_StringTextCode(const char *text, int64_t length, uint8_t locked);
zrcodeword ZR_StringCode(const char *text, uint8_t locked);
zrcodeword ZR_ValueCode(zrvalue value);
zrcodeword ZR_IndexCode(uint32_t number);
zrvalue ZR_MakeHandle(uint32_t number);
zrvalue ZR_NullHandle(void);
zrcodeword ZR_NullCode(void);
zrcodeword ZR_ZeroCode(void);

// Internals of the store, exposed for its tests.
uint8_t ZR_ItemHash(const void *data, uint64_t length);
// The 32-bit hash of a key (type, length and every byte) that places it in
// the index.
uint32_t ZR_ItemKeyHash(const void *data, uint64_t length, uint32_t type);
int ZR_ItemCompare(const zritem *key, const zritem *record);
uint32_t ZR_GetNextFree(uint8_t locked);
void ZR_ItemIndexInsert(int64_t hint, uint32_t number, const zritem *key, uint8_t locked);
void ZR_ItemIndexRemove(uint32_t number);
void ZR_ItemArrayResize(int32_t which, uint8_t locked);
void ZR_ItemListResizeOne(void **array, uint32_t *count, uint32_t *capacity, uint32_t elementSize,
                          uint8_t locked);
// Makes the index, or grows it (or clears it of removed entries) when one
// more entry would fill it beyond its load limit.
void ZR_ItemIndexResize(uint8_t locked);
void ZR_RegisterCommandNames(void);

// ---------------------------------------------------------------------------
// Makers, packers, conversions
// ---------------------------------------------------------------------------

zrvalue ZR_MakeInt(int64_t number);
zrcodeword ZR_MakeIntCode(int32_t number);
zrvalue ZR_RefCodeToValue(zrcodeword code);
zrvalue ZR_CodeToValue(zrinstance *instance, zrcodeword code);
zrcodeword ZR_NumPack32(double x);
double ZR_NumUnpack32(zrcodeword word);
zrvalue ZR_NumPack64(double x);
zrvalue ZR_NumPack64Rounded(zrinstance *instance, double x);
double ZR_NumUnpack64(zrvalue value);
int32_t ZR_MaxInt(int32_t a, int32_t b);
int32_t ZR_MinInt(int32_t a, int32_t b);

int64_t ZR_ValueToInt(zrinstance *instance, zrvalue value);
int64_t ZR_ValueToInt64(zrinstance *instance, zrvalue value);
int32_t ZR_ValueToInt32(zrinstance *instance, zrvalue value);
int32_t ZR_ValueToInt32NoInstance(zrvalue value);
double ZR_ValueToDouble(zrinstance *instance, zrvalue value);
double ZR_ItemToDouble(zrinstance *instance, zrvalue handle);
int64_t ZR_CodeToInt(zrinstance *instance, zrcodeword code);
int64_t ZR_CodeToInt64(zrinstance *instance, zrcodeword code);
double ZR_CodeToDouble(zrinstance *instance, zrcodeword code);

zrcodeword ZR_CodeNumberFromText(zrinstance *instance, const char *text, int64_t length);
zrcodeword ZR_CodeFromText(zrinstance *instance, const char *text, int64_t length);
zrvalue ZR_ValueNumberFromText(zrinstance *instance, const char *text, int64_t length);
zrvalue ZR_ValueFromText(zrinstance *instance, const char *text, int64_t length);
zrvalue ZR_NumberFromCString(const char *text);
int64_t ZR_ValueToBool(zrvalue value);

bool ZR_IsInteger(zrvalue value);
bool ZR_IsFloat(zrvalue value);
bool ZR_IsFloatLike(zrvalue value);
bool ZR_IsNumeric(zrvalue value);
bool ZR_IsString(zrvalue value);
bool ZR_IsArray(zrvalue value);
bool ZR_IsArrayIndex(zrvalue value);
bool ZR_IsDll(zrvalue value);
bool ZR_IsDllFunc(zrvalue value);
bool ZR_IsWhen(zrvalue value);
bool ZR_CodeIsNull(zrcodeword code);
bool ZR_ValueIsNull(zrvalue value);
bool ZR_CodeEquals(zrcodeword a, zrcodeword b);
bool ZR_ValueEquals(zrvalue a, zrvalue b);
bool ZR_ValueDiffers(zrvalue a, zrvalue b);

struct zrarray;
struct zrarrayindex;
char *ZR_ItemData(zrvalue handle);
uint64_t ZR_ItemLength(zrvalue handle);
uint32_t ZR_GetItemType(zrvalue handle);
zrarray *ZR_ArrayData(zrvalue handle);
zrarrayindex *ZR_ArrayIndexData(zrvalue handle);
void *ZR_DllData(zrvalue handle);
void *ZR_DllFuncData(zrvalue handle);
void *ZR_WhenData(zrvalue handle);
uint64_t ZR_ItemNativeFunction(zrvalue handle);

// Value slots: a slot owns one reference of the item it holds.
zrvalue *ZR_SlotAssign(zrvalue *slot, zrvalue value);
zrvalue *ZR_SlotStoreRef(zrvalue *slot, zrvalue value);
void ZR_SlotRelease(zrvalue *slot);
void ZR_SlotFree(zrvalue *slot);
void ZR_SlotValueRelease(zrvalue *slot);
zrvalue ZR_SlotValueRef(zrvalue *slot);
bool ZR_SlotIsItem(const zrvalue *slot);
bool ZR_SlotIsEmpty(const zrvalue *slot);
bool ZR_SlotIsZeroOrEmpty(const zrvalue *slot);
uint32_t ZR_SlotType(const zrvalue *slot);
uint64_t ZR_SlotLength(const zrvalue *slot);
char *ZR_SlotData(const zrvalue *slot);
bool ZR_SlotIsString(const zrvalue *slot);
bool ZR_SlotIsArray(const zrvalue *slot);
bool ZR_SlotIsArrayIndex(const zrvalue *slot);
zrarray *ZR_SlotArrayData(const zrvalue *slot);
zrarrayindex *ZR_SlotArrayIndexData(const zrvalue *slot);
void ZR_SlotMakeUnique(zrvalue *slot);
void ZR_SlotIntern(zrvalue *slot);
void ZR_SlotCanonical(zrinstance *instance, zrvalue *slot);
zrvalue ZR_SlotToNumber(zrinstance *instance, zrvalue *slot);
zrvalue *ZR_SlotLowerCase(zrinstance *instance, zrvalue *slot);
zrvalue *ZR_SlotUpperCase(zrinstance *instance, zrvalue *slot);
zrvalue ZR_StackBadValue(void);
zrvalue *ZR_StackBadSlot(void);

// ---------------------------------------------------------------------------
// Number text
// ---------------------------------------------------------------------------

// Fixed decimals above this act as it; buffers of ZR_NUMBER_TEXT_MAX bytes
// hold any formatted number (sign, 309 digits, separator, decimals).
#define ZR_FIXED_DECIMALS_MAX 47
#define ZR_NUMBER_TEXT_MAX 384

int64_t ZR_FormatNumber(zrinstance *instance, double x, char *buffer, int64_t capacity,
                        int32_t decimals);
int64_t ZR_IntToText(char *buffer, int64_t number); // buffer of at least 21 bytes
char *ZR_TrimZeros(char *end, const char *start);
double ZR_PowI(double x, int32_t n);
double ZR_PowIU(double x, uint32_t n);
double ZR_TextToDouble(const char *text, int64_t length);
int64_t ZR_TextToInt(const char *text, int64_t length);
int ZR_ClassifyNumberText(const char *text, int64_t length);
bool ZR_IsNumberText(zrvalue handle, uint8_t allowIntegerOrHex, uint8_t allowFraction);
bool ZR_CodeIsNumberText(zrcodeword code, uint8_t allowIntegerOrHex, uint8_t allowFraction);
// The test of ZR_IsNumberText over zero-terminated bytes.
bool ZR_IsNumberBytes(const char *text, uint8_t allowIntegerOrHex, uint8_t allowFraction);

// ---------------------------------------------------------------------------
// Value text
// ---------------------------------------------------------------------------

// The record of a MEASURE item (made by the player).
struct zrmeasure {
    uint64_t header;
    uint8_t hasPixels;
    double pixels;
    uint8_t metric;
    uint8_t points;
    uint8_t hasLength;
    double length; // inches
    uint8_t hasPercent;
    double percent; // 0.5 = 50 %
    double scale;
};

// The data of a BSTRING item: the unit count, then the UTF-16 units and a
// zero unit.
struct zrbstring {
    uint32_t length;
};
inline uint16_t *ZR_BStringUnits(zrbstring *b) {
    return reinterpret_cast<uint16_t *>(reinterpret_cast<char *>(b) + 4);
}

#define ZR_MEASURE_TEXT_MAX 1024

zrvalue ZR_ValueToString(zrinstance *instance, zrvalue value);
zrvalue ZR_ValueToStringItem(zrinstance *instance, zrvalue *slot);
zrvalue ZR_DoubleToString(zrinstance *instance, double x);
zrcodeword ZR_DoubleToStringCode(zrinstance *instance, double x);
zrvalue ZR_ItemToString(zrinstance *instance, zrvalue handle);
int64_t ZR_ValueFormat(zrinstance *instance, char *buffer, zrvalue value, int64_t size);
// Writes into a buffer of ZR_MEASURE_TEXT_MAX bytes.
int64_t ZR_MeasureFormat(const zrmeasure *measure, char *buffer, uint8_t forceZero);
char *ZR_SlotText(zrinstance *instance, zrvalue *slot);
char *ZR_SlotTextNoInstance(zrvalue *slot);
uint64_t ZR_SlotTextLength(zrinstance *instance, zrvalue *slot);
bool ZR_IsMeasure(zrvalue value);
zrmeasure *ZR_MeasureData(zrvalue value);
zrvalue ZR_StringNew(uint64_t n);

zrvalue ZR_BStringNew(const uint16_t *source, uint64_t n);
zrvalue ZR_ValueToBString(zrinstance *instance, zrvalue value);
bool ZR_IsBString(zrvalue value);
bool ZR_SlotIsBString(const zrvalue *slot);
uint64_t ZR_SlotBStringLength(zrinstance *instance, zrvalue *slot);
uint16_t *ZR_SlotBStringChars(zrinstance *instance, zrvalue *slot);

#endif
