// ARRAY and ARRAYINDEX items, name tables looked up through a cached ARRAY,
// and the named colours. Included by runtime/zrruntime.h.
#ifndef ZR_RUNTIME_ZRARRAY_H
#define ZR_RUNTIME_ZRARRAY_H

#include <cstdint>

#include "runtime/zrmap.h"
#include "runtime/zrvalue.h"

typedef char **zrnametable;
struct zrinstance;

// The record of an ARRAY item.
struct zrarray {
    zrvalue handle; // the item's own handle
    int64_t count;  // agrees with elements.count
    uint64_t reserved1;
    zrvalue label;  // a STRING label prints before the element list
    zrvalue value2; // the player's; the null handle at creation
    uint64_t reserved2;
    uint8_t restoreOnDelete;
    zrinstance *owner;
    uint64_t reserved3;
    zrelementmap elements;
};

#define ZR_ARRAYINDEX_STEPS 32

struct zrarraystep {
    zrvalue key; // owns one reference
    uint8_t isAttribute;
};

// The record of an ARRAYINDEX item: base[key]{key}...
struct zrarrayindex {
    zrvalue handle;
    zrvalue base; // owns one reference
    uint32_t stepCount;
    zrarraystep steps[ZR_ARRAYINDEX_STEPS];
};

zrvalue ZR_ArrayNew(void);
zrvalue ZR_ArrayNewRange(int64_t start, int64_t n);
zrvalue ZR_ArrayNewSized(int64_t n);
zrarray *ZR_SlotArrayEnsure(zrvalue *slot);
int64_t ZR_ArrayCount(zrvalue value);
void ZR_ArrayFree(zrvalue handle);

zrelement *ZR_ArrayFindKey(zrarray *record, zrvalue key, zrelement **out);
zrelement *ZR_ArrayGet(zrvalue *slot, zrvalue key, uint8_t strict);
zrvalue *ZR_ArrayGetAttrib(zrvalue *slot, zrvalue key);
zrelement *ZR_ArrayPut(zrvalue *slot, zrarray *record, zrvalue key, zrvalue value, uint8_t setValue,
                       zrvalue attribute, uint8_t setAttribute);
zrelement *ZR_ArraySetValue(zrvalue *slot, zrvalue key, zrvalue value);
zrelement *ZR_ArraySetAttrib(zrvalue *slot, zrvalue key, zrvalue attribute);
zrelement *ZR_ArraySetValueAttrib(zrvalue *slot, zrvalue key, zrvalue value, zrvalue attribute);
zrelement *ZR_ArrayTouch(zrvalue *slot, zrvalue key);
zrelement *ZR_ArrayTouchEnsure(zrvalue *slot, zrvalue key);
zrelement *ZR_ArrayTouchSub(zrvalue *slot, zrvalue key);
zrelement *ZR_ArrayTouchSubEnsure(zrvalue *slot, zrvalue key);
zrvalue *ZR_ArrayElementSlot(zrvalue *slot, zrvalue key);
zrvalue *ZR_ArrayAttribSlot(zrvalue *slot, zrvalue key);
zrelement *ZR_ArrayAppend(zrvalue *slot, zrvalue value, zrvalue attribute);
zrelement *ZR_ArrayPrepend(zrvalue *slot, zrvalue value, zrvalue attribute);

bool ZR_ArrayElementDelete(zrinstance *instance, zrarray *record, zrelement *element);
void ZR_ArrayDeleteAt(zrinstance *instance, zrarray *record, int64_t position, int64_t n);
bool ZR_ArrayRecordDeleteKey(zrinstance *instance, zrarray *record, zrvalue key);
bool ZR_ArrayDeleteKey(zrinstance *instance, zrvalue *slot, zrvalue key);
bool ZR_ArrayDeletePositions(zrinstance *instance, zrvalue *slot, int64_t position, int64_t n);
void ZR_ArrayPop(zrinstance *instance, zrvalue *slot);
void ZR_ArrayShift(zrinstance *instance, zrvalue *slot);

