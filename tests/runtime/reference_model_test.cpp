// Random assignments, references and renumbering on one variable, against a
// model of the tree it holds. References are stored into their own holders
// (a[1] holding a reference to a[1][2]) often, so that walks with create set
// overwrite the element that held the reference being walked.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "instance_fixture.h"

namespace {

using Path = std::vector<int64_t>;

// The model: a variable's value as a tree. A reference is a path from the
// variable "a", with an identity of its own (a chain that meets the same
// reference twice is a cycle).
struct Node {
    // A fresh node is Null. Only an Array uses elements, only a Ref uses path and id, and only an
    // Int uses number.
    enum Kind { Null, Int, Ref, Array } kind = Null;
    int64_t number = 0;
    Path path;
    // Each StoreReference gives a new id starting at 1, so the 0 seeded in Follow never matches a
    // node.
    int id = 0;
    std::map<int64_t, std::unique_ptr<Node>> elements;

    // Clears the children and the target path; number and id are left for the caller to set.
    void Become(Kind newKind) {
        kind = newKind;
        elements.clear();
        path.clear();
    }
};

// {1,2} gives "[1][2]".
std::string PathText(const Path &path) {
    std::string text;
    for (int64_t key : path)
        text += "[" + std::to_string(key) + "]";
    return text;
}

// Renders in StoreText's form so the two can be compared as text, e.g. "{1:5 2:&a[1] }" with a
// trailing space after each element; a missing node reads "none".
std::string ModelText(const Node *node) {
    if (!node)
        return "none";
    switch (node->kind) {
    case Node::Null:
        return "null";
    case Node::Int:
        return std::to_string(node->number);
    case Node::Ref:
        return "&a" + PathText(node->path);
    case Node::Array: {
        std::string text = "{";
        for (const auto &element : node->elements)
            text += std::to_string(element.first) + ":" + ModelText(element.second.get()) + " ";
        return text + "}";
    }
    }
    return "?";
}

// A null slot pointer reads "none", the same as a missing model node.
std::string StoreText(const zrvalue *slot) {
    if (!slot)
        return "none";
    zrvalue value = *slot;
    if (value == ZR_NULL_HANDLE)
        return "null";
    if (ZR_IsInteger(value))
        return std::to_string(ZR_ValueToInt64(nullptr, value));
    // A reference is written as & plus its base name and integer steps, matching the model's "&a"
    // form.
    if (zrarrayindex *reference = ZR_ArrayIndexData(value)) {
        Path path;
        for (uint32_t k = 0; k < reference->stepCount; k++)
            path.push_back(ZR_ValueToInt64(nullptr, reference->steps[k].key));
        return "&" + std::string(ZR_ItemData(reference->base), ZR_ItemLength(reference->base)) +
               PathText(path);
    }
    if (zrarray *record = ZR_ArrayData(value)) {
        std::string text = "{";
        for (int64_t i = 0; i < record->count; i++) {
            zrelement *element = ZR_ArrayRecAt(record, i);
            text += std::to_string(ZR_ValueToInt64(nullptr, element->key)) + ":" +
                    StoreText(&element->value) + " ";
        }
        return text + "}";
    }
    return "?";
}

class ReferenceModel {
  public:
    // A step with create set makes a non-ARRAY an empty ARRAY and the
    // missing element null; without it, the walk ends there.
    Node *Walk(const Path &path, bool create) {
        // Example: with root Int 5 and path {2} with create, the root becomes an empty Array,
        // dropping the 5, and gains a Null element 2. Without create, the walk returns null at
        // once.
        Node *node = &root;
        for (int64_t key : path) {
            if (node->kind != Node::Array) {
                if (!create)
                    return nullptr;
                node->Become(Node::Array);
            }
            auto found = node->elements.find(key);
            if (found == node->elements.end()) {
                if (!create)
                    return nullptr;
                found = node->elements.emplace(key, std::make_unique<Node>()).first;
            }
            node = found->second.get();
        }
        return node;
    }

    // Following a reference chain from a reference held nowhere (id 0).
    Node *Follow(const Path &start, bool create) {
        // The seed counts toward ZR_VAR_CHAIN_MAX: with a limit of 3, two references are followed,
        // and meeting a third gives null.
        std::vector<int> held = {0};
        Node *node = Walk(start, create);
        while (node && node->kind == Node::Ref) {
            // Meeting a reference twice is a cycle, which reads as no node.
            for (int id : held)
                if (id == node->id)
                    return nullptr;
            if (held.size() == ZR_VAR_CHAIN_MAX)
                return nullptr;
            held.push_back(node->id);
            // Copied because a walk with create can turn this reference node itself into an Array
            // (a[1] holding &a[1][2]), which clears the path being walked.
            Path path = node->path;
            node = Walk(path, create);
        }
        return node;
    }

    void Assign(const Path &path, int64_t number) {
        Node *node = Follow(path, true);
        // A cycle or an over-long chain leaves nothing to follow, so the number overwrites the
        // element at the literal path; e.g. after a[1]=&a[1], setting a[1] replaces the reference.
        if (!node)
            node = Walk(path, true);
        node->Become(Node::Int);
        node->number = number;
    }

    void StoreReference(const Path &at, const Path &to) {
        // Stores at the literal path without following any reference already there, so a new
        // reference replaces an old one in place.
        Node *node = Walk(at, true);
        node->Become(Node::Ref);
        node->path = to;
        node->id = ++lastId;
    }

