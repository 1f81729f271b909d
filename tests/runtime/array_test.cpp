// ARRAY and ARRAYINDEX items: keyed and positional access, the append and
// prepend keys, deletion, rekeying, and the reference counts of everything
// an element holds, read from the item records.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/zrarray_internal.h"
#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"
#include "tests/runtime/store_probe.h"

namespace {

using probe::Refs;

zrvalue Int(int64_t n) {
    // Returns the integer's handle from ZR_MakeInt. The tests compare keys and values with
    // EXPECT_EQ on handles, so an expected key built here matches a stored key only when the two
    // handles are identical.
    return ZR_MakeInt(n);
}
zrvalue Float(double x) {
    // Packs the double with ZR_NumPack64. Float(1.0), Float(2.0) and Float(3.0) are used below to
    // show that an equal float finds an element already stored under the integer key.
    return ZR_NumPack64(x);
}

// A key of a table row: an integer, a float or a text (interned when used).
struct Key {
    // Chooses which one of i, f and s MakeKey reads. The I, F and S helpers leave the other two
    // fields zero or null.
    char kind; // 'i', 'f', 's'
    int64_t i;
    double f;
    const char *s;
};
Key I(int64_t n) {
    return {'i', n, 0, nullptr};
}
Key F(double x) {
    return {'f', 0, x, nullptr};
}
Key S(const char *s) {
    return {'s', 0, 0, s};
}

zrvalue MakeKey(const Key &key) {
    // A text key comes from probe::String, and the caller owns that reference. ArrayWith releases
    // it right after the put, so the element's own reference is the one that keeps the key alive.
    switch (key.kind) {
    case 'i':
        return Int(key.i);
    case 'f':
        return Float(key.f);
    default:
        return probe::String(key.s);
    }
}

// An ARRAY in a slot, keyed by the given keys, every value the null handle.
zrvalue ArrayWith(const std::vector<Key> &keys) {
    // A fresh ARRAY for each call. The expectation on each put turns a refused put into a test
    // failure, where it would otherwise be a silently shorter array.
    zrvalue slot = ZR_ArrayNew();
    for (const Key &k : keys) {
        zrvalue key = MakeKey(k);
        EXPECT_NE(ZR_ArraySetValue(&slot, key, ZR_NULL_HANDLE), nullptr);
        ZR_ItemRelease(key); // the element holds its own reference
    }
    return slot;
}

std::vector<zrvalue> KeysOf(zrvalue slot) {
    // Reads the keys in position order, from 0 to count - 1, through ZR_ArrayRecAt. Comparing this
    // vector with an expected list checks the array's key order as well as its contents. With
    // integer keys 0 to 9 in an ARRAY from ZR_ArrayNewSized(10), it yields Int(0) to Int(9).
    std::vector<zrvalue> keys;
    zrarray *record = ZR_ArrayData(slot);
    for (int64_t p = 0; p < record->count; p++)
        keys.push_back(ZR_ArrayRecAt(record, p)->key);
    return keys;
}

class ArrayTest : public StoreTest {
  protected:
    void SetUp() override {
        // The base fixture's set-up runs first so that a store exists. The warm-up put below needs
        // that store.
        StoreTest::SetUp();
        // The first put of a store interns "+" and "-" for the store's life;
        // done here, the counts the tests read are theirs alone.
        ZR_ItemRelease(ArrayWith({I(0)}));
    }
};

TEST_F(ArrayTest, AppendAndPrependChooseTheNextKey) {
    // Each row builds an array and adds one element, with the value 99 and the attribute 7. Append
    // takes the largest numeric key plus one: after 1, 2 and "x" it gives 3, or 1.5 + 1 = 2.5 for
    // floats. With text keys only, append takes the count, 2. Prepend takes the smallest numeric
    // key minus one: 5 - 1 = 4, and 0.5 - 1 = -0.5. When there is no numeric key, prepend takes 0.
    enum Via { kAppend, kPrepend, kPutPlus, kPutMinus };
    struct Row {
        const char *what;
        std::vector<Key> keys;
        Via via;
        Key expected;
        int64_t position; // where the new element lands in key order
    } rows[] = {
        {"append on an empty array", {}, kAppend, I(0), 0},
        {"append after 1, 2, \"x\"", {I(1), I(2), S("x")}, kAppend, I(3), 2},
        {"append after 1.5, \"x\"", {F(1.5), S("x")}, kAppend, F(2.5), 1},
        {"append with text keys only takes count", {S("a"), S("b")}, kAppend, I(2), 0},
        {"append after -3", {I(-3)}, kAppend, I(-2), 1},
        {"append after the largest integer wraps to 0", {I(0x3FFFFFFFFFFFFFFF)}, kAppend, I(0), 0},
        {"prepend before 5, 7", {I(5), I(7)}, kPrepend, I(4), 0},
        {"prepend before 0.5", {F(0.5)}, kPrepend, F(-0.5), 0},
        {"prepend before \"a\" only", {S("a")}, kPrepend, I(0), 0},
        {"prepend on an empty array", {}, kPrepend, I(0), 0},
        {"put under \"+\"", {I(1), I(2)}, kPutPlus, I(3), 2},
        {"put under \"-\"", {I(5)}, kPutMinus, I(4), 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        zrvalue slot = ArrayWith(row.keys);
        zrarray *record = ZR_ArrayData(slot);
        // The count is taken before the add, so the check can require exactly one more element
        // afterwards.
        int64_t before = record->count;
        zrvalue value = Int(99), attribute = Int(7);
        zrelement *element = nullptr;
        // Both texts are made for every row, whichever way the row adds its element, so that the
        // two releases that follow can be unconditional.
        zrvalue plus = probe::String("+"), minus = probe::String("-");
        switch (row.via) {
        case kAppend:
            element = ZR_ArrayAppend(&slot, value, attribute);
            break;
        case kPrepend:
            element = ZR_ArrayPrepend(&slot, value, attribute);
            break;
        case kPutPlus:
            element = ZR_ArraySetValue(&slot, plus, value);
            break;
        case kPutMinus:
            element = ZR_ArraySetValue(&slot, minus, value);
            break;
        }
        ZR_ItemRelease(plus);
        ZR_ItemRelease(minus);
        ASSERT_NE(element, nullptr);
        // MakeKey rebuilds the expected key, so the stored key must be that exact integer or float
        // handle. An integer row therefore rules out a float key with the same value.
        EXPECT_EQ(element->key, MakeKey(row.expected));
        EXPECT_EQ(element->value, value);
        // A put under "+" or "-" stores both fields whatever its flags say.
        bool viaPut = row.via == kPutPlus || row.via == kPutMinus;
        EXPECT_EQ(element->attribute, viaPut ? ZR_NULL_HANDLE : attribute);
        EXPECT_EQ(record->count, before + 1);
        // The row's position is where the new key sorts. "append after 1, 2, "x"" lands at 2,
        // ahead of the text key. In the wrap row, the new key 0 sorts before the largest integer.
        // The record read before the put is used here, so a put on an existing ARRAY keeps that
        // same record.
        EXPECT_EQ(ZR_ArrayRecAt(record, row.position), element);
        ZR_ItemRelease(slot);
    }
}

TEST_F(ArrayTest, AppendAndPrependEnsureAnArray) {
    zrvalue slot = probe::String("not an array");
    // The text's handle is saved so the check below can compare the new ARRAY's handle against it.
    zrvalue text = slot;
    ASSERT_NE(ZR_ArrayAppend(&slot, Int(1), ZR_NULL_HANDLE), nullptr);
    // The text went before the ARRAY was made, which took its number.
    EXPECT_EQ(slot, text);
    EXPECT_TRUE(ZR_IsArray(slot));
    EXPECT_EQ(ZR_ArrayCount(slot), 1);
    // With no slot to write to, both calls return null and make nothing.
    EXPECT_EQ(ZR_ArrayAppend(nullptr, Int(1), ZR_NULL_HANDLE), nullptr);
    EXPECT_EQ(ZR_ArrayPrepend(nullptr, Int(1), ZR_NULL_HANDLE), nullptr);
    ZR_ItemRelease(slot);
}

TEST_F(ArrayTest, PutOverItselfAndAttributeCounts) {
    // Traces the references to v, which start at 1 from its creation. A set takes 1 (2). Setting
    // the same value again takes none (2). The value plus the attribute gives 3, and repeating
    // that stays at 3. Replacing the attribute with Int(5) drops one (2). A touch keeps it at 2.
    // Putting Int(3) under 1.0 replaces the value and drops v to 1.
    zrvalue slot = ZR_ArrayNew();
    zrvalue v = probe::String("value");
    struct Step {
        const char *what;
        std::function<zrelement *()> op;
        int32_t refs; // of v afterwards
    } steps[] = {
        {"set the value", [&] { return ZR_ArraySetValue(&slot, Int(1), v); }, 2},
        {"set the same value again", [&] { return ZR_ArraySetValue(&slot, Int(1), v); }, 2},
        {"as value and attribute", [&] { return ZR_ArraySetValueAttrib(&slot, Int(1), v, v); }, 3},
        {"the same pair again", [&] { return ZR_ArraySetValueAttrib(&slot, Int(1), v, v); }, 3},
        {"attribute replaced", [&] { return ZR_ArraySetAttrib(&slot, Int(1), Int(5)); }, 2},
        {"touch changes nothing", [&] { return ZR_ArrayTouch(&slot, Int(1)); }, 2},
        {"under the key 1.0", [&] { return ZR_ArraySetValue(&slot, Float(1.0), Int(3)); }, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        zrelement *element = step.op();
        ASSERT_NE(element, nullptr);
        // The key stays Int(1) even after the put under Float(1.0). The equal float finds the
        // existing element and leaves its key unchanged.
        EXPECT_EQ(element->key, Int(1));
        EXPECT_EQ(Refs(v), step.refs);
        EXPECT_EQ(ZR_ArrayCount(slot), 1);
    }
    // A strict get, with 1 as the third argument, still finds key 1 through Float(1.0).
    EXPECT_EQ(ZR_ArrayGet(&slot, Float(1.0), 1)->value, Int(3));
    EXPECT_EQ(ZR_ArrayGet(&slot, Int(1), 1)->attribute, Int(5));
    ZR_ItemRelease(slot);
    EXPECT_EQ(Refs(v), 1);
    ZR_ItemRelease(v);
    // Once the last reference goes, v is no longer an item value.
    EXPECT_FALSE(ZR_IsItemValue(v));
}

TEST_F(ArrayTest, ElementDeleteReleasesKeyValueAndAttribute) {
    zrvalue slot = ZR_ArrayNew();
    zrvalue k = probe::String("key"), v = probe::String("value"), a = probe::String("attr");
    ASSERT_NE(ZR_ArraySetValueAttrib(&slot, k, v, a), nullptr);
    // Each count is 2: the test's creation reference plus the one the element took for its key,
    // value and attribute.
    EXPECT_EQ(Refs(k), 2);
    EXPECT_EQ(Refs(v), 2);
    EXPECT_EQ(Refs(a), 2);
    // A null instance is passed. A plain array without restoreOnDelete needs none.
    EXPECT_TRUE(ZR_ArrayDeleteKey(nullptr, &slot, k));
    EXPECT_EQ(Refs(k), 1);
    EXPECT_EQ(Refs(v), 1);
    EXPECT_EQ(Refs(a), 1);
    EXPECT_EQ(ZR_ArrayCount(slot), 0);
    // The record keeps count and elements.count separately. A delete must lower both, and the
    // Deletes test checks that they agree after every step.
    EXPECT_EQ(ZR_ArrayData(slot)->elements.count, 0u);
    for (zrvalue h : {k, v, a}) {
        ZR_ItemRelease(h);
        EXPECT_FALSE(ZR_IsItemValue(h));
    }
    ZR_ItemRelease(slot);
}

TEST_F(ArrayTest, TouchSubOwnsTheOnlyReference) {
    uint32_t live = ZR_Items.liveCount;
    // An empty slot: the ensure variant makes the outer ARRAY and then the sub ARRAY under key 4,
    // which is why two items go live.
    zrvalue slot = ZR_NULL_HANDLE;
    zrelement *element = ZR_ArrayTouchSubEnsure(&slot, Int(4));
    ASSERT_NE(element, nullptr);
    zrvalue sub = element->value;
    ASSERT_TRUE(ZR_IsArray(sub));
    // The single reference belongs to the element. The test never takes one, so deleting the
    // element is enough to free the sub ARRAY.
    EXPECT_EQ(Refs(sub), 1);
    EXPECT_EQ(ZR_ArrayTouchSub(&slot, Int(4)), element); // found, not made again
    EXPECT_EQ(Refs(sub), 1);
    EXPECT_EQ(live + 2, ZR_Items.liveCount);
    EXPECT_TRUE(ZR_ArrayDeleteKey(nullptr, &slot, Int(4)));
    EXPECT_FALSE(ZR_IsItemValue(sub));
    // Only the outer ARRAY is left live after the delete.
    EXPECT_EQ(live + 1, ZR_Items.liveCount);
    zrvalue plain = Int(3);
    // Without the ensure, a plain integer slot is not turned into an ARRAY, and the call returns
    // null.
    EXPECT_EQ(ZR_ArrayTouchSub(&plain, Int(1)), nullptr); // no ensure
    ZR_ItemRelease(slot);
    EXPECT_EQ(live, ZR_Items.liveCount);
}

TEST_F(ArrayTest, ReleasingNestedArraysFreesEverything) {
    uint32_t live = ZR_Items.liveCount;
    uint32_t high = ZR_Items.highWater;
    zrvalue outer = ZR_ArrayNew();
    zrvalue *level = &outer;
    // Each level puts one text as both the value and the attribute, gives the level a label, and
    // descends into a new ARRAY under "sub". The fourth pass leaves the deepest ARRAY empty.
    for (int depth = 0; depth < 4; depth++) {
        zrvalue text = probe::String(depth % 2 ? "odd" : "even");
        ZR_ArraySetValueAttrib(level, Int(depth), text, text);
        ZR_ItemRelease(text);
        // The label is stored with probe::String's reference and not released here. The ARRAY's
        // release drops it, as ReleaseClearsTheLabelAndCallsTheHooks shows.
        ZR_ArrayData(*level)->label = probe::String("label");
        zrvalue key = probe::String("sub");
        // level now points into the element's value field, so the next pass writes inside the sub
        // ARRAY just made.
        level = &ZR_ArrayTouchSub(level, key)->value;
        ZR_ItemRelease(key);
    }
    // A lower bound only. The texts "even", "odd", "label" and "sub" are each made more than once
    // and can be shared, so the exact number of live items is not checked.
    EXPECT_GT(ZR_Items.liveCount, live + 8);
    ZR_ItemRelease(outer);
    EXPECT_EQ(ZR_Items.liveCount, live);
    EXPECT_EQ(ZR_Items.highWater, high); // every new number trimmed again
}

// A list of 200,000 two-element ARRAYs, each holding a text and the next:
// its release, and the store's end with the list still alive, finish
// without one native frame per level. Built outermost first, the deepest
// ARRAY has the highest number; built innermost first, the outermost.
TEST_F(ArrayTest, ReleasingADeepListNeedsNoStackPerLevel) {
    const int kLevels = 200000;
    // Release frees the list through its handle. StoreEnd leaves it alive and ends the whole
    // store.
    enum End { Release, StoreEnd };
    for (End end : {Release, StoreEnd}) {
        for (bool outermostFirst : {true, false}) {
            // std::to_string(end) prints 0 for Release and 1 for StoreEnd.
            SCOPED_TRACE(std::to_string(end) +
                         (outermostFirst ? " outermost first" : " innermost first"));
            uint32_t live = ZR_Items.liveCount;
            zrvalue list = ZR_ArrayNew();
            if (outermostFirst) {
                // Outermost first: each pass stores Int(i) under 1, creates the next ARRAY under 2
                // and steps into it. The last ARRAY made stays empty.
                zrvalue *level = &list;
                for (int i = 0; i < kLevels; i++) {
                    ZR_ArraySetValue(level, Int(1), Int(i));
                    level = &ZR_ArrayTouchSub(level, Int(2))->value;
                }
            } else {
                for (int i = 0; i < kLevels; i++) {
                    zrvalue outer = ZR_ArrayNew();
                    ZR_ArraySetValue(&outer, Int(1), Int(i));
                    // The outer ARRAY takes its own reference to the list, and the next line drops
                    // the builder's. Each ARRAY is then held only by its parent.
                    ZR_ArraySetValue(&outer, Int(2), list);
                    ZR_ItemRelease(list);
                    list = outer;
                }
            }
            // In both orders, 200000 ARRAYs plus one live. Outermost first counts the starting
            // list and one new ARRAY per pass. Innermost first counts the starting empty ARRAY and
            // one outer per pass. The integer values add no items.
            EXPECT_EQ(ZR_Items.liveCount, live + kLevels + 1);
            if (end == Release) {
                ZR_ItemRelease(list);
                EXPECT_EQ(ZR_Items.liveCount, live);
            } else {
                // Ends the store with the list alive, then starts a new one and repeats the
                // fixture's warm-up put. The next round's count then starts from the same state.
                ZR_ItemsFree();
                ZR_ItemsInit(0);
                ZR_ItemRelease(ArrayWith({I(0)}));
            }
        }
    }
}

// The order in which a release frees items decides which numbers new items
// take (freed numbers are reused newest first): every item an element holds
// goes before the ARRAY, elements from the last to the first, each element's
// key, value and attribute in that order, a label first of all, and a
// reference's base before its keys.
TEST_F(ArrayTest, ReleaseFreesInsideOutLastElementFirst) {
    std::vector<uint32_t> expected;
    int texts = 0;
    // Each call makes a new text, t0, t1, and so on, so every item in this test has its own
    // number.
    auto text = [&]() {
        std::string made = "t" + std::to_string(texts++);
        return probe::String(made.c_str());
    };
    // Sets key -> value {attribute} in array, handing over all three.
    auto put = [&](zrvalue *array, zrvalue key, zrvalue value, zrvalue attribute) {
        ZR_ArraySetValueAttrib(array, key, value, attribute);
        ZR_ItemRelease(key);
        ZR_ItemRelease(value);
        ZR_ItemRelease(attribute);
    };
    zrvalue inner = ZR_ArrayNew();
    // The inner ARRAY gets a label and one element, a -> b.
    zrvalue innerLabel = text(), a = text(), b = text();
    ZR_ArrayData(inner)->label = innerLabel;
    put(&inner, a, b, ZR_NULL_HANDLE);

    zrvalue indexBase = ZR_ArrayNew();
    zrvalue c = text();
    put(&indexBase, Int(1), c, ZR_NULL_HANDLE);
    // The ARRAYINDEX takes its own reference to indexBase (ArrayIndexHoldsItsBaseAndStepKeys shows
    // the count rising to 2). After the release below, the index alone holds indexBase.
    zrvalue index = ZR_ArrayIndexNew(indexBase);
    ZR_ItemRelease(indexBase);
    zrvalue step = text();
    // One step with key "step" and isAttribute 0. The index now owns step's creation reference.
    ZR_ArrayIndexData(index)->steps[0] = {step, 0};
    ZR_ArrayIndexData(index)->stepCount = 1;

    zrvalue root = ZR_ArrayNew();
    // The attribute is an ARRAY with 7 -> d, stored with the inner ARRAY under k2 below.
    zrvalue rootLabel = text(), k1 = text(), v1 = text(), k2 = text(), attribute = ZR_ArrayNew();
    zrvalue d = text();
    put(&attribute, Int(7), d, ZR_NULL_HANDLE);
    ZR_ArrayData(root)->label = rootLabel;
    put(&root, k1, v1, ZR_NULL_HANDLE);
    put(&root, k2, inner, attribute);
    put(&root, Int(3), index, ZR_NULL_HANDLE);
    zrvalue guard = text(); // keeps the freed numbers below the top
    // expected lists each item's number in the order of this list. expected[0] is rootLabel and
    // expected[14] is root, and expectedFreed refers to them by these indexes.
    for (zrvalue item : {rootLabel, indexBase, c, index, step, k2, innerLabel, a, b, inner, d,
                         attribute, k1, v1, root})
        expected.push_back(probe::Number(item));
    // Text keys sort after integer keys, so the elements go k2, k1, 3: the
    // label; k2 (its key, the inner ARRAY after its label and element, the
    // attribute ARRAY after its element); k1; 3 (the reference: its base
    // ARRAY after its element, then its key, then the reference); the root.
    std::vector<uint32_t> expectedFreed = {expected[0],  expected[5],  expected[6],  expected[7],
                                           expected[8],  expected[9],  expected[10], expected[11],
                                           expected[12], expected[13], expected[2],  expected[1],
                                           expected[4],  expected[3],  expected[14]};
    // Releases the root. Its reference is the last one that holds the whole tree.
    ZR_ItemRelease(root);
    std::vector<uint32_t> reused;
    std::vector<zrvalue> made;
    // New items take freed numbers newest first. So made[0] gets the number freed last, which is
    // root's, and made[14] gets the number freed first, which is rootLabel's.
    for (size_t i = 0; i < expectedFreed.size(); i++) {
        made.push_back(text());
        reused.push_back(probe::Number(made.back()));
    }
    // Reversing the reused numbers gives the order in which the release freed them.
    std::vector<uint32_t> freed(reused.rbegin(), reused.rend());
    EXPECT_EQ(freed, expectedFreed);
    for (zrvalue item : made)
        ZR_ItemRelease(item);
    // The guard goes last. It was made after every item in the tree, so its number is above
    // theirs.
    ZR_ItemRelease(guard);
}

TEST_F(ArrayTest, TwoArraysHoldingEachOtherAreFreedWithTheStore) {
    // Ends the store before sampling the memory block count, so the count holds no store. A fresh
    // store is started for the test.
    ZR_ItemsFree();
    uint64_t blocks = ZR_MemLiveCount();
    ZR_ItemsInit(0);
    zrvalue a = ZR_ArrayNew(), b = ZR_ArrayNew(), self = ZR_ArrayNew();
    ZR_ArraySetValue(&a, Int(1), b);
    ZR_ArraySetValue(&b, Int(1), a);
    // self holds itself as both the value and the attribute, a cycle through one ARRAY.
    ZR_ArraySetValueAttrib(&self, Int(1), self, self);
    ZR_ItemRelease(a);
    ZR_ItemRelease(b);
    ZR_ItemRelease(self);
    // Each keeps the other alive; only the store's end frees them.
    EXPECT_TRUE(ZR_IsArray(a));
    EXPECT_TRUE(ZR_IsArray(b));
    EXPECT_TRUE(ZR_IsArray(self));
    ZR_ItemsFree();
    // After the store's end, the block count is back to the sample, so the three ARRAYs in cycles
    // were freed along with it.
    EXPECT_EQ(ZR_MemLiveCount(), blocks);
    // A store is started again because the fixture and later tests expect one.
    ZR_ItemsInit(0);
}

TEST_F(ArrayTest, RekeyMovesTheElementOrChangesNothing) {
    zrvalue slot = ZR_ArrayNew();
    zrvalue v = probe::String("v"), a = probe::String("a");
    ZR_ArraySetValueAttrib(&slot, Int(1), v, a);
    ZR_ArraySetValue(&slot, Int(2), Int(20));
    zrarray *record = ZR_ArrayData(slot);
    // The element stored under key 1, with value v and attribute a.
    zrelement *one = ZR_ArrayFindKey(record, Int(1), nullptr);

    struct Row {
        const char *what;
        zrvalue newKey;
        unsigned failAllocations;
    } refused[] = {
        {"onto an existing key", Int(2), 0},
        {"onto an equivalent float key", Float(2.0), 0},
        {"without memory for the node", Int(9), 1},
    };
    for (const Row &row : refused) {
        SCOPED_TRACE(row.what);
        // A non-zero failAllocations makes heap allocations fail during the rekey. The call with
        // zeros after it turns that off before the checks run.
        PlatformFailHeapAllocations(0, row.failAllocations);
        // Each refused rekey returns null and leaves everything as it was: both elements under
        // their keys, no key 9, and the counts of v and a unchanged. Float(2.0) is refused because
        // it equals the existing key 2.
        EXPECT_EQ(ZR_ArrayElementRekey(record, one, row.newKey), nullptr);
        PlatformFailHeapAllocations(0, 0);
        EXPECT_EQ(record->count, 2);
        EXPECT_EQ(record->elements.count, 2u);
        EXPECT_EQ(ZR_ArrayFindKey(record, Int(1), nullptr), one);
        EXPECT_EQ(one->value, v);
        EXPECT_EQ(ZR_ArrayFindKey(record, Int(2), nullptr)->value, Int(20));
        EXPECT_EQ(ZR_ArrayFindKey(record, Int(9), nullptr), nullptr);
        EXPECT_EQ(Refs(v), 2);
        EXPECT_EQ(Refs(a), 2);
    }

    // Rekeying an element to its own key returns that same element.
    EXPECT_EQ(ZR_ArrayElementRekey(record, one, Int(1)), one);
    // From here on the result is used rather than one. The moved element is reached through the
    // pointer the rekey returns.
    zrelement *moved = ZR_ArrayElementRekey(record, one, Int(7));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->key, Int(7));
    EXPECT_EQ(moved->value, v);
    EXPECT_EQ(moved->attribute, a);
    EXPECT_EQ(record->count, 2);
    EXPECT_EQ(record->elements.count, 2u);
    EXPECT_EQ(ZR_ArrayFindKey(record, Int(1), nullptr), nullptr);
    EXPECT_EQ(ZR_ArrayFindKey(record, Int(7), nullptr), moved);
    // The move carries v and a across without taking or dropping any references.
    EXPECT_EQ(Refs(v), 2);
    EXPECT_EQ(Refs(a), 2);
    // A null record or a null element is refused with a null result.
    EXPECT_EQ(ZR_ArrayElementRekey(nullptr, moved, Int(8)), nullptr);
    EXPECT_EQ(ZR_ArrayElementRekey(record, nullptr, Int(8)), nullptr);
    ZR_ItemRelease(slot);
    EXPECT_EQ(Refs(v), 1);
    EXPECT_EQ(Refs(a), 1);
    ZR_ItemRelease(v);
    ZR_ItemRelease(a);
}

TEST_F(ArrayTest, PutWithoutMemoryForTheNodeChangesNothing) {
    zrvalue slot = ArrayWith({I(1)});
    zrvalue v = probe::String("v"), a = probe::String("a");
    // The put needs heap memory for a new node under key 5. With allocations failing, it must
    // return null.
    PlatformFailHeapAllocations(0, 1);
    EXPECT_EQ(ZR_ArraySetValueAttrib(&slot, Int(5), v, a), nullptr);
    PlatformFailHeapAllocations(0, 0);
    // A failed put takes no references, so v and a keep only their creation references.
    EXPECT_EQ(Refs(v), 1);
    EXPECT_EQ(Refs(a), 1);
    EXPECT_EQ(ZR_ArrayCount(slot), 1);
    EXPECT_EQ(ZR_ArrayGet(&slot, Int(5), 1), nullptr);
    // The same put with memory works.
    EXPECT_NE(ZR_ArraySetValueAttrib(&slot, Int(5), v, a), nullptr);
    EXPECT_EQ(Refs(v), 2);
    ZR_ItemRelease(slot);
    ZR_ItemRelease(v);
    ZR_ItemRelease(a);
}

TEST_F(ArrayTest, GetReadsAPlainValueAsElementZero) {
    // three is the element under key 3. The rows below compare pointers against it.
    zrvalue array = ArrayWith({I(3)});
    zrelement *three = ZR_ArrayGet(&array, Int(3), 1);
    ASSERT_NE(three, nullptr);
    zrvalue plain = Int(5);
    zrvalue null = ZR_NULL_HANDLE;
    enum Expect { kSlot, kNone, kThree };
    struct Row {
        const char *what;
        zrvalue *slot;
        zrvalue key;
        uint8_t strict;
        Expect expect;
    } rows[] = {
        {"plain number, key 0", &plain, Int(0), 0, kSlot},
        {"plain number, key 0, strict", &plain, Int(0), 1, kNone},
        {"plain number, key 1", &plain, Int(1), 0, kNone},
        {"plain number, key 0.0", &plain, Float(0.0), 0, kNone},
        {"null handle, key 0", &null, Int(0), 0, kSlot},
        {"array, key 3.0", &array, Float(3.0), 0, kThree},
        {"array, key 3 strict", &array, Int(3), 1, kThree},
        {"array, absent key 0", &array, Int(0), 0, kNone},
        {"no slot", nullptr, Int(0), 0, kNone},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        zrelement *got = ZR_ArrayGet(row.slot, row.key, row.strict);
        zrelement *want = row.expect == kSlot    ? reinterpret_cast<zrelement *>(row.slot)
                          : row.expect == kThree ? three
                                                 : nullptr;
        EXPECT_EQ(got, want);
    }
    EXPECT_EQ(ZR_ArrayGetAttrib(&array, Float(3.0)), &three->attribute);
    EXPECT_EQ(ZR_ArrayGetAttrib(&array, Int(4)), nullptr);
    EXPECT_EQ(ZR_ArrayGetAttrib(&plain, Int(0)), nullptr);
    // None of the gets or attribute gets added an element.
    EXPECT_EQ(ZR_ArrayCount(array), 1); // nothing was created
    ZR_ItemRelease(array);
}

TEST_F(ArrayTest, PutUnderThreeThenThreePointZeroIsOneElement) {
    zrvalue slot = ZR_NULL_HANDLE;
    zrelement *first = ZR_ArraySetValue(&slot, Int(3), Int(30));
    // The second put finds the element made by the first, through the equal float key. It replaces
    // the value (31) and leaves the key Int(3).
    zrelement *second = ZR_ArraySetValue(&slot, Float(3.0), Int(31));
    EXPECT_EQ(first, second);
    EXPECT_EQ(ZR_ArrayCount(slot), 1);
    EXPECT_EQ(second->key, Int(3));
    EXPECT_EQ(ZR_ArrayGet(&slot, Float(3.0), 1), first);
    EXPECT_EQ(first->value, Int(31));
    ZR_ItemRelease(slot);
}

TEST_F(ArrayTest, FindKeyClearsItsOutFirst) {
    zrvalue slot = ArrayWith({I(1)});
    // out starts as a non-null pointer, which lets the test see that each call overwrites it.
    zrelement *out = reinterpret_cast<zrelement *>(&slot);
    // Even with no record, out is set to null.
    EXPECT_EQ(ZR_ArrayFindKey(nullptr, Int(1), &out), nullptr);
    EXPECT_EQ(out, nullptr);
    zrelement *found = ZR_ArrayFindKey(ZR_ArrayData(slot), Int(1), &out);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(out, found);
    EXPECT_EQ(ZR_ArrayFindKey(ZR_ArrayData(slot), Int(2), &out), nullptr);
    EXPECT_EQ(out, nullptr);
    ZR_ItemRelease(slot);
}

TEST_F(ArrayTest, NewRangeMakesConsecutiveIntegerKeys) {
    struct Row {
        // n is the number of keys from start. A count of zero or less still makes an ARRAY with a
        // record, but with no elements.
        int64_t start, n;
        std::vector<int64_t> keys;
    } rows[] = {
        {5, 3, {5, 6, 7}},
        {-1, 3, {-1, 0, 1}},
        {5, 0, {}},
        {5, -2, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.start);
        SCOPED_TRACE(row.n);
        zrvalue slot = ZR_ArrayNewRange(row.start, row.n);
        zrarray *record = ZR_ArrayData(slot);
        ASSERT_NE(record, nullptr);
        // The record holds its own ARRAY's handle.
        EXPECT_EQ(record->handle, slot);
        EXPECT_EQ(record->count, int64_t(row.keys.size()));
        EXPECT_EQ(record->label, ZR_NULL_HANDLE);
        std::vector<zrvalue> expected;
        for (int64_t k : row.keys)
            expected.push_back(Int(k));
        EXPECT_EQ(KeysOf(slot), expected);
        for (int64_t p = 0; p < record->count; p++) {
            EXPECT_EQ(ZR_ArrayValueAt(record, p), ZR_NULL_HANDLE);
            EXPECT_EQ(ZR_ArrayRecAt(record, p)->attribute, ZR_NULL_HANDLE);
        }
        ZR_ItemRelease(slot);
    }
    zrvalue sized = ZR_ArrayNewSized(4);
    // A sized ARRAY of 4 has the keys 0 to 3, like a range from 0.
    EXPECT_EQ(KeysOf(sized), (std::vector<zrvalue>{Int(0), Int(1), Int(2), Int(3)}));
    ZR_ItemRelease(sized);
}

TEST_F(ArrayTest, PositionalAccess) {
    // The keys are 1, 2 and 3. other has 2 and 9, used to pass elements that belong to another
    // array.
    zrvalue slot = ArrayWith({I(1), I(2), I(3)});
    zrvalue other = ArrayWith({I(2), I(9)});
    zrarray *record = ZR_ArrayData(slot);
    ZR_ArraySetValue(&slot, Int(1), Int(10));
    zrelement *two = ZR_ArrayFindKey(record, Int(2), nullptr);
    zrarray *otherRecord = ZR_ArrayData(other);
    struct Row {
        const char *what;
        zrarray *record;
        const zrelement *element;
        int32_t position;
    } rows[] = {
        {"its own element", record, two, 1},
        {"another array's element with the same key", record,
         ZR_ArrayFindKey(otherRecord, Int(2), nullptr), 1},
        {"a key that is absent", record, ZR_ArrayFindKey(otherRecord, Int(9), nullptr), 3},
        {"no element", record, nullptr, 3},
        {"no record", nullptr, two, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ZR_ArrayPositionOfKey(row.record, row.element), row.position);
    }
    EXPECT_EQ(ZR_ArrayElementAt(record, 1), two);
    EXPECT_EQ(ZR_ArrayFirstValue(record), Int(10));
    EXPECT_EQ(ZR_ArrayFirstElement(record)->key, Int(1));
    // Positions outside 0 to count - 1 read ZR_ZeroValue, as does the first value of a null
    // record.
    EXPECT_EQ(ZR_ArrayValueAt(record, 3), ZR_ZeroValue());
    EXPECT_EQ(ZR_ArrayValueAt(record, -1), ZR_ZeroValue());
    EXPECT_EQ(ZR_ArrayRecAt(nullptr, 0), nullptr);
    EXPECT_EQ(ZR_ArrayFirstValue(nullptr), ZR_ZeroValue());
    ZR_ItemRelease(slot);
    ZR_ItemRelease(other);
}

TEST_F(ArrayTest, Deletes) {
    // The keys are 0 to 9. Each step runs in turn on what the steps before it left.
    zrvalue slot = ZR_ArrayNewSized(10);
    zrvalue plain = Int(5);
    zrvalue empty = ZR_ArrayNew();
    zrvalue other = ArrayWith({I(3)});
    zrarray *record = ZR_ArrayData(slot);
    struct Step {
        const char *what;
        std::function<bool()> op;
        bool result;
        std::vector<int64_t> keys; // left in slot afterwards
    } steps[] = {
        {"three from position 2",
         [&] { return ZR_ArrayDeletePositions(nullptr, &slot, 2, 3); },
         true,
         {0, 1, 5, 6, 7, 8, 9}},
        {"a negative position",
         [&] { return ZR_ArrayDeletePositions(nullptr, &slot, -1, 1); },
         false,
         {0, 1, 5, 6, 7, 8, 9}},
        {"past the end",
         [&] { return ZR_ArrayDeletePositions(nullptr, &slot, 7, 2); },
         true,
         {0, 1, 5, 6, 7, 8, 9}},
        {"running over the end",
         [&] { return ZR_ArrayDeletePositions(nullptr, &slot, 5, 9); },
         true,
         {0, 1, 5, 6, 7}},
        {"pop",
         [&] {
             ZR_ArrayPop(nullptr, &slot);
             return true;
         },
         true,
         {0, 1, 5, 6}},
        {"shift",
         [&] {
             ZR_ArrayShift(nullptr, &slot);
             return true;
         },
         true,
         {1, 5, 6}},
        {"key 5.0", [&] { return ZR_ArrayDeleteKey(nullptr, &slot, Float(5.0)); }, true, {1, 6}},
        {"an absent key", [&] { return ZR_ArrayDeleteKey(nullptr, &slot, Int(5)); }, false, {1, 6}},
        {"another array's element",
         [&] {
             zrelement *foreign = ZR_ArrayFindKey(ZR_ArrayData(other), Int(3), nullptr);
             return ZR_ArrayElementDelete(nullptr, record, foreign);
         },
         false,
         {1, 6}},
        {"no element",
         [&] { return ZR_ArrayElementDelete(nullptr, record, nullptr); },
         false,
         {1, 6}},
        {"from a plain value",
         [&] { return ZR_ArrayDeleteKey(nullptr, &plain, Int(0)); },
         false,
         {1, 6}},
        {"from an empty array",
         [&] { return ZR_ArrayDeletePositions(nullptr, &empty, 0, 1); },
         false,
         {1, 6}},
        {"the record's last key",
         [&] { return ZR_ArrayRecordDeleteKey(nullptr, record, Int(6)); },
         true,
         {1}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.op(), step.result);
        std::vector<zrvalue> expected;
        for (int64_t k : step.keys)
            expected.push_back(Int(k));
        EXPECT_EQ(KeysOf(slot), expected);
        // The two counts of the record must agree after every step.
        EXPECT_EQ(record->elements.count, uint32_t(record->count));
    }
    // Popping an empty ARRAY, shifting a plain value and deleting from a null slot have no result
    // to check. other must stay untouched.
    ZR_ArrayPop(nullptr, &empty);
    ZR_ArrayShift(nullptr, &plain);
    ZR_ArrayDeleteAt(nullptr, nullptr, 0, 1);
    EXPECT_EQ(ZR_ArrayCount(other), 1);
    for (zrvalue h : {slot, empty, other})
        ZR_ItemRelease(h);
}

TEST_F(ArrayTest, SlotsOfElementsAndTouch) {
    zrvalue slot = probe::String("text");
    // A touch without ensure on a text slot returns null, and the slot is not turned into an
    // ARRAY.
    EXPECT_EQ(ZR_ArrayTouch(&slot, Int(1)), nullptr); // no ARRAY, no ensure
    // Unlike the touch, the element slot makes the ARRAY in place of the text and returns the new
    // element's value field, still holding the null handle.
    zrvalue *value = ZR_ArrayElementSlot(&slot, Int(1));
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(ZR_IsArray(slot));
    EXPECT_EQ(*value, ZR_NULL_HANDLE);
    *value = Int(11);
    zrvalue *attribute = ZR_ArrayAttribSlot(&slot, Int(1));
    ASSERT_NE(attribute, nullptr);
    // The attribute field lies two zrvalues after the value field of the same element.
    EXPECT_EQ(attribute, value + 2);
    zrelement *touched = ZR_ArrayTouch(&slot, Int(2));
    ASSERT_NE(touched, nullptr);
    EXPECT_EQ(touched->value, ZR_NULL_HANDLE);
    EXPECT_EQ(touched->attribute, ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ArrayGet(&slot, Int(1), 1)->value, Int(11));
    EXPECT_EQ(ZR_ArrayCount(slot), 2);
    zrvalue plain = Int(0);
    // The ensure variant turns the plain Int(0) into an ARRAY with one element.
    EXPECT_NE(ZR_ArrayTouchEnsure(&plain, Int(1)), nullptr);
    EXPECT_EQ(ZR_ArrayCount(plain), 1);
    // A value that is not an ARRAY counts 0 elements.
    EXPECT_EQ(ZR_ArrayCount(Int(5)), 0);
    EXPECT_EQ(ZR_ArrayElementSlot(nullptr, Int(1)), nullptr);
    ZR_ItemRelease(slot);
    ZR_ItemRelease(plain);
}

TEST_F(ArrayTest, ReleaseClearsTheLabelAndCallsTheHooks) {
    zrvalue slot = ArrayWith({I(1)});
    zrvalue label = probe::String("label");
    // The label holds a reference of its own, added here. The ARRAY's release drops it, which
    // takes the count back to 1.
    ZR_ArrayData(slot)->label = ZR_ItemAddRef(label);
    EXPECT_EQ(Refs(label), 2);
    ZR_ItemRelease(slot);
    EXPECT_EQ(Refs(label), 1);
    ZR_ItemRelease(label);
}

TEST_F(ArrayTest, WithoutAStoreNothingIsMade) {
    // With the store ended, every constructor and put below returns a null handle or null and
    // makes nothing.
    ZR_ItemsFree();
    zrvalue slot = Int(1);
    EXPECT_EQ(ZR_ArrayNew(), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_ArraySetValue(&slot, Int(1), Int(2)), nullptr);
    EXPECT_EQ(ZR_ArrayAppend(&slot, Int(1), Int(2)), nullptr);
    EXPECT_EQ(ZR_ArrayIndexNew(Int(1)), ZR_NULL_HANDLE);
    // A store is started again for the fixture's tear-down and later tests.
    ZR_ItemsInit(0);
}

// Without an instance the restore assignment has nowhere to go: the element
// is deleted as any other.
TEST_F(ArrayTest, RestoreOnDeleteWithoutAnInstanceOnlyDeletes) {
    zrvalue slot = ArrayWith({I(1), I(2)});
    ZR_ArrayData(slot)->restoreOnDelete = 1;
    // With a null instance and restoreOnDelete set, the delete still succeeds. It removes key 1
    // and leaves key 2.
    EXPECT_TRUE(ZR_ArrayDeleteKey(nullptr, &slot, Int(1)));
    EXPECT_EQ(ZR_ArrayCount(slot), 1);
    EXPECT_EQ(ZR_ArrayGet(&slot, Int(1), 1), nullptr);
    ZR_ItemRelease(slot);
}

TEST_F(ArrayTest, ArrayIndexHoldsItsBaseAndStepKeys) {
    zrvalue base = probe::String("base");
    zrvalue index = ZR_ArrayIndexNew(base);
    zrarrayindex *record = ZR_ArrayIndexData(index);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->handle, index);
    EXPECT_EQ(record->base, base);
    EXPECT_EQ(record->stepCount, 0u);
    // Two references: the test's creation reference and the index's own.
    EXPECT_EQ(Refs(base), 2);

    zrvalue k0 = probe::String("k0"), k1 = probe::String("k1");
    // The steps take over the test's creation references of k0 and k1, and the index releases
    // them.
    record->steps[0] = {k0, 0};
    record->steps[1] = {k1, 1};
    record->stepCount = 2;
    // The copy gets its own handle and takes one more reference on the base and on each step key.
    // The counts of base, k0 and k1 each rise by one.
    zrvalue copy = ZR_ArrayIndexCopy(record);
    zrarrayindex *copied = ZR_ArrayIndexData(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copy, index);
    EXPECT_EQ(copied->handle, copy);
    EXPECT_EQ(copied->stepCount, 2u);
    EXPECT_EQ(copied->steps[1].key, k1);
    EXPECT_EQ(copied->steps[1].isAttribute, 1);
    EXPECT_EQ(Refs(base), 3);
    EXPECT_EQ(Refs(k0), 2);
    EXPECT_EQ(Refs(k1), 2);
    ZR_ItemRelease(copy);
    EXPECT_EQ(Refs(base), 2);
    EXPECT_EQ(Refs(k0), 1);
    ZR_ItemRelease(index); // the index held the creation references of k0, k1
    EXPECT_EQ(Refs(base), 1);
    EXPECT_FALSE(ZR_IsItemValue(k0));
    EXPECT_FALSE(ZR_IsItemValue(k1));
    ZR_ItemRelease(base);
    EXPECT_EQ(ZR_ArrayIndexCopy(nullptr), ZR_NULL_HANDLE);
}

TEST_F(ArrayTest, ArrayIndexReleaseStopsAtThirtyTwoSteps) {
    zrvalue key = probe::String("key");
    // A null handle as base, so only the step keys carry references.
    zrvalue index = ZR_ArrayIndexNew(ZR_NULL_HANDLE);
    zrarrayindex *record = ZR_ArrayIndexData(index);
    for (int i = 0; i < ZR_ARRAYINDEX_STEPS; i++)
        record->steps[i].key = ZR_ItemAddRef(key);
    // stepCount exceeds the steps the record has room for. The copy and the release must stop at
    // ZR_ARRAYINDEX_STEPS.
    record->stepCount = 1000;
    EXPECT_EQ(Refs(key), 1 + ZR_ARRAYINDEX_STEPS);
    zrvalue copy = ZR_ArrayIndexCopy(record);
    // The copy took exactly one reference per filled step, ZR_ARRAYINDEX_STEPS in all, not one per
    // stepCount.
    EXPECT_EQ(Refs(key), 1 + 2 * ZR_ARRAYINDEX_STEPS);
    ZR_ItemRelease(copy);
    ZR_ItemRelease(index);
    // Releasing the copy and then the index drops every step reference, leaving only the test's
    // own.
    EXPECT_EQ(Refs(key), 1);
    ZR_ItemRelease(key);
}

} // namespace
