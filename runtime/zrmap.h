// The ordered map: an AVL tree over zrvalue keys whose nodes are also a
// doubly linked list in key order, with a cursor cache for positional reads.
// One implementation, three payloads: ARRAY elements, u32 and u64 numbers.
// A header of zero bytes is an empty map. The map never changes reference
// counts. Included by runtime/zrruntime.h.
#ifndef ZR_RUNTIME_ZRMAP_H
#define ZR_RUNTIME_ZRMAP_H

#include "runtime/zrvalue.h"
#include <cstdint>

// The payload of an ARRAY element; its address is the element's value slot.
struct zrelement {
    zrvalue value;
    zrvalue key; // copy of the node's key; owns the element's key reference
    zrvalue attribute;
};

// Called during a removal with the address of the removed node's key or
// payload.
typedef void (*zrmapcallback)(void *address);

template <typename Payload> struct zrmapnode {
    uint64_t key;
    Payload payload;
    int32_t balance; // height(right) - height(left)
    int32_t height;  // 1 for a leaf
    zrmapnode *left;
    zrmapnode *right;
    zrmapnode *prev;
    zrmapnode *next;
};

template <typename Payload> struct zrmap {
    zrmapnode<Payload> *root;
    uint32_t count;
    uint8_t noRebalanceOnRemove;
    uint8_t noRebalanceOnInsert;
    uint8_t busy; // a clear is running
    zrmapcallback onKey;
    zrmapcallback onValue;
    zrmapnode<Payload> *first;
    zrmapnode<Payload> *last;
    int64_t cursorPos;
    zrmapnode<Payload> *cursorNode;
};

typedef zrmap<zrelement> zrelementmap;
typedef zrmap<uint32_t> zru32map;
typedef zrmap<uint64_t> zru64map;

bool ZR_MapKeyLess(zrvalue a, zrvalue b);
bool ZR_MapKeyGreater(zrvalue a, zrvalue b);

zrelement *ZR_MapElemFind(zrelementmap *map, zrvalue key);
uint32_t *ZR_MapFind(zru32map *map, zrvalue key);
uint64_t *ZR_MapFind(zru64map *map, zrvalue key);

// 1 when an equivalent key existed (out = its payload), 0 when a node was
// made (out = its zero payload) or could not be allocated (out = NULL).
int ZR_MapElemFindOrInsert(zrelementmap *map, zrvalue key, zrelement **out);
zrelement *ZR_MapElemInsertCopy(zrelementmap *map, zrvalue key, const zrelement *element);
uint32_t *ZR_MapU32Insert(zru32map *map, zrvalue key, uint32_t value);
uint32_t *ZR_MapU32InsertKey(zru32map *map, zrvalue key);
uint64_t *ZR_MapU64Insert(zru64map *map, zrvalue key, uint64_t value);

// 1 when removed or refused during a clear, 0 when absent.
int ZR_MapElemRemove(zrelementmap *map, zrvalue key, zrmapcallback onKey, zrmapcallback onValue);
int ZR_MapU32Remove(zru32map *map, zrvalue key, zrmapcallback onKey, zrmapcallback onValue);
int ZR_MapU64Remove(zru64map *map, zrvalue key, zrmapcallback onKey, zrmapcallback onValue);
void ZR_MapClear(zru32map *map, zrmapcallback onKey, zrmapcallback onValue);
void ZR_MapClear(zru64map *map, zrmapcallback onKey, zrmapcallback onValue);

zrelement *ZR_MapNodeAt(zrelementmap *map, int64_t n);
void ZR_MapSetBulk(zrelementmap *map, uint8_t flag);

#endif