    void ShiftKeys(const Path &path, int64_t at, int64_t n) {
        Node *node = Follow(path, false);
        // Nothing happens for a non-array, an empty array, a zero shift, or a key at that is not
        // present.
        if (!node || node->kind != Node::Array || node->elements.empty() || n == 0)
            return;
        auto &elements = node->elements;
        if (!elements.count(at))
            return;
        std::map<int64_t, std::unique_ptr<Node>> moved;
        if (n > 0) {
            // Keys from at upward move up by n, and the freed keys are filled with Null: keys
            // {1,2,3} with at 2 and n 1 give {1, 2:Null, 3:old 2, 4:old 3}.
            for (auto &element : elements)
                moved[element.first >= at ? element.first + n : element.first] =
                    std::move(element.second);
            for (int64_t key = at; key < at + n; key++)
                moved[key] = std::make_unique<Node>();
        } else {
            auto from = elements.find(at);
            // Erases up to -n entries in key order starting at at, whatever their keys, then moves
            // the remaining keys at or above at down by -n: keys {1,2,3} with at 1 and n -2 leave
            // only old 3, at key 1.
            for (int64_t i = 0; i < -n && from != elements.end(); i++)
                from = elements.erase(from);
            for (auto &element : elements)
                moved[element.first >= at ? element.first + n : element.first] =
                    std::move(element.second);
        }
        elements = std::move(moved);
    }

    Node root;
    int lastId = 0;
};

class ReferenceModelTest : public InstanceFixture {
  protected:
    // Builds an index value for a followed by integer steps, none of them attributes; the caller
    // releases it.
    zrvalue Name(const Path &path) {
        zrvalue base = Str("a");
        zrvalue handle = ZR_ArrayIndexNew(base);
        ZR_ItemRelease(base);
        zrarrayindex *record = ZR_ArrayIndexData(handle);
        for (int64_t key : path) {
            uint32_t k = record->stepCount++;
            record->steps[k].key = ZR_MakeInt(key);
            record->steps[k].isAttribute = 0;
        }
        return handle;
    }
};

TEST_F(ReferenceModelTest, RandomOperationsWithReferencesIntoTheirOwnHolders) {
    for (uint32_t seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(seed);
        // Each seed starts from fresh frames, a null variable a and a fresh model.
        ZR_SlotRelease(&inst.frames);
        Set(0, "a", ZR_NULL_HANDLE);
        ReferenceModel model;
        std::mt19937 random(seed);
        auto number = [&](int low, int high) {
            return int64_t(std::uniform_int_distribution<int>(low, high)(random));
        };
        auto path = [&] {
            // Paths of one to three steps with keys 1 to 3, so paths often collide and overlap.
            Path made(size_t(number(1, 3)));
            for (int64_t &key : made)
                key = number(1, 3);
            return made;
        };
        std::string log;
        for (int step = 0; step < 300; step++) {
            Path target = path();
            // 0 to 3 assign, 4 to 6 store a reference, 7 and 8 read, 9 shifts keys.
            int64_t operation = number(0, 9);
            if (operation < 4) {
                int64_t value = number(0, 99);
                // The log lists every step of this seed and is printed with a failing comparison.
                log += "set a" + PathText(target) + "=" + std::to_string(value) + "; ";
                zrvalue name = Name(target);
                ZR_VarAssign(&inst, name, ZR_MakeInt(value));
                ZR_ItemRelease(name);
                model.Assign(target, value);
            } else if (operation < 7) {
                // Half the references point below their own holder.
                Path to = target;
                if (number(0, 1)) {
                    for (int64_t extra = number(1, 2); extra > 0; extra--)
                        to.push_back(number(1, 3));
                } else {
                    to = path();
                }
                log += "a" + PathText(target) + "=&a" + PathText(to) + "; ";
                zrvalue name = Name(target);
                zrvalue reference = Name(to);
                // The slot is created along the literal path, like the model's Walk with create.
                // The test releases its own references to the index value and the name afterwards.
                ZR_SlotStoreRef(ZR_VarCreateGlobal(&inst, name), reference);
                ZR_ItemRelease(reference);
                ZR_ItemRelease(name);
                model.StoreReference(target, to);
            } else if (operation < 9) {
                log += "read a" + PathText(target) + "; ";
                zrvalue name = Name(target);
                // A find with no flags is compared with Follow without create; both read a missing
                // element as "none".
                std::string found = StoreText(ZR_VarFind(&inst, name, 0, 0, 0));
                ZR_ItemRelease(name);
                ASSERT_EQ(found, ModelText(model.Follow(target, false))) << log;
            } else {
                int64_t at = number(1, 3), n = number(-2, 2);
                log += "shift a" + PathText(target) + " " + std::to_string(at) + " by " +
                       std::to_string(n) + "; ";
                zrvalue name = Name(target);
                zrvalue *slot = ZR_VarFind(&inst, name, 0, 0, 0);
                ZR_ItemRelease(name);
                // When no slot is found the store shifts nothing, matching the model's no-op for a
                // path that leads to no node.
                if (slot)
                    ZR_ArrayShiftKeys(slot, at, n, nullptr);
                model.ShiftKeys(target, at, n);
            }
            // The whole variable is compared after every step, not only the path that was touched.
            ASSERT_EQ(StoreText(At(0, "a")), ModelText(&model.root)) << log;
        }
    }
}

} // namespace
