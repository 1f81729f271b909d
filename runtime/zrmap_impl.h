// The ordered map's one implementation, as templates over the payload type;
// the public calls of runtime/zrmap.h are thin wrappers around these.
//
// The recursive steps take a link: the address of the pointer that holds a
// subtree (the header's root or a node's left or right), so that a rotation
// or a removal can put another node in the subtree's place. Rotations move
// links only, never nodes or list links, so payload addresses stay valid.
#ifndef ZR_RUNTIME_ZRMAP_IMPL_H
#define ZR_RUNTIME_ZRMAP_IMPL_H

#include <cassert>
#include <cstdint>

#include "runtime/zrruntime.h"

// Steps taken along the list by positional access, for tests to read.
inline thread_local uint64_t ZR_MapWalkSteps = 0;

// -1, 0 or 1 as a sorts before, is equivalent to, or sorts after b. Handles
// (tag 01) after every number and among themselves by raw value; integer
// against float through double; integers signed.
inline int ZR_MapKeyCompare(zrvalue a, zrvalue b) {
    uint64_t ta = a >> 62, tb = b >> 62;
    if (ta == 1 || tb == 1) {
        if (ta != tb)
            return ta == 1 ? 1 : -1;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (ta != 2 && tb != 2) {
        int64_t ia = int64_t(a), ib = int64_t(b);
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    }
    double da = ta == 2 ? ZR_NumUnpack64(a) : double(int64_t(a));
    double db = tb == 2 ? ZR_NumUnpack64(b) : double(int64_t(b));
    return da < db ? -1 : (db < da ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Debug check that callbacks leave their map alone: the maps whose removal
// callbacks are running on this thread.
// ---------------------------------------------------------------------------

#ifndef NDEBUG
#define ZR_MAP_CALLBACK_NESTING 64
inline thread_local const void *ZR_MapCallbackMaps[ZR_MAP_CALLBACK_NESTING];
inline thread_local int ZR_MapCallbackDepth = 0;

inline bool ZR_MapInCallback(const void *map) {
    int n = ZR_MapCallbackDepth < ZR_MAP_CALLBACK_NESTING ? ZR_MapCallbackDepth
                                                          : ZR_MAP_CALLBACK_NESTING;
    for (int i = 0; i < n; i++)
        if (ZR_MapCallbackMaps[i] == map)
            return true;
    return false;
}
#endif

template <typename P> inline void ZR_MapClearCursor(zrmap<P> *map) {
    map->cursorPos = 0;
    map->cursorNode = nullptr;
}

// ---------------------------------------------------------------------------
// Find
// ---------------------------------------------------------------------------

template <typename P> zrmapnode<P> *ZR_MapFindNode(const zrmap<P> *map, zrvalue key) {
    zrmapnode<P> *node = map->root;
    while (node) {
        int c = ZR_MapKeyCompare(key, node->key);
        if (c == 0)
            return node;
        node = c < 0 ? node->left : node->right;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Balance
// ---------------------------------------------------------------------------

template <typename P> inline void ZR_MapUpdateHeight(zrmapnode<P> *node) {
    int32_t hl = node->left ? node->left->height : 0;
    int32_t hr = node->right ? node->right->height : 0;
    node->height = (hl > hr ? hl : hr) + 1;
    node->balance = hr - hl;
}

template <typename P> void ZR_MapRotateLeft(zrmapnode<P> **link) {
    zrmapnode<P> *node = *link;
    zrmapnode<P> *r = node->right;
    if (!r)
        return;
    *link = r;
    node->right = r->left;
    r->left = node;
    ZR_MapUpdateHeight(node);
    if (r->right)
        ZR_MapUpdateHeight(r->right);
    ZR_MapUpdateHeight(r);
}

template <typename P> void ZR_MapRotateRight(zrmapnode<P> **link) {
    zrmapnode<P> *node = *link;
    zrmapnode<P> *l = node->left;
    if (!l)
        return;
    *link = l;
    node->left = l->right;
    l->right = node;
    ZR_MapUpdateHeight(node);
    if (l->left)
        ZR_MapUpdateHeight(l->left);
    ZR_MapUpdateHeight(l);
}

template <typename P> void ZR_MapFixRightHeavy(zrmapnode<P> **link) {
    zrmapnode<P> *node = *link;
    if (node->right && node->right->balance < 0)
        ZR_MapRotateRight(&node->right);
    ZR_MapRotateLeft(link);
}

template <typename P> void ZR_MapFixLeftHeavy(zrmapnode<P> **link) {
    zrmapnode<P> *node = *link;
    if (node->left && node->left->balance > 0)
        ZR_MapRotateLeft(&node->left);
    ZR_MapRotateRight(link);
}

template <typename P> void ZR_MapRebalance(zrmapnode<P> **link) {
    zrmapnode<P> *node = *link;
    if (!node)
        return;
    ZR_MapUpdateHeight(node);
    if (node->balance >= 2)
        ZR_MapFixRightHeavy(link);
    else if (node->balance <= -2)
        ZR_MapFixLeftHeavy(link);
}

// ---------------------------------------------------------------------------
// Insert
// ---------------------------------------------------------------------------

template <typename P> zrmapnode<P> *ZR_MapNewNode(zrvalue key) {
    auto *node = static_cast<zrmapnode<P> *>(ZR_MemAlloc(sizeof(zrmapnode<P>)));
    if (node) {
        node->key = key;
        node->height = 1;
    }
    return node;
}

// What a recursive insert or remove step reports to the frame above.
enum {
    ZR_MAP_DONE = 1,    // a node was found (insert) or removed (remove)
    ZR_MAP_CHANGED = 2, // the subtree's height may have changed
};

// Rebalances the node at link after a change below it. Once a subtree keeps
// its height, every ancestor's height and balance stay exact as they are,
// so the frames above skip their rebalancing.
template <typename P> int ZR_MapRebalanceChanged(zrmapnode<P> **link) {
    int32_t before = (*link)->height;
    ZR_MapRebalance(link);
    return (*link)->height != before ? ZR_MAP_CHANGED : 0;
}

// ZR_MAP_DONE with *out at the existing payload; otherwise *out is the new
// zero payload, or null when no node could be allocated.
template <typename P>
int ZR_MapInsertNode(zrmap<P> *map, zrmapnode<P> **link, zrvalue key, P **out) {
    zrmapnode<P> *node = *link;
    if (!node) {
        node = ZR_MapNewNode<P>(key);
        *out = node ? &node->payload : nullptr;
        if (!node)
            return 0;
        map->first = map->last = node;
        map->count++;
        *link = node;
        return ZR_MAP_CHANGED;
    }
    int c = ZR_MapKeyCompare(key, node->key);
    if (c == 0) {
        *out = &node->payload;
        return ZR_MAP_DONE;
    }
    zrmapnode<P> **childLink = c < 0 ? &node->left : &node->right;
    if (*childLink) {
        int result = ZR_MapInsertNode(map, childLink, key, out);
        if (!(result & ZR_MAP_CHANGED))
            return result;
    } else {
        zrmapnode<P> *child = ZR_MapNewNode<P>(key);
        *out = child ? &child->payload : nullptr;
        if (!child)
            return 0;
        if (c < 0) {
            child->prev = node->prev;
            child->next = node;
            if (node->prev)
                node->prev->next = child;
            else
                map->first = child;
            node->prev = child;
        } else {
            child->next = node->next;
            child->prev = node;
            if (node->next)
                node->next->prev = child;
            else
                map->last = child;
            node->next = child;
        }
        *childLink = child;
        map->count++;
    }
    if (map->noRebalanceOnInsert || map->busy)
        return ZR_MAP_CHANGED;
    return ZR_MapRebalanceChanged(link);
}

// Every insert call starts here: the cursor cache goes whether or not the
// key is new.
template <typename P> int ZR_MapInsert(zrmap<P> *map, zrvalue key, P **out) {
#ifndef NDEBUG
    assert(!map->busy && !ZR_MapInCallback(map) && "insert while the map is being emptied");
#endif
    ZR_MapClearCursor(map);
    return ZR_MapInsertNode(map, &map->root, key, out) & ZR_MAP_DONE;
}

// ---------------------------------------------------------------------------
// Remove and clear
// ---------------------------------------------------------------------------

// Frees the node at link: out of the list, cursor cache cleared, link
// nulled, counted, then the callbacks see its key and payload before the
// memory goes.
template <typename P> void ZR_MapFreeNode(zrmap<P> *map, zrmapnode<P> **link) {
    zrmapnode<P> *node = *link;
    if (node->prev)
        node->prev->next = node->next;
    else
        map->first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        map->last = node->prev;
    ZR_MapClearCursor(map);
    *link = nullptr;
    map->count--;
#ifndef NDEBUG
    if (ZR_MapCallbackDepth < ZR_MAP_CALLBACK_NESTING)
        ZR_MapCallbackMaps[ZR_MapCallbackDepth] = map;
    ZR_MapCallbackDepth++;
#endif
    if (map->onKey)
        map->onKey(&node->key);
    if (map->onValue)
        map->onValue(&node->payload);
#ifndef NDEBUG
    ZR_MapCallbackDepth--;
#endif
    ZR_MemFree(node);
}

template <typename P> inline bool ZR_MapRebalancesOnRemove(const zrmap<P> *map) {
    return !map->noRebalanceOnRemove && !map->busy;
}

// Takes the greatest node out of the subtree at link (whose root has a right
// child): its left subtree takes its place. The right spine is rebalanced on
// the way back, from the taken node's parent up to the subtree's root.
template <typename P>
zrmapnode<P> *ZR_MapTakeGreatest(zrmap<P> *map, zrmapnode<P> **link, int *changed) {
    zrmapnode<P> *node = *link;
    zrmapnode<P> *greatest;
    if (node->right->right) {
        greatest = ZR_MapTakeGreatest(map, &node->right, changed);
    } else {
        greatest = node->right;
        node->right = greatest->left;
        *changed = ZR_MAP_CHANGED;
    }
    if (*changed && ZR_MapRebalancesOnRemove(map))
        *changed = ZR_MapRebalanceChanged(link);
    return greatest;
}

// The in-order predecessor of node, taken out of node's left subtree, with
// node's two subtrees.
template <typename P> zrmapnode<P> *ZR_MapReplaceByPredecessor(zrmap<P> *map, zrmapnode<P> *node) {
    int changed = 0;
    zrmapnode<P> *pred = ZR_MapTakeGreatest(map, &node->left, &changed);
    pred->left = node->left;
    pred->right = node->right;
    return pred;
}

// 0 when the key is absent; ZR_MAP_DONE when its node was removed, with
// ZR_MAP_CHANGED while the heights above still need rebalancing.
template <typename P> int ZR_MapRemoveNode(zrmap<P> *map, zrmapnode<P> **link, zrvalue key) {
    zrmapnode<P> *node = *link;
    if (!node)
        return 0;
    int c = ZR_MapKeyCompare(key, node->key);
    if (c != 0) {
        int result = ZR_MapRemoveNode(map, c < 0 ? &node->left : &node->right, key);
        if (!(result & ZR_MAP_CHANGED) || !ZR_MapRebalancesOnRemove(map))
            return result;
        return ZR_MAP_DONE | ZR_MapRebalanceChanged(link);
    }
    // The replacement: a lone child, L or R when it lacks the inner child,
    // else the in-order predecessor.
    zrmapnode<P> *replacement;
    bool changedBelow = true;
    if (!node->right) {
        replacement = node->left;
        changedBelow = false;
    } else if (!node->left) {
        replacement = node->right;
        changedBelow = false;
    } else if (!node->left->right) {
        replacement = node->left;
        replacement->right = node->right;
    } else if (!node->right->left) {
        replacement = node->right;
        replacement->left = node->left;
    } else {
        replacement = ZR_MapReplaceByPredecessor(map, node);
    }
    int32_t height = node->height;
    ZR_MapFreeNode(map, link);
    *link = replacement;
    if (!changedBelow || !ZR_MapRebalancesOnRemove(map))
        return ZR_MAP_DONE | ZR_MAP_CHANGED;
    ZR_MapRebalance(link);
    return ZR_MAP_DONE | ((*link)->height != height ? ZR_MAP_CHANGED : 0);
}

template <typename P>
int ZR_MapRemove(zrmap<P> *map, zrvalue key, zrmapcallback onKey, zrmapcallback onValue) {
    if (!map)
        return 0;
    if (map->busy)
        return 1;
#ifndef NDEBUG
    assert(!ZR_MapInCallback(map) && "remove from a removal callback of the same map");
#endif
    map->onKey = onKey;
    map->onValue = onValue;
    return ZR_MapRemoveNode(map, &map->root, key) & ZR_MAP_DONE;
}

// Post-order, so each node is a leaf when it is freed.
template <typename P> void ZR_MapFreeSubtree(zrmap<P> *map, zrmapnode<P> **link) {
    zrmapnode<P> *node = *link;
    if (!node)
        return;
    ZR_MapFreeSubtree(map, &node->left);
    ZR_MapFreeSubtree(map, &node->right);
    ZR_MapFreeNode(map, link);
}

template <typename P>
void ZR_MapClearAll(zrmap<P> *map, zrmapcallback onKey, zrmapcallback onValue) {
    if (!map || map->busy)
        return;
    ZR_MapClearCursor(map);
    map->busy = 1;
    map->onKey = onKey;
    map->onValue = onValue;
    ZR_MapFreeSubtree(map, &map->root);
    map->busy = 0;
}

// ---------------------------------------------------------------------------
// Positional access
// ---------------------------------------------------------------------------

// The n-th node in key order (0-based), walked to from the nearest of
// cursor, head and tail; the cursor cache keeps the node reached.
template <typename P> zrmapnode<P> *ZR_MapNodeAtPos(zrmap<P> *map, int64_t n) {
    int64_t count = map->count;
    if (count < 1 || n < 0 || n >= count)
        return nullptr;
    if (map->cursorPos < 0 || map->cursorPos >= count)
        ZR_MapClearCursor(map);
    int64_t pos = map->cursorPos;
    zrmapnode<P> *node = map->cursorNode;
    if (!node) {
        if (n >= count / 2) {
            pos = count - 1;
            node = map->last;
        } else {
            pos = 0;
            node = map->first;
        }
    } else if (pos > n) {
        if (n < pos - n) {
            pos = 0;
            node = map->first;
        }
    } else if (count - 1 - n < n - pos) {
        pos = count - 1;
        node = map->last;
    }
    bool stopped = false;
    while (pos != n) {
        zrmapnode<P> *step = pos > n ? node->prev : node->next;
        if (!step) {
            stopped = true;
            break;
        }
        node = step;
        pos += pos > n ? -1 : 1;
        ZR_MapWalkSteps++;
    }
    map->cursorPos = pos;
    map->cursorNode = node;
    return stopped ? nullptr : node;
}

#endif