zrelement *ZR_ArrayRecAt(zrarray *record, int64_t position);
zrelement *ZR_ArrayElementAt(zrarray *record, int64_t position);
zrvalue ZR_ArrayValueAt(zrarray *record, int64_t position);
zrvalue ZR_ArrayFirstValue(zrarray *record);
zrelement *ZR_ArrayFirstElement(zrarray *record);
int32_t ZR_ArrayPositionOfKey(zrarray *record, const zrelement *element);
// The moved element, or NULL when the new key could not be inserted (the
// array is then unchanged).
zrelement *ZR_ArrayElementRekey(zrarray *record, zrelement *element, zrvalue newKey);

zrvalue ZR_ArrayIndexNew(zrvalue base);
zrvalue ZR_ArrayIndexCopy(const zrarrayindex *record);

int64_t ZR_NameTableIndex(zrnametable table, int64_t n, zrvalue name);
int64_t ZR_NameTableLookup(zrnametable table, int64_t n, const char *text);

// The slots of a name table by text, made at its first use; for a table
// whose names (slots 1 to n - 1) never change. Zero-initialised by its owner,
// or made ahead by it: places (mask + 1, a power of two) of slot numbers,
// each name from its hash's place on to the first free one ("+" and "-"
// left out, a later duplicate in the earlier one's place).
struct zrnametextindex {
    const uint32_t *slots; // 0 is an empty place
    uint32_t mask;
};

// The hash the index places a text by (FNV-1a over its bytes).
constexpr uint32_t ZR_NameTextHash(const char *text) {
    uint32_t hash = 2166136261u;
    for (; *text; text++)
        hash = (hash ^ static_cast<unsigned char>(*text)) * 16777619u;
    return hash;
}

// ZR_NameTableLookup for large tables of fixed names: every lookup answers
// the same slot and leaves the store as that lookup would (the first one of
// a store interns the text, makes the dictionary ARRAY and the names as
// roots, in that order), but the ARRAY in slot 0 stays empty and the slot is
// found through index.
int64_t ZR_NameTableLookupText(zrnametable table, int64_t n, const char *text,
                               zrnametextindex *index);
// Gives back the places of an index the lookup made (one that lives as long
// as the process needs none of this).
void ZR_NameTextIndexFree(zrnametextindex *index);

// ---------------------------------------------------------------------------
// Named colours
// ---------------------------------------------------------------------------

// The data of a COLOR item. Components in the order blue, green, red,
// fourth, stored by depth.
struct zrcolor {
    union {
        uint8_t u8[32];
        uint16_t u16[16];
        uint32_t u32[8];
        double f64[4];
    } components;
    int16_t depth; // 8, 16, 32 or 64; anything else reads as 8
    uint8_t unused;
    uint8_t indirect; // non-zero: u32[0] is a colour index the player resolves
};
static_assert(sizeof(zrcolor) == 40, "colour records are 40 bytes");

#define ZR_COLOR_COUNT 39

extern zrcolor ZR_ColorTable[ZR_COLOR_COUNT + 1];
extern const char *const ZR_ColorNames[ZR_COLOR_COUNT + 1];
extern zrvalue ZR_ColorDictionary;

zrcolor *ZR_ColorFromRgb(zrcolor *out, int32_t red, int32_t green, int32_t blue);
zrcolor *ZR_ColorEmpty(zrcolor *out, int32_t depth);
zrvalue ZR_ColorItemCreate(const zrcolor *record);
uint32_t ZR_ColorPack(const zrcolor *record);
uint32_t ZR_ColorToNumber(const zrcolor *record);
uint32_t ZR_Color16To8(const uint16_t components[4]);
uint32_t ZR_Color32To8(const uint32_t components[4]);
uint32_t ZR_ColorFloatTo8(const double components[4]);
uint8_t ZR_UnitToByte(double x);
bool ZR_IsColor(zrvalue value);
zrcolor *ZR_ColorData(zrvalue value);
void ZR_ColorsRegister(void);
bool ZR_ColorLookup(zrvalue *slot);
void ZR_ColorTableInit(void);

#endif
