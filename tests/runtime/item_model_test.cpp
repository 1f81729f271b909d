// The item store against a plain model of its numbering and counts: random
// additions of every kind, releases, outright frees and resizes, with the
// store's structure checked after every step.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/zrstore_internal.h"
#include "store_fixture.h"

namespace {

struct ModelItem {
    std::string bytes;
    uint32_t type;
    int32_t refCount;
    uint16_t staticCount; // 14 bits
    bool root;
    bool fixed;
    bool unique;
    const char *rootData; // the caller's bytes of a root item
};

// Numbering as the store promises it: the newest free number first, else
// the one above the top; freeing the top trims every free number below it.
class StoreModel {
  public:
    std::map<uint32_t, ModelItem> live;
    std::map<std::pair<uint32_t, std::string>, uint32_t> interned;
    std::vector<uint32_t> freeStack; // newest last
    uint32_t highWater = 0;

    uint32_t Take() {
        if (!freeStack.empty()) {
            uint32_t n = freeStack.back();
            freeStack.pop_back();
            return n;
        }
        return ++highWater;
    }

    void Free(uint32_t n) {
        const ModelItem &item = live.at(n);
        if (!item.unique)
            interned.erase({item.type, item.bytes});
        live.erase(n);
        freeStack.push_back(n);
        while (highWater > 0 && !live.count(highWater)) {
            for (size_t i = 0; i < freeStack.size(); i++)
                if (freeStack[i] == highWater) {
                    freeStack.erase(freeStack.begin() + long(i));
                    break;
                }
            highWater--;
        }
    }

    // The count test of the releases.
    void FreeWhenUnheld(uint32_t n) {
        const ModelItem &item = live.at(n);
        if (item.refCount < 1 && item.staticCount == 0 && !item.root)
            Free(n);
    }

