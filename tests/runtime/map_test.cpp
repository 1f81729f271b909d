// The ordered map: key order, the tree and list invariants against a
// std::map model, removal shapes, clear, bulk mode and the cursor cache.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "runtime/zrmap_impl.h"
#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

namespace {

// Handles are built on this raw value. The key-order cases place it after every number and before
// the item handles.
const zrvalue kNullHandle = 0x4000000000000000ull;

// Integer keys can be read back as the number with a plain int64_t cast, as KeyText and the
// bulk-removal test do.
zrvalue Int(int64_t n) {
    return ZR_MakeInt(n);
}
zrvalue Flt(double x) {
    return ZR_NumPack64(x);
}
// The number is shifted up 32 bits and the kind up 56 bits, and both are ORed onto kNullHandle;
// for example, Handle(3) is kNullHandle | (3 << 32). Handles compare by this raw value, so kind
// bits outrank the number.
zrvalue Handle(uint32_t number, uint32_t kind = 0) {
    return kNullHandle | (uint64_t(kind) << 56) | (uint64_t(number) << 32);
}

// Integers are printed in decimal; floats and handles are printed as the hex of their raw bits, so
// a failure shows the exact key. 32 bytes hold "0x" plus 16 hex digits.
std::string KeyText(zrvalue key) {
    if (ZR_IsInteger(key))
        return std::to_string(int64_t(key));
    char text[32];
    snprintf(text, sizeof text, "%#llx", (unsigned long long)key);
    return text;
}

// "k" for a leaf, "k(left,right)" otherwise, "-" for a missing child.
template <typename P> std::string Shape(const zrmapnode<P> *node) {
    if (!node)
        return "-";
    std::string text = KeyText(node->key);
    if (node->left || node->right)
        text += "(" + Shape(node->left) + "," + Shape(node->right) + ")";
    return text;
}

// The nodes are collected left, self, right, which is the order that the linked list must repeat
// node for node.
template <typename P>
void InOrder(const zrmapnode<P> *node, std::vector<const zrmapnode<P> *> &out) {
    if (!node)
        return;
    InOrder(node->left, out);
    out.push_back(node);
    InOrder(node->right, out);
}

// Height of the subtree, checking every stored height and balance on the way.
template <typename P> int32_t CheckHeights(const zrmapnode<P> *node, std::string &error) {
    if (!node)
        return 0;
    int32_t hl = CheckHeights(node->left, error);
    int32_t hr = CheckHeights(node->right, error);
    int32_t height = (hl > hr ? hl : hr) + 1;
    // Only the first mismatch in post-order is kept, so the message names the deepest wrong node
    // found first.
    if (error.empty() && (node->height != height || node->balance != hr - hl))
        error = "node " + KeyText(node->key) + ": height " + std::to_string(node->height) +
                " balance " + std::to_string(node->balance) + ", expected " +
                std::to_string(height) + " and " + std::to_string(hr - hl);
    if (error.empty() && (node->balance < -1 || node->balance > 1))
        error = "node " + KeyText(node->key) + " out of balance";
    return height;
}

// Every invariant between operations; the keys must be these, bit for bit,
// in this order. Heights are checked unless the map was in bulk mode.
template <typename P>
::testing::AssertionResult MapIsSound(const zrmap<P> &map, const std::vector<zrvalue> &keys,
                                      bool exactHeights = true) {
    std::vector<const zrmapnode<P> *> tree;
    InOrder(map.root, tree);
    std::vector<const zrmapnode<P> *> list;
    const zrmapnode<P> *prev = nullptr;
    // The walk stops after keys.size()+1 nodes, so a cycle in the next links ends in a size
    // mismatch instead of an endless loop.
    for (const zrmapnode<P> *node = map.first; node && list.size() <= keys.size();
         node = node->next) {
        if (node->prev != prev)
            return ::testing::AssertionFailure() << "prev link of " << KeyText(node->key);
        list.push_back(node);
        prev = node;
    }
    // If the walk was cut short by a cycle, the last node reached is not map.last, so this check
    // fails too.
    if (map.last != prev)
        return ::testing::AssertionFailure() << "last is not the list's tail";
    // Node pointers are compared, not keys, so the tree and the list must hold the same nodes in
    // the same order.
    if (tree != list)
        return ::testing::AssertionFailure()
               << "in-order walk (" << tree.size() << " nodes) differs from the list ("
               << list.size() << " nodes)";
    if (map.count != keys.size())
        return ::testing::AssertionFailure()
               << "count " << map.count << ", expected " << keys.size();
    if (list.size() != keys.size())
        return ::testing::AssertionFailure() << list.size() << " nodes, expected " << keys.size();
    for (size_t i = 0; i < list.size(); i++) {
        // Keys are compared bit for bit, so after Flt(3.0) meets a stored Int(3) the node must
        // still hold the integer.
        if (list[i]->key != keys[i])
            return ::testing::AssertionFailure() << "key " << i << " is " << KeyText(list[i]->key)
                                                 << ", expected " << KeyText(keys[i]);
        // Strict less between neighbours also rules out two nodes holding equal keys, such as 3
        // and 3.0.
        if (i > 0 && !ZR_MapKeyLess(list[i - 1]->key, list[i]->key))
            return ::testing::AssertionFailure()
                   << "keys " << i - 1 << " and " << i << " out of order";
    }
    if (keys.empty() && (map.root || map.first || map.last))
        return ::testing::AssertionFailure() << "empty map with links";
    // Bulk mode leaves stored heights and balances stale, so callers that used it pass false to
    // skip this check.
    if (exactHeights) {
        std::string error;
        CheckHeights(map.root, error);
        if (!error.empty())
            return ::testing::AssertionFailure() << error;
    }
    return ::testing::AssertionSuccess();
}

std::vector<zrvalue> Ints(std::initializer_list<int64_t> numbers) {
    std::vector<zrvalue> keys;
    for (int64_t n : numbers)
        keys.push_back(Int(n));
    return keys;
}

// The existed flag is dropped; the payload is returned for a new key and for an existing one
// alike.
zrelement *Put(zrelementmap *map, zrvalue key) {
    zrelement *out = nullptr;
    ZR_MapElemFindOrInsert(map, key, &out);
    return out;
}

// The head is removed until the map is empty. Each removal frees one node, which the fixture's
// live-count check relies on.
void Empty(zrelementmap *map) {
    while (map->first)
        ZR_MapElemRemove(map, map->first->key, nullptr, nullptr);
}

// ZR_MapWalkSteps is a running global counter, so the difference across one call is the number of
// steps that call walked.
uint64_t StepsOf(zrelementmap *map, int64_t n, zrelement **out) {
    uint64_t before = ZR_MapWalkSteps;
    *out = ZR_MapNodeAt(map, n);
    return ZR_MapWalkSteps - before;
}

// Every test leaves the heap as it found it: no node outlives its map.
class Map : public ::testing::Test {
  protected:
    // Every test must free every node it made, through Empty or ZR_MapClear, before TearDown
    // compares the live count.
    void SetUp() override { liveBefore = ZR_MemLiveCount(); }
    void TearDown() override { EXPECT_EQ(ZR_MemLiveCount(), liveBefore) << "nodes leaked"; }
    uint64_t liveBefore = 0;
};

// ---------------------------------------------------------------------------
// Key order
// ---------------------------------------------------------------------------

TEST_F(Map, KeyOrderFollowsTheTags) {
    struct Case {
        const char *what;
        zrvalue a, b;
        bool less;
    } cases[] = {
        {"handles by raw value", Handle(3), Handle(7), true},
        {"handles by raw value, reversed", Handle(7), Handle(3), false},
        {"kind bits count in a handle", Handle(1, 1), Handle(7), false},
        {"kind bits count, reversed", Handle(7), Handle(1, 1), true},
        {"null handle before an item handle", kNullHandle, Handle(1), true},
        {"handle never before a number", Handle(1), Int(-5), false},
        {"null handle after the greatest integer", Int((int64_t(1) << 62) - 1), kNullHandle, true},
        {"null handle after the greatest float", Flt(1e77), kNullHandle, true},
        {"negative integer before a handle", Int(-1), Handle(1), true},
        {"integers signed", Int(-1), Int(1), true},
        {"integers signed, reversed", Int(1), Int(-1), false},
        {"least integer", Int(-(int64_t(1) << 62)), Int(-1), true},
        {"floats", Flt(-2.5), Flt(0.5), true},
        {"float before integer", Flt(2.5), Int(3), true},
        {"integer before float", Int(2), Flt(2.5), true},
        {"integer after float", Int(3), Flt(2.5), false},
        {"3 and 3.0 are one key", Int(3), Flt(3.0), false},
        {"3.0 and 3 are one key", Flt(3.0), Int(3), false},
        {"0 and -0.0 are one key", Int(0), Flt(-0.0), false},
        {"-0.0 and 0 are one key", Flt(-0.0), Int(0), false},
        {"same handle", Handle(4), Handle(4), false},
        {"large integer against float", Int(int64_t(1) << 61), Flt(std::ldexp(1.0, 61) * 1.5),
         true},
    };
    // Each case checks less and greater against each other in both directions. Equal keys such as
    // 3 and 3.0 give false both ways. The 2^61 case compares above 2^53, where a double no longer
    // holds every integer.
    for (const Case &c : cases) {
        EXPECT_EQ(ZR_MapKeyLess(c.a, c.b), c.less) << c.what;
        EXPECT_EQ(ZR_MapKeyGreater(c.b, c.a), c.less) << c.what;
        EXPECT_EQ(ZR_MapKeyGreater(c.a, c.b), ZR_MapKeyLess(c.b, c.a)) << c.what;
    }
}

TEST_F(Map, IntegerAndEqualFloatAreOneKey) {
    zrelementmap map = {};
    zrelement *three = nullptr;
    ASSERT_EQ(ZR_MapElemFindOrInsert(&map, Int(3), &three), 0);
    ASSERT_NE(three, nullptr);
    three->value = Int(33);
    three->attribute = Int(7);

    zrelement *again = nullptr;
    // A float equal to a stored integer finds the integer's node. The call returns 1 and leaves
    // the key, value and attribute as they were.
    EXPECT_EQ(ZR_MapElemFindOrInsert(&map, Flt(3.0), &again), 1);
    EXPECT_EQ(again, three);
    EXPECT_EQ(three->value, Int(33)) << "the payload is kept";
    EXPECT_EQ(three->attribute, Int(7));
    EXPECT_EQ(ZR_MapElemFind(&map, Flt(3.0)), three);
    EXPECT_TRUE(MapIsSound(map, {Int(3)})) << "one node, stored as the integer";
    Empty(&map);
}

TEST_F(Map, NumbersSortBeforeHandles) {
    zrelementmap map = {};
    std::vector<zrvalue> inserted = {Handle(7), Int(7),    kNullHandle,
                                     Handle(3), Flt(2.5),  Handle(1, 2),
                                     Int(-5),   Flt(-0.5), Int((int64_t(1) << 62) - 1)};
    for (zrvalue key : inserted)
        ASSERT_NE(Put(&map, key), nullptr);
    // Numbers come first, ints and floats mixed by value. The null handle follows, then handles by
    // raw value: Handle(1, 2) is last because kind 2 sits at bit 57, above any number bits of
    // Handle(7).
    EXPECT_TRUE(MapIsSound(map, {Int(-5), Flt(-0.5), Flt(2.5), Int(7), Int((int64_t(1) << 62) - 1),
                                 kNullHandle, Handle(3), Handle(7), Handle(1, 2)}));
    Empty(&map);
}

// ---------------------------------------------------------------------------
// Balance and removal
// ---------------------------------------------------------------------------

TEST_F(Map, IncreasingInsertsStayBalanced) {
    zrelementmap map = {};
    std::vector<zrvalue> keys;
    for (int i = 1; i <= 1000; i++) {
        ASSERT_NE(Put(&map, Int(i)), nullptr);
        keys.push_back(Int(i));
    }
    EXPECT_TRUE(MapIsSound(map, keys));
    // A height of 10 is the least that can hold 1000 nodes, because 2^9-1 = 511 < 1000 <= 1023.
    // Ascending inserts therefore leave a tree of the least possible height.
    EXPECT_EQ(map.root->height, 10);
    EXPECT_EQ(map.first->key, Int(1));
    EXPECT_EQ(map.last->key, Int(1000));
    Empty(&map);
}

TEST_F(Map, RemovalPutsTheRightNodeInPlace) {
    struct Case {
        const char *what;
        bool bulk;
        std::vector<int64_t> inserts;
        int64_t removed;
        // The cases trace the replacement rules. A leaf goes; a node without a right or without a
        // left child is replaced by its other child; otherwise the left child L, then the right
        // child R, then the in-order predecessor is used. For example, removing 4 from
        // {4,2,6,1,3,7}: L=2 has a right child, R=6 has no left child, so 6 takes the place.
        const char *shape;
    } cases[] = {
        {"leaf, parent then rotated", false, {2, 1, 3, 4}, 1, "3(2,4)"},
        {"no right child: the left child", false, {3, 2, 4, 1}, 2, "3(1,4)"},
        {"no left child: the right child", false, {2, 1, 3, 4}, 3, "2(1,4)"},
        {"left child without right child: L", false, {2, 1, 3}, 2, "1(-,3)"},
        {"L with a right child, R without left child: R",
         false,
         {4, 2, 6, 1, 3, 7},
         4,
         "6(2(1,3),7)"},
        {"R in place, then rebalanced", false, {4, 2, 6, 3}, 4, "3(2,6)"},
        {"R in place, as placed", true, {4, 2, 6, 3}, 4, "6(2(-,3),-)"},
        {"otherwise the predecessor", false, {5, 2, 8, 1, 4, 7, 9, 3}, 5, "4(2(1,3),8(7,9))"},
        {"predecessor at the end of a longer spine",
         false,
         {8, 4, 12, 2, 6, 10, 14, 7},
         8,
         "7(4(2,6),12(10,14))"},
        {"predecessor's old parent rebalanced",
         false,
         {6, 2, 9, 1, 4, 8, 10, 0, 11},
         6,
         "4(1(0,2),9(8,10(-,11)))"},
        {"predecessor, as placed",
         true,
         {6, 2, 9, 1, 4, 8, 10, 0, 11},
         6,
         "4(2(1(0,-),-),9(8,10(-,11)))"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        zrelementmap map = {};
        std::map<int64_t, zrelement *> payloads;
        for (int64_t k : c.inserts)
            payloads[k] = Put(&map, Int(k));
        // Bulk mode is set only after the inserts, so the tree is balanced and only the removal
        // skips rebalancing. "As placed" rows show the raw result: 6(2(-,3),-) is left-heavy and,
        // without bulk mode, is rotated into 3(2,6).
        ZR_MapSetBulk(&map, c.bulk);
        ASSERT_EQ(ZR_MapElemRemove(&map, Int(c.removed), nullptr, nullptr), 1);
        EXPECT_EQ(Shape(map.root), c.shape);
        payloads.erase(c.removed);
        std::vector<zrvalue> keys;
        for (auto &entry : payloads) {
            keys.push_back(Int(entry.first));
            // Payload pointers stay valid after the removal, so the removal relinks nodes instead
            // of copying payloads between them.
            EXPECT_EQ(ZR_MapElemFind(&map, Int(entry.first)), entry.second) << "nodes never move";
        }
        EXPECT_TRUE(MapIsSound(map, keys, !c.bulk));
        ZR_MapSetBulk(&map, 1);
        Empty(&map);
        ZR_MapSetBulk(&map, 0);
    }
}

TEST_F(Map, RemoveAbsentKeyLeavesMapAndCursor) {
    zrelementmap map = {};
    for (int i = 1; i <= 4; i++)
        Put(&map, Int(i * 10));
    // Reading position 2 (key 30) caches it as the cursor, which the absent removals below must
    // leave as it is.
    zrelement *at = ZR_MapNodeAt(&map, 2);
    ASSERT_NE(at, nullptr);
    zrmapnode<zrelement> *cursor = map.cursorNode;
    std::string shape = Shape(map.root);

    EXPECT_EQ(ZR_MapElemRemove(&map, Int(25), nullptr, nullptr), 0);
    EXPECT_EQ(ZR_MapElemRemove(&map, kNullHandle, nullptr, nullptr), 0);
    EXPECT_EQ(map.cursorPos, 2);
    EXPECT_EQ(map.cursorNode, cursor);
    EXPECT_EQ(Shape(map.root), shape);
    EXPECT_TRUE(MapIsSound(map, Ints({10, 20, 30, 40})));

    // Removing a present key, here Int(30) by its equal float, resets the cache to a null node and
    // position 0.
    EXPECT_EQ(ZR_MapElemRemove(&map, Flt(30.0), nullptr, nullptr), 1)
        << "the integer key, by its float";
    EXPECT_EQ(map.cursorNode, nullptr);
    EXPECT_EQ(map.cursorPos, 0);
    EXPECT_TRUE(MapIsSound(map, Ints({10, 20, 40})));
    Empty(&map);
}

// What a removal callback sees of its map.
struct removalview {
    // The callbacks get only an address, so the map they inspect is passed through this global.
    zrelementmap *map;
    std::vector<std::string> events;
};
removalview gRemoval;

// The callback checks whether the key's address still belongs to a listed node and whether a
// cursor is cached. The expected "key 5 count 4" shows the node already unlinked, the count
// lowered and the cache cleared when the callback runs.
void RecordRemovedKey(void *address) {
    zrelementmap *map = gRemoval.map;
    zrvalue key = *static_cast<zrvalue *>(address);
    bool inList = false;
    for (auto *node = map->first; node; node = node->next)
        inList = inList || &node->key == address;
    gRemoval.events.push_back("key " + KeyText(key) + " count " + std::to_string(map->count) +
                              (inList ? " listed" : "") + (map->cursorNode ? " cursor" : ""));
}

// The value callback gets the address of the node's element payload.
void RecordRemovedValue(void *address) {
    gRemoval.events.push_back("value " + KeyText(static_cast<zrelement *>(address)->value));
}

TEST_F(Map, FreedNodeIsOutBeforeTheCallbacks) {
    zrelementmap map = {};
    gRemoval = {&map, {}};
    for (int i = 1; i <= 5; i++)
        Put(&map, Int(i))->value = Int(i * 100);
    ZR_MapNodeAt(&map, 4);
    ASSERT_NE(map.cursorNode, nullptr);

    EXPECT_EQ(ZR_MapElemRemove(&map, Flt(5.0), RecordRemovedKey, RecordRemovedValue), 1);
    EXPECT_EQ(ZR_MapElemRemove(&map, Int(2), nullptr, RecordRemovedValue), 1);
    EXPECT_EQ(ZR_MapElemRemove(&map, Int(1), RecordRemovedKey, nullptr), 1);
    // For one removal the key callback runs before the value callback. Either callback may be null
    // on its own and is then skipped.
    std::vector<std::string> expected = {"key 5 count 4", "value 500", "value 200",
                                         "key 1 count 2"};
    EXPECT_EQ(gRemoval.events, expected);
    // The header keeps the callback pair from the last removal.
    EXPECT_EQ(map.onKey, RecordRemovedKey) << "the last pair stays in the header";
    EXPECT_EQ(map.onValue, nullptr);
    EXPECT_TRUE(MapIsSound(map, Ints({3, 4})));
    Empty(&map);
}

// ---------------------------------------------------------------------------
// Clear
// ---------------------------------------------------------------------------

struct clearview {
    // This view serves the clear callbacks the same way removalview serves the removal callbacks.
    zru32map *map;
    std::vector<std::string> events;
};
clearview gClear;

void RecordClearedKey(void *address) {
    zrvalue key = *static_cast<zrvalue *>(address);
    // The clear is in progress, so this call must remove nothing. It returns 1 every time, yet the
    // count still drops by exactly one per freed node.
    int refused = ZR_MapU32Remove(gClear.map, Int(4), nullptr, nullptr);
    gClear.events.push_back("key " + KeyText(key) + " count " + std::to_string(gClear.map->count) +
                            " remove " + std::to_string(refused));
}

void RecordClearedValue(void *address) {
    gClear.events.push_back("value " + std::to_string(*static_cast<uint32_t *>(address)));
}

TEST_F(Map, ClearFreesPostOrderAndRefusesRemoval) {
    zru32map map = {};
    gClear = {&map, {}};
    for (int i = 1; i <= 7; i++)
        ASSERT_NE(ZR_MapU32Insert(&map, Int(i), uint32_t(i * 10)), nullptr);
    // Seven ascending keys make the complete tree 4(2(1,3),6(5,7)), so the post-order free
    // sequence is 1,3,2,5,7,6,4.
    ASSERT_EQ(Shape(map.root), "4(2(1,3),6(5,7))");

    ZR_MapClear(&map, RecordClearedKey, RecordClearedValue);
    std::vector<std::string> expected;
    int order[] = {1, 3, 2, 5, 7, 6, 4};
    for (int i = 0; i < 7; i++) {
        // The count seen in the key callback has already been lowered for that node: 6 after the
        // first node is freed, 0 after the last.
        expected.push_back("key " + std::to_string(order[i]) + " count " + std::to_string(6 - i) +
                           " remove 1");
        expected.push_back("value " + std::to_string(order[i] * 10));
    }
    EXPECT_EQ(gClear.events, expected);
    EXPECT_TRUE(MapIsSound(map, {}));
    // The busy mark is dropped at the end of the clear, so the map answers removals again.
    EXPECT_EQ(map.busy, 0);

    // Not busy any more: removal answers again.
    ZR_MapU32InsertKey(&map, Int(4));
    EXPECT_EQ(ZR_MapU32Remove(&map, Int(4), nullptr, nullptr), 1);
    EXPECT_EQ(ZR_MapU32Remove(&map, Int(4), nullptr, nullptr), 0);
}

TEST_F(Map, ClearOfU64MapWithoutCallbacks) {
    zru64map map = {};
    // 7919 and 1000 share no factor, so i*7919 % 1000 gives 300 distinct handle numbers in
    // scattered order.
    for (int i = 0; i < 300; i++)
        ZR_MapU64Insert(&map, Handle(uint32_t(i * 7919 % 1000)), uint64_t(i));
    ZR_MapNodeAtPos(&map, 5);
    ZR_MapClear(&map, nullptr, nullptr);
    EXPECT_TRUE(MapIsSound(map, {}));
    // The clear also drops the cursor that ZR_MapNodeAtPos cached. A second clear of the empty map
    // leaves it sound.
    EXPECT_EQ(map.cursorNode, nullptr);
    ZR_MapClear(&map, nullptr, nullptr);
    EXPECT_TRUE(MapIsSound(map, {}));
}

// ---------------------------------------------------------------------------
// Inserts of the number maps
// ---------------------------------------------------------------------------

TEST_F(Map, NumberInsertsKeepExistingValues) {
    zru32map small = {};
    uint32_t *a = ZR_MapU32Insert(&small, Int(5), 55);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*a, 55u);
    // Both insert forms return null for a key that is present, including one present as an equal
    // float, and do not overwrite its value.
    EXPECT_EQ(ZR_MapU32Insert(&small, Flt(5.0), 66), nullptr);
    EXPECT_EQ(ZR_MapU32InsertKey(&small, Int(5)), nullptr);
    EXPECT_EQ(*a, 55u);
    uint32_t *b = ZR_MapU32InsertKey(&small, Handle(9));
    ASSERT_NE(b, nullptr);
    // InsertKey makes a new payload zero.
    EXPECT_EQ(*b, 0u);
    EXPECT_EQ(ZR_MapFind(&small, Flt(5.0)), a);
    EXPECT_EQ(ZR_MapFind(&small, Handle(9)), b);
    // Handle(9, 1) differs from Handle(9) in its kind bits, so it is a different key.
    EXPECT_EQ(ZR_MapFind(&small, Handle(9, 1)), nullptr);
    ZR_MapClear(&small, nullptr, nullptr);

    zru64map large = {};
    uint64_t *c = ZR_MapU64Insert(&large, kNullHandle, ~uint64_t(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ZR_MapU64Insert(&large, kNullHandle, 1), nullptr);
    EXPECT_EQ(*c, ~uint64_t(0));
    EXPECT_EQ(ZR_MapFind(&large, kNullHandle), c);
    EXPECT_EQ(ZR_MapFind(&large, Int(0)), nullptr) << "the null handle is not the integer 0";
    EXPECT_EQ(ZR_MapU64Remove(&large, kNullHandle, nullptr, nullptr), 1);
    EXPECT_TRUE(MapIsSound(large, {}));
}

TEST_F(Map, InsertCopyOnlyForNewKeys) {
    zrelementmap map = {};
    zrelement element = {Int(1), Int(2), Int(3)};
    zrelement *copy = ZR_MapElemInsertCopy(&map, Int(8), &element);
    ASSERT_NE(copy, nullptr);
    // For a new key, InsertCopy copies the whole element, byte for byte.
    EXPECT_EQ(memcmp(copy, &element, sizeof element), 0);
    zrelement other = {Int(4), Int(5), Int(6)};
    EXPECT_EQ(ZR_MapElemInsertCopy(&map, Flt(8.0), &other), nullptr);
    EXPECT_EQ(memcmp(copy, &element, sizeof element), 0) << "nothing copied over an existing key";
    Empty(&map);
}

// A node that cannot be had adds nothing: every insert answers "no payload"
// and the map, its count and its links stay as they were.
TEST_F(Map, FailedNodeAllocationLeavesTheMapAlone) {
    zrelementmap elements = {};
    zru32map small = {};
    zru64map large = {};
    ASSERT_NE(Put(&elements, Int(1)), nullptr);
    ASSERT_NE(ZR_MapU32Insert(&small, Int(1), 1), nullptr);
    ASSERT_NE(ZR_MapU64Insert(&large, Int(1), 1), nullptr);

    // Heap allocations fail from here until the (0, 0) call below, which comes before the
    // soundness checks and the cleanup.
    PlatformFailHeapAllocations(0, ULONG_MAX);
    // out starts pointing at itself, a non-null value, so the test can see that the failed insert
    // writes null into it.
    zrelement *out = reinterpret_cast<zrelement *>(&out);
    EXPECT_EQ(ZR_MapElemFindOrInsert(&elements, Int(2), &out), 0);
    EXPECT_EQ(out, nullptr);
    zrelement element = {Int(7), Int(2), Int(8)};
    EXPECT_EQ(ZR_MapElemInsertCopy(&elements, Int(2), &element), nullptr);
    EXPECT_EQ(ZR_MapU32Insert(&small, Int(2), 2), nullptr);
    EXPECT_EQ(ZR_MapU32InsertKey(&small, Int(2)), nullptr);
    EXPECT_EQ(ZR_MapU64Insert(&large, Int(2), 2), nullptr);
    // An existing key needs no memory.
    EXPECT_EQ(ZR_MapElemFindOrInsert(&elements, Int(1), &out), 1);
    EXPECT_NE(out, nullptr);
    PlatformFailHeapAllocations(0, 0);

    EXPECT_TRUE(MapIsSound(elements, Ints({1})));
    EXPECT_TRUE(MapIsSound(small, Ints({1})));
    EXPECT_TRUE(MapIsSound(large, Ints({1})));
    Empty(&elements);
    ZR_MapClear(&small, nullptr, nullptr);
    ZR_MapClear(&large, nullptr, nullptr);
}

// With a null map, every call returns 0 or null and writes null into out; Clear and SetBulk just
// return.
TEST_F(Map, NullMapGivesNeutralResults) {
    zrelement *out = reinterpret_cast<zrelement *>(&out);
    EXPECT_EQ(ZR_MapElemFindOrInsert(nullptr, Int(1), &out), 0);
    EXPECT_EQ(out, nullptr);
    zrelement element = {};
    EXPECT_EQ(ZR_MapElemInsertCopy(nullptr, Int(1), &element), nullptr);
    EXPECT_EQ(ZR_MapElemFind(nullptr, Int(1)), nullptr);
    EXPECT_EQ(ZR_MapFind(static_cast<zru32map *>(nullptr), Int(1)), nullptr);
    EXPECT_EQ(ZR_MapFind(static_cast<zru64map *>(nullptr), Int(1)), nullptr);
    EXPECT_EQ(ZR_MapU32Insert(nullptr, Int(1), 1), nullptr);
    EXPECT_EQ(ZR_MapU32InsertKey(nullptr, Int(1)), nullptr);
    EXPECT_EQ(ZR_MapU64Insert(nullptr, Int(1), 1), nullptr);
    EXPECT_EQ(ZR_MapElemRemove(nullptr, Int(1), nullptr, nullptr), 0);
    EXPECT_EQ(ZR_MapU32Remove(nullptr, Int(1), nullptr, nullptr), 0);
    EXPECT_EQ(ZR_MapU64Remove(nullptr, Int(1), nullptr, nullptr), 0);
    ZR_MapClear(static_cast<zru32map *>(nullptr), nullptr, nullptr);
    ZR_MapClear(static_cast<zru64map *>(nullptr), nullptr, nullptr);
    EXPECT_EQ(ZR_MapNodeAt(nullptr, 0), nullptr);
    ZR_MapSetBulk(nullptr, 1);
}

// ---------------------------------------------------------------------------
// Bulk mode
// ---------------------------------------------------------------------------

TEST_F(Map, BulkInsertsKeepOrderWithoutHeights) {
    zrelementmap map = {};
    ZR_MapSetBulk(&map, 1);
    // One call sets both flags, so bulk mode skips rebalancing on insert and on remove alike.
    EXPECT_EQ(map.noRebalanceOnInsert, 1);
    EXPECT_EQ(map.noRebalanceOnRemove, 1);
    std::vector<zrvalue> keys;
    std::vector<zrelement *> payloads;
    for (int i = 1; i <= 100; i++) {
        payloads.push_back(Put(&map, Int(i)));
        keys.push_back(Int(i));
    }
    EXPECT_TRUE(MapIsSound(map, keys, false));
    int depth = 0;
    // Ascending inserts without rotation hang every node on the right, a spine 100 nodes deep.
    // Each node keeps the height 1 and balance 0 it was created with.
    for (auto *node = map.root; node; node = node->right, depth++) {
        EXPECT_EQ(node->height, 1);
        EXPECT_EQ(node->balance, 0);
        EXPECT_EQ(node->left, nullptr);
    }
    EXPECT_EQ(depth, 100) << "no rotation";
    for (int i = 1; i <= 100; i++)
        EXPECT_EQ(ZR_MapElemFind(&map, Flt(i)), payloads[i - 1]) << i;
    Empty(&map);
    ZR_MapSetBulk(&map, 0);
    EXPECT_EQ(map.noRebalanceOnInsert, 0);
    EXPECT_EQ(map.noRebalanceOnRemove, 0);
    EXPECT_TRUE(MapIsSound(map, {}));
}

TEST_F(Map, BulkRemovalsLeaveHeightsAlone) {
    zrelementmap map = {};
    for (int i = 1; i <= 15; i++)
        Put(&map, Int(i));
    std::map<int, std::pair<int32_t, int32_t>> before;
    for (auto *node = map.first; node; node = node->next)
        before[int(int64_t(node->key))] = {node->height, node->balance};

    // The tree was balanced before bulk mode, so the saved heights are valid. The removals include
    // inner nodes, such as 8 at the root of 15 ascending keys, yet no node's stored height or
    // balance changes.
    ZR_MapSetBulk(&map, 1);
    int removed[] = {8, 1, 2, 12, 13, 14};
    for (int k : removed) {
        ASSERT_EQ(ZR_MapElemRemove(&map, Int(k), nullptr, nullptr), 1);
        before.erase(k);
    }
    std::vector<zrvalue> keys;
    for (auto *node = map.first; node; node = node->next) {
        int k = int(int64_t(node->key));
        keys.push_back(node->key);
        EXPECT_EQ(node->height, before[k].first) << k;
        EXPECT_EQ(node->balance, before[k].second) << k;
    }
    EXPECT_TRUE(MapIsSound(map, Ints({3, 4, 5, 6, 7, 9, 10, 11, 15}), false));
    Empty(&map);
    ZR_MapSetBulk(&map, 0);
}

// ---------------------------------------------------------------------------
// Positional access
// ---------------------------------------------------------------------------

TEST_F(Map, PositionalAccessStartsFromTheNearestEnd) {
    zrelementmap map = {};
    zrelement *payload[4];
    for (int i = 0; i < 4; i++)
        payload[i] = Put(&map, Int(i * 10));
    zrelement *out = nullptr;

    // ZR_MapNodeAt walks from the head, the tail or the cached cursor, whichever is nearest.
    // Position 1 of 4 is one step from the head.
    EXPECT_EQ(StepsOf(&map, 1, &out), 1u) << "position 1 from the head";
    EXPECT_EQ(out, payload[1]);
    EXPECT_EQ(map.cursorPos, 1);

    // Inserting a key that already exists still clears the cursor, so position 2 is reached from
    // the tail in one step.
    Put(&map, Int(0));
    ASSERT_EQ(map.cursorNode, nullptr);
    EXPECT_EQ(StepsOf(&map, 2, &out), 1u) << "position 2 from the tail";
    EXPECT_EQ(out, payload[2]);

    // In turn either way: one step each, none where an end is nearer.
    struct Read {
        int n;
        uint64_t steps;
    } reads[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {2, 1}, {1, 1}, {0, 0}, {0, 0}};
    for (const Read &r : reads) {
        EXPECT_EQ(StepsOf(&map, r.n, &out), r.steps) << r.n;
        EXPECT_EQ(out, payload[r.n]);
        EXPECT_EQ(map.cursorPos, r.n);
    }

    // A long walk in order costs one step per position.
    for (int i = 4; i < 1000; i++)
        Put(&map, Int(i * 10));
    uint64_t total = 0;
    for (int n = 0; n < 1000; n++)
        total += StepsOf(&map, n, &out);
    EXPECT_EQ(total, 998u) << "0 and 999 are ends";
    Empty(&map);
}

TEST_F(Map, PositionOutOfRangeLeavesTheCache) {
    zrelementmap map = {};
    EXPECT_EQ(ZR_MapNodeAt(&map, 0), nullptr);
    for (int i = 0; i < 4; i++)
        Put(&map, Int(i));
    ZR_MapNodeAt(&map, 2);
    zrmapnode<zrelement> *cursor = map.cursorNode;
    int64_t positions[] = {-1, 4, INT64_MIN, INT64_MAX};
    // Negative positions and positions at or past the count return null without a walk and leave
    // the cached position and node as they were; INT64_MIN and INT64_MAX test the extremes.
    for (int64_t n : positions) {
        zrelement *out = reinterpret_cast<zrelement *>(&out);
        EXPECT_EQ(StepsOf(&map, n, &out), 0u) << n;
        EXPECT_EQ(out, nullptr) << n;
        EXPECT_EQ(map.cursorPos, 2) << n;
        EXPECT_EQ(map.cursorNode, cursor) << n;
    }
    Empty(&map);
}

TEST_F(Map, EveryInsertCallClearsTheCache) {
    zrelementmap elements = {};
    zru32map small = {};
    zru64map large = {};
    for (int i = 0; i < 4; i++) {
        Put(&elements, Int(i));
        ZR_MapU32Insert(&small, Int(i), 0);
        ZR_MapU64Insert(&large, Int(i), 0);
    }
    zrelement element = {};
    struct Case {
        const char *what;
        int target; // 0 elements, 1 small, 2 large
        void (*insert)(zrelementmap *, zru32map *, zru64map *, zrelement *);
    } cases[] = {
        {"find-or-insert", 0,
         [](zrelementmap *m, zru32map *, zru64map *, zrelement *) { Put(m, Flt(1.0)); }},
        {"insert-copy", 0,
         [](zrelementmap *m, zru32map *, zru64map *, zrelement *e) {
             ZR_MapElemInsertCopy(m, Int(2), e);
         }},
        {"u32 insert", 1,
         [](zrelementmap *, zru32map *m, zru64map *, zrelement *) {
             ZR_MapU32Insert(m, Int(3), 1);
         }},
        {"u32 insert key", 1,
         [](zrelementmap *, zru32map *m, zru64map *, zrelement *) {
             ZR_MapU32InsertKey(m, Int(0));
         }},
        {"u64 insert", 2,
         [](zrelementmap *, zru32map *, zru64map *m, zrelement *) {
             ZR_MapU64Insert(m, Int(1), 1);
         }},
    };
    for (const Case &c : cases) {
        // ZR_MapNodeAtPos returns the node itself; it is used here to set a cursor at position 2
        // in all three maps before each insert.
        ASSERT_NE(ZR_MapNodeAtPos(&elements, 2), nullptr);
        ASSERT_NE(ZR_MapNodeAtPos(&small, 2), nullptr);
        ASSERT_NE(ZR_MapNodeAtPos(&large, 2), nullptr);
        c.insert(&elements, &small, &large, &element);
        bool cleared[3] = {elements.cursorNode == nullptr && elements.cursorPos == 0,
                           small.cursorNode == nullptr && small.cursorPos == 0,
                           large.cursorNode == nullptr && large.cursorPos == 0};
        // Only the map the insert targeted loses its cursor, even though every key already
        // existed.
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(cleared[i], i == c.target) << c.what << ", map " << i;
        // Each map still holds four keys, so none of the insert calls added a node.
        EXPECT_EQ(elements.count + small.count + large.count, 12u)
            << c.what << ": the keys existed";
    }
    // Finds and absent removals leave the cache alone.
    zrmapnode<zrelement> *cursor = ZR_MapNodeAtPos(&elements, 1);
    ZR_MapElemFind(&elements, Int(0));
    ZR_MapElemRemove(&elements, Int(7), nullptr, nullptr);
    EXPECT_EQ(elements.cursorNode, cursor);
    EXPECT_EQ(elements.cursorPos, 1);
    Empty(&elements);
    ZR_MapClear(&small, nullptr, nullptr);
    ZR_MapClear(&large, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Model test against std::map with the same order
// ---------------------------------------------------------------------------

struct keyless {
    // The model std::map orders keys with ZR_MapKeyLess, so it also treats 3 and 3.0 as one key.
    bool operator()(zrvalue a, zrvalue b) const { return ZR_MapKeyLess(a, b); }
};

// Integers, halves (so 3 and 3.0 meet), zeros of both signs, powers of two
// far out, handles with and without kind bits, the null handle.
std::vector<zrvalue> KeyPool() {
    // The floats at even i equal the integers -60 to 60, and -0.0 equals 0, so many inserts hit
    // existing keys under another encoding.
    std::vector<zrvalue> pool;
    for (int i = -60; i <= 60; i++)
        pool.push_back(Int(i));
    for (int i = -120; i <= 120; i++)
        pool.push_back(Flt(i / 2.0));
    pool.push_back(Flt(-0.0));
    pool.push_back(Int(int64_t(1) << 61));
    pool.push_back(Flt(std::ldexp(1.0, 61)));
    pool.push_back(Int(-(int64_t(1) << 62)));
    pool.push_back(Flt(-1e70));
    pool.push_back(Flt(1e-300));
    pool.push_back(kNullHandle);
    for (uint32_t n = 1; n <= 80; n++)
        pool.push_back(Handle(n));
    for (uint32_t n = 1; n <= 20; n++)
        pool.push_back(Handle(n, 0x21));
    return pool;
}

struct removedrecord {
    std::vector<zrvalue> keys;
    std::vector<zrvalue> values;
};
removedrecord gRemoved;

// The removal callbacks record the stored key and the element's value, so the test can compare
// them with the model.
void RemovedKey(void *address) {
    gRemoved.keys.push_back(*static_cast<zrvalue *>(address));
}
void RemovedElement(void *address) {
    gRemoved.values.push_back(static_cast<zrelement *>(address)->value);
}

TEST_F(Map, ElementMapMatchesModel) {
    std::mt19937_64 rng(20240611);
    std::vector<zrvalue> pool = KeyPool();
    zrelementmap map = {};
    struct entry {
        zrelement *payload;
        zrvalue value;
    };
    std::map<zrvalue, entry, keyless> model;
    bool cursorValid = false;
    int64_t cursorPos = 0;

    auto keysOf = [&] {
        std::vector<zrvalue> keys;
        for (auto &e : model)
            keys.push_back(e.first);
        return keys;
    };

    for (int step = 0; step < 20000; step++) {
        SCOPED_TRACE("step " + std::to_string(step));
        zrvalue key = pool[rng() % pool.size()];
        // Phases that fill and drain the map, so every size is passed through.
        int insertShare = (step / 2500) % 2 == 0 ? 60 : 25;
        int dice = int(rng() % 100);
        auto found = model.find(key);
        if (dice < insertShare) {
            zrelement *out = nullptr;
            bool copy = rng() % 4 == 0;
            zrelement element = {Int(step), key, Int(-step)};
            int existed = 0;
            if (copy) {
                out = ZR_MapElemInsertCopy(&map, key, &element);
                // InsertCopy reports an existing key only by returning null, so null is read as
                // "existed".
                existed = out == nullptr;
            } else {
                existed = ZR_MapElemFindOrInsert(&map, key, &out);
            }
            ASSERT_EQ(existed, found != model.end() ? 1 : 0);
            if (existed) {
                if (!copy) {
                    EXPECT_EQ(out, found->second.payload);
                }
                EXPECT_EQ(found->second.payload->value, found->second.value) << "payload kept";
            } else {
                ASSERT_NE(out, nullptr);
                if (copy) {
                    EXPECT_EQ(memcmp(out, &element, sizeof element), 0);
                } else {
                    // A new FindOrInsert payload must be all zero bytes before the test writes its
                    // value.
                    zrelement zero = {};
                    EXPECT_EQ(memcmp(out, &zero, sizeof zero), 0);
                    out->value = Int(step);
                }
                model[key] = {out, Int(step)};
            }
            // Every insert call clears the cache, even when the key existed, so the model forgets
            // its cursor here.
            cursorValid = false;
        } else if (dice < 75) {
            gRemoved = {};
            int removed = ZR_MapElemRemove(&map, key, RemovedKey, RemovedElement);
            ASSERT_EQ(removed, found != model.end() ? 1 : 0);
            if (removed) {
                // The callback reports the stored key, so if the pool draws Flt(3.0) while Int(3)
                // is stored, it must report Int(3), the same key the model holds.
                EXPECT_EQ(gRemoved.keys, std::vector<zrvalue>{found->first}) << "the stored key";
                EXPECT_EQ(gRemoved.values, std::vector<zrvalue>{found->second.value});
                model.erase(found);
                cursorValid = false;
            } else {
                EXPECT_TRUE(gRemoved.keys.empty() && gRemoved.values.empty());
            }
        } else if (dice < 85) {
            EXPECT_EQ(ZR_MapElemFind(&map, key),
                      found != model.end() ? found->second.payload : nullptr);
        } else {
            int64_t count = int64_t(model.size());
            // n ranges from -1 to count inclusive, so both out-of-range ends are drawn.
            int64_t n = int64_t(rng() % uint64_t(count + 2)) - 1;
            zrelement *out = nullptr;
            uint64_t steps = StepsOf(&map, n, &out);
            if (n < 0 || n >= count) {
                EXPECT_EQ(out, nullptr);
                EXPECT_EQ(steps, 0u);
            } else {
                auto it = model.begin();
                std::advance(it, n);
                EXPECT_EQ(out, it->second.payload);
                // The expected steps are the distance from the nearest of the head, the tail and a
                // valid cursor. For example, with 10 keys, n = 7 and the cursor at 5, this is
                // min(7, 2, 2) = 2.
                int64_t nearest = std::min(n, count - 1 - n);
                if (cursorValid)
                    nearest = std::min(nearest, std::abs(n - cursorPos));
                EXPECT_EQ(steps, uint64_t(nearest)) << "n " << n << " of " << count;
                EXPECT_EQ(map.cursorPos, n);
                EXPECT_EQ(&map.cursorNode->payload, out);
                cursorValid = true;
                cursorPos = n;
            }
        }
        if (!cursorValid) {
            ASSERT_TRUE(map.cursorNode == nullptr && map.cursorPos == 0) << "cache cleared";
        }
        // The full invariant check runs after every step, so a fault is reported at the step that
        // caused it.
        ASSERT_TRUE(MapIsSound(map, keysOf()));
    }
    Empty(&map);
}

// The u32 and u64 maps share the code but not the payload size.
uint32_t *NumberInsert(zru32map *map, zrvalue key, uint64_t value) {
    // A value of 0 goes through InsertKey, so its zeroing is checked against P(0). Other values
    // are cut to 32 bits, as P(value) cuts them in the check.
    return value == 0 ? ZR_MapU32InsertKey(map, key) : ZR_MapU32Insert(map, key, uint32_t(value));
}
uint64_t *NumberInsert(zru64map *map, zrvalue key, uint64_t value) {
    return ZR_MapU64Insert(map, key, value);
}
int NumberRemove(zru32map *map, zrvalue key) {
    return ZR_MapU32Remove(map, key, RemovedKey, nullptr);
}
int NumberRemove(zru64map *map, zrvalue key) {
    return ZR_MapU64Remove(map, key, RemovedKey, nullptr);
}

template <typename P> void NumberMapMatchesModel(uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<zrvalue> pool = KeyPool();
    zrmap<P> map = {};
    std::map<zrvalue, P *, keyless> model;
    for (int step = 0; step < 8000; step++) {
        SCOPED_TRACE("step " + std::to_string(step));
        zrvalue key = pool[rng() % pool.size()];
        // The dice give 50% inserts, 35% removals, 14.7% finds and 0.3% clears.
        int dice = int(rng() % 1000);
        auto found = model.find(key);
        if (dice < 500) {
            uint64_t value = rng() % 3 == 0 ? 0 : uint64_t(step) * 0x100000001ull;
            P *out = NumberInsert(&map, key, value);
            if (found != model.end()) {
                ASSERT_EQ(out, nullptr);
            } else {
                ASSERT_NE(out, nullptr);
                EXPECT_EQ(*out, P(value));
                model[key] = out;
            }
        } else if (dice < 850) {
            gRemoved = {};
            int removed = NumberRemove(&map, key);
            ASSERT_EQ(removed, found != model.end() ? 1 : 0);
            if (removed) {
                EXPECT_EQ(gRemoved.keys, std::vector<zrvalue>{found->first});
                model.erase(found);
            }
        } else if (dice < 997) {
            EXPECT_EQ(ZR_MapFind(&map, key), found != model.end() ? found->second : nullptr);
        } else {
            gRemoved = {};
            // The clear calls the key callback once for each node, so the number of recorded keys
            // must equal the model's size.
            ZR_MapClear(&map, RemovedKey, nullptr);
            EXPECT_EQ(gRemoved.keys.size(), model.size());
            model.clear();
        }
        std::vector<zrvalue> keys;
        for (auto &e : model)
            keys.push_back(e.first);
        ASSERT_TRUE(MapIsSound(map, keys));
    }
    ZR_MapClear(&map, nullptr, nullptr);
}

TEST_F(Map, U32MapMatchesModel) {
    NumberMapMatchesModel<uint32_t>(77);
}
TEST_F(Map, U64MapMatchesModel) {
    NumberMapMatchesModel<uint64_t>(78);
}

// ---------------------------------------------------------------------------
// Callbacks that touch their own map (debug builds only)
// ---------------------------------------------------------------------------

#ifndef NDEBUG
zrelementmap *gReentered;
// This callback inserts into the map whose removal is calling it; the map is reached through
// gReentered.
void InsertFromCallback(void *) {
    Put(gReentered, Int(99));
}
void RemoveFromCallback(void *) {
    ZR_MapElemRemove(gReentered, Int(2), nullptr, nullptr);
}
#endif

TEST(MapDeathTest, CallbacksMustLeaveTheirMapAlone) {
#ifdef NDEBUG
    GTEST_SKIP() << "checked in debug builds";
#else
    // With the threadsafe style, the death statement runs in a freshly started copy of the test
    // binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each call builds a two-key map and removes key 1 with the given key callback, which then
    // touches the same map.
    auto removeWith = [](zrmapcallback onKey) {
        zrelementmap map = {};
        gReentered = &map;
        Put(&map, Int(1));
        Put(&map, Int(2));
        ZR_MapElemRemove(&map, Int(1), onKey, nullptr);
    };
    EXPECT_DEATH(removeWith(InsertFromCallback), "insert while the map is being emptied");
    EXPECT_DEATH(removeWith(RemoveFromCallback), "remove from a removal callback");
#endif
}

} // namespace
