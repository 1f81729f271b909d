// An instance with a 64-cell stack and helpers that make variables at given
// levels and references by hand, over a fresh store with the recording hooks.
#ifndef ZR_TESTS_RUNTIME_INSTANCE_FIXTURE_H
#define ZR_TESTS_RUNTIME_INSTANCE_FIXTURE_H

#include <initializer_list>
#include <map>
#include <string>

#include "recording_hooks.h"
#include "stack_fixture.h"

class InstanceFixture : public StackFixture {
  protected:
    void SetUp() override {
        StackFixture::SetUp();
        UseStack(64);
        RecordingHooksClearRegistrations();
    }

    void TearDown() override {
        ClearStack();
        ReleaseInstance();
        RecordingHooksClearRegistrations();
        StackFixture::TearDown();
    }

    // What the player would do when it drops an instance: everything the
    // instance holds is released.
    void ReleaseInstance() {
        ZR_SlotRelease(&inst.frames);
        ZR_SlotRelease(&inst.whenList);
        for (zrvalueslot &slot : inst.valueSlots)
            ZR_SlotRelease(&slot.value);
        ZR_MapClear(&inst.handleTable, ReleaseKey, nullptr);
        ZR_MapClear(&inst.valueTable, ReleaseKey, ReleaseKey);
    }

    static void ReleaseKey(void *address) { ZR_ItemRelease(*static_cast<zrvalue *>(address)); }

    // The frame of a level, made when absent.
    zrvalue *Frame(int64_t level) { return ZR_ArrayElementSlot(&inst.frames, ZR_MakeInt(level)); }

    // Sets variable name at a level to value (the variable takes its own
    // reference; the caller keeps its own). Returns the variable's slot.
    zrvalue *Set(int64_t level, const char *name, zrvalue value) {
        zrvalue key = Str(name);
        zrelement *element = ZR_ArraySetValue(Frame(level), key, value);
        ZR_ItemRelease(key);
        return element ? &element->value : nullptr;
    }
    // The same, handing over the caller's reference.
    zrvalue *SetOwned(int64_t level, const char *name, zrvalue value) {
        zrvalue *slot = Set(level, name, value);
        ZR_ItemRelease(value);
        return slot;
    }

    // The variable's slot at exactly that level, or NULL.
    zrvalue *At(int64_t level, const char *name) {
        zrelement *frame = ZR_ArrayGet(&inst.frames, ZR_MakeInt(level), 1);
        if (!frame)
            return nullptr;
        zrvalue key = Str(name);
        zrelement *element = ZR_ArrayGet(&frame->value, key, 1);
        ZR_ItemRelease(key);
        return element ? &element->value : nullptr;
    }

    // A reference base[k1][k2]... (an attribute step where the key is
    // negative in attributeMask's bit k). One reference, the caller's.
    static zrvalue Reference(zrvalue base, std::initializer_list<zrvalue> steps,
                             uint32_t attributeMask = 0) {
        zrvalue handle = ZR_ArrayIndexNew(base);
        zrarrayindex *record = ZR_ArrayIndexData(handle);
        for (zrvalue key : steps) {
            uint32_t k = record->stepCount++;
            record->steps[k].key = ZR_ItemAddRef(key);
            record->steps[k].isAttribute = uint8_t((attributeMask >> k) & 1);
        }
        return handle;
    }
    // A reference whose base is the name text.
    static zrvalue NameReference(const char *name, std::initializer_list<zrvalue> steps = {}) {
        zrvalue base = Str(name);
        zrvalue handle = Reference(base, steps);
        ZR_ItemRelease(base);
        return handle;
    }

    zrvalue *Find(const char *name) {
        zrvalue key = Str(name);
        zrvalue *slot = ZR_VarFind(&inst, key, 0, 0, 0);
        ZR_ItemRelease(key);
        return slot;
    }
};

#endif