    uint32_t Find(uint32_t type, const std::string &bytes) const {
        auto it = interned.find({type, bytes});
        return it == interned.end() ? 0 : it->second;
    }
};

// Every record, the index and the free list against the model and against the
// store's own rules. tableResized: the last step resized the table, so
// its capacity is inside the band.
void CheckStore(const StoreModel &model, bool tableResized, int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const zritemstore &s = ZR_Items;
    ASSERT_EQ(s.highWater, model.highWater);
    ASSERT_EQ(s.liveCount, model.live.size());
    ASSERT_EQ(s.freeHead, model.freeStack.empty() ? 0u : model.freeStack.back());

    // The free list: doubly linked, newest first, exactly the free records.
    uint32_t previous = 0;
    uint32_t n = s.freeHead;
    for (size_t i = model.freeStack.size(); i-- > 0;) {
        ASSERT_EQ(n, model.freeStack[i]);
        const zritem &record = s.table[n];
        ASSERT_EQ(record.data, nullptr);
        ASSERT_EQ(record.type, previous) << n;
        previous = n;
        n = uint32_t(record.length);
    }
    ASSERT_EQ(n, 0u);

    // Records against the model.
    uint64_t indexed = 0;
    for (uint32_t k = 1; k <= s.highWater; k++) {
        const zritem &record = s.table[k];
        auto it = model.live.find(k);
        if (it == model.live.end()) {
            ASSERT_EQ(record.data, nullptr) << k;
            ASSERT_EQ(record.refCount, 0u) << k;
            ASSERT_EQ(record.staticCount, 0u) << k;
            continue;
        }
        const ModelItem &item = it->second;
        ASSERT_NE(record.data, nullptr) << k;
        ASSERT_EQ(record.length, item.bytes.size()) << k;
        ASSERT_EQ(memcmp(record.data, item.bytes.data(), item.bytes.size()), 0) << k;
        ASSERT_EQ(record.type, item.type) << k;
        ASSERT_EQ(int32_t(record.refCount), item.refCount) << k;
        ASSERT_EQ(record.staticCount & ZR_STATIC_COUNT_MASK, item.staticCount) << k;
        ASSERT_EQ((record.bits & ZR_ITEM_ROOT) != 0, item.root) << k;
        ASSERT_EQ((record.bits & ZR_ITEM_FIXED) != 0, item.fixed) << k;
        ASSERT_EQ((record.flags & ZR_ITEM_UNIQUE) != 0, item.unique) << k;
        if (item.root) {
            ASSERT_EQ(record.data, item.rootData) << k;
        } else {
            // Heap copies end in at least four zero bytes.
            ASSERT_EQ(memcmp(record.data + record.length, "\0\0\0\0", 4), 0) << k;
        }
        if (item.unique) {
            ASSERT_EQ(record.bucketPos, 0u) << k;
            ASSERT_EQ(record.hash, 0) << k;
        } else {
            ASSERT_EQ(record.hash, ZR_ItemHash(record.data, record.length)) << k;
            ASSERT_NE(record.bucketPos, 0u) << k;
            ASSERT_LE(record.bucketPos, s.indexSlots) << k;
            ASSERT_EQ(uint32_t(s.index[record.bucketPos - 1]), k) << k;
            indexed++;
        }
    }
    ASSERT_EQ(indexed, model.interned.size());

    // Records above the top read zero, up to the capacity.
    static const zritem zero{};
    for (uint32_t k = s.highWater + 1; k < s.itemCapacity; k++)
        ASSERT_EQ(memcmp(&s.table[k], &zero, sizeof zero), 0) << k;
    ASSERT_EQ(s.itemCapacity % 1024, 0u);
    ASSERT_GT(s.itemCapacity, s.highWater + 256);
    if (tableResized) {
        ASSERT_LT(s.itemCapacity, s.highWater + 1792);
    }

    // The index: a power of two of slots within its load limit, each entry
    // under its key's hash and reached from the slot that hash names
    // without an empty slot between.
    ASSERT_GE(s.indexSlots, ZR_INDEX_MIN_SLOTS);
    ASSERT_EQ(s.indexSlots & (s.indexSlots - 1), 0u);
    ASSERT_LE(uint64_t(s.indexCount + s.indexRemoved) * 8, uint64_t(s.indexSlots) * 5);
    uint64_t entries = 0, removed = 0;
    uint32_t mask = s.indexSlots - 1;
    for (uint32_t i = 0; i < s.indexSlots; i++) {
        uint32_t item = uint32_t(s.index[i]);
        if (item == 0)
            continue;
        if (item == ZR_INDEX_REMOVED) {
            removed++;
            continue;
        }
        entries++;
        ASSERT_GE(item, 1u);
        ASSERT_LE(item, s.highWater);
        const zritem &record = s.table[item];
        ASSERT_EQ(record.bucketPos, i + 1) << i;
        uint32_t h = ZR_ItemKeyHash(record.data, record.length, record.type);
        ASSERT_EQ(uint32_t(s.index[i] >> 32), h) << i;
        for (uint32_t j = h & mask; j != i; j = (j + 1) & mask)
            ASSERT_NE(uint32_t(s.index[j]), 0u) << i;
    }
    ASSERT_EQ(entries, s.indexCount);
    ASSERT_EQ(removed, s.indexRemoved);
    ASSERT_EQ(entries, indexed);
}

TEST_F(ItemStoreTest, RandomOperationsAgainstAModel) {
    // The named colours hold each other through their dictionary, which the
    // model does not follow: they go first, leaving their root names and
    // free numbers between the rest.
    ZR_SlotRelease(&ZR_ColorDictionary);
    for (uint32_t k = 1; k <= base; k++)
        if (ZR_Items.table[k].type == ZR_TYPE_COLOR)
            ZR_ItemRelease(ZR_MakeHandle(k));

    StoreModel model;
    // The store as it is now: root names and free numbers.
    model.highWater = ZR_Items.highWater;
    for (uint32_t k = 1; k <= model.highWater; k++) {
        const zritem &record = ZR_Items.table[k];
        if (!record.data)
            continue;
        ASSERT_TRUE(record.bits & ZR_ITEM_ROOT) << k;
        model.live[k] = {std::string(record.data, record.length),
                         record.type,
                         int32_t(record.refCount),
                         0,
                         true,
                         false,
                         false,
                         record.data};
        model.interned[{record.type, model.live[k].bytes}] = k;
    }
    for (uint32_t n = ZR_Items.freeHead; n; n = uint32_t(ZR_Items.table[n].length))
        model.freeStack.insert(model.freeStack.begin(), n);

    // Short keys over a small alphabet (with a zero byte), so that equal
    // keys come back often; a few command names among them.
    std::mt19937 random(20240607);
    std::vector<std::string> keys;
    const char alphabet[] = {'a', 'b', '\0', '~'};
    for (int i = 0; i < 4000; i++) {
        std::string key;
        int length = int(random() % 8);
        for (int j = 0; j < length; j++)
            key.push_back(alphabet[random() % 4]);
        keys.push_back(key);
    }
    for (const char *name : {"xor", "abs", "_call", "add"})
        keys.push_back(name);
    // Root additions keep the caller's bytes: these live as long as the test.
    // Root items are never freed: few of them, or nothing trims.
    const std::vector<std::string> rootKeys(keys.begin(), keys.begin() + 30);
    const uint32_t types[] = {ZR_TYPE_STRING, ZR_TYPE_LABEL, ZR_TYPE_TIMER, ZR_TYPE_COLOR};

    bool growing = true;
    auto randomNumber = [&]() -> uint32_t {
        // Mostly items the steps made; now and then 0, a command name, a
        // free number or one beyond the top. Shrinking prefers the top item,
        // so that trimming goes deep.
        uint32_t top = model.highWater + 2;
        if (!growing && random() % 2)
            return model.live.rbegin()->first;
        switch (random() % 16) {
        case 0:
            return 0;
        case 1:
            return 1 + uint32_t(random() % base);
        case 2:
        case 3:
            return base - 2 + uint32_t(random() % (top - base + 3));
        default: {
            auto it = model.live.lower_bound(base + 1 + uint32_t(random() % (top - base)));
            return it == model.live.end() ? top : it->first;
        }
        }
    };

    const int kSteps = 12000;
    for (int step = 0; step < kSteps; step++) {
        // Phases of growth and of shrinking, so the table grows by several
        // steps, trims back and shrinks.
        growing = (step / 2000) % 2 == 0;
        uint32_t op = uint32_t(random() % 100);
        if (growing && op >= 50 && random() % 4 != 0) {
            op = random() % 2 ? 30 : uint32_t(random() % 50); // more additions
        } else if (!growing && random() % 10 != 0) {
            // Mostly releases and outright frees of live items.
            static const uint32_t shrinking[] = {50, 60, 72, 79, 79, 79, 79, 79, 79, 86};
            op = shrinking[random() % 10];
        }
        // Root items are never freed and stop trimming: made early only.
        if (op >= 45 && op < 50 && step >= 300)
            op = 0;
        bool resized = false;
        uint32_t type = types[random() % 4];

        if (op < 30) { // intern
            const std::string &key = keys[random() % keys.size()];
            uint32_t found = model.Find(type, key);
            uint32_t expected = found ? found : 0;
            if (found) {
                model.live[found].refCount++;
            } else {
                expected = model.Take();
                model.live[expected] = {key, type, 1, 0, false, false, false, nullptr};
                model.interned[{type, key}] = expected;
                resized = true;
            }
            ASSERT_EQ(ZR_ItemAdd(key.data(), int64_t(key.size()), type, 0), ZR_MakeHandle(expected))
                << step;
        } else if (op < 40) { // unique
            const std::string &key = keys[random() % keys.size()];
            uint32_t expected = model.Take();
            model.live[expected] = {key, type, 1, 0, false, false, true, nullptr};
            resized = true;
            ASSERT_EQ(ZR_ItemAddUniq(key.data(), int64_t(key.size()), type, 0),
                      ZR_MakeHandle(expected))
                << step;
        } else if (op < 45) { // fixed
            const std::string &key = keys[random() % keys.size()];
            uint32_t expected = model.Find(type, key);
            if (!expected) {
                expected = model.Take();
                model.live[expected] = {key, type, 0, 0, false, false, false, nullptr};
                model.interned[{type, key}] = expected;
                resized = true;
            }
            ModelItem &item = model.live[expected];
            if (!item.root)
                item.fixed = true;
            item.staticCount = uint16_t((item.staticCount + 1) & ZR_STATIC_COUNT_MASK);
            ASSERT_EQ(ZR_ItemAddFixed(key.data(), int64_t(key.size()), type, 0),
                      ZR_MakeHandle(expected))
                << step;
        } else if (op < 50) { // root
            type = random() % 2 ? ZR_TYPE_STRING : ZR_TYPE_LABEL;
            const std::string &key = rootKeys[random() % rootKeys.size()];
            uint32_t expected = model.Find(type, key);
            if (expected) {
                ModelItem &item = model.live[expected];
                if (!item.root) {
                    item.root = true;
                    item.fixed = false;
                    item.rootData = key.data();
                }
            } else {
                expected = model.Take();
                model.live[expected] = {key, type, 0, 0, true, false, false, key.data()};
                model.interned[{type, key}] = expected;
                resized = true;
            }
            ASSERT_EQ(ZR_ItemAddRoot(key.data(), int64_t(key.size()), type, 0),
                      ZR_MakeHandle(expected))
                << step;
        } else if (op < 72) { // release
            uint32_t n = randomNumber();
            if (model.live.count(n)) {
                model.live[n].refCount--;
                model.FreeWhenUnheld(n);
            }
            ZR_ItemRelease(ZR_MakeHandle(n));
        } else if (op < 79) { // release a static reference
            uint32_t n = randomNumber();
            if (model.live.count(n)) {
                ModelItem &item = model.live[n];
                item.staticCount = uint16_t((item.staticCount - 1) & ZR_STATIC_COUNT_MASK);
                model.FreeWhenUnheld(n);
            }
            ZR_ItemReleaseFixed(ZR_MakeHandle(n));
        } else if (op < 86) { // outright free
            uint32_t n = randomNumber();
            if (model.live.count(n) && !model.live[n].root)
                model.Free(n);
            ZR_ItemFree(ZR_MakeHandle(n));
        } else { // resize
            uint32_t n = randomNumber();
            uint64_t newLength = random() % 9;
            zrvalue expected = ZR_MakeHandle(n);
            if (model.live.count(n)) {
                ModelItem &item = model.live[n];
                if (!item.fixed && !item.root && (item.refCount <= 1 || item.unique)) {
                    if (!item.unique)
                        model.interned.erase({item.type, item.bytes});
                    item.unique = true;
                    item.bytes.resize(newLength, '\0');
                } else {
                    std::string bytes = item.bytes;
                    bytes.resize(newLength, '\0');
                    uint32_t copy = model.Take();
                    model.live[copy] = {bytes, item.type, 1, 0, false, false, true, nullptr};
                    expected = ZR_MakeHandle(copy);
                    model.live[n].refCount--;
                    model.FreeWhenUnheld(n);
                }
            }
            ASSERT_EQ(ZR_ItemResize(ZR_MakeHandle(n), newLength), expected) << step;
        }
        CheckStore(model, resized, step);
        if (HasFatalFailure())
            return;
    }
    // Everything the steps made goes with the store (checked by the fixture).
}

} // namespace
