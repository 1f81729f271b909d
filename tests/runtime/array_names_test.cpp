// Arrays reached through names, the registry roots, the restore step of an
// element deletion and the release of DLL and DLLFUNC items.
#include <gtest/gtest.h>

#include "instance_fixture.h"

namespace {

class ArrayNames : public InstanceFixture {};

TEST_F(ArrayNames, RegistryRoots) {
    struct Row {
        const char *top;
        uint64_t key;
    } rows[] = {
        {"CLASSES_ROOT", 0xFFFFFFFF80000000ull},     {"CURRENT_USER", 0xFFFFFFFF80000001ull},
        {"LOCAL_MACHINE", 0xFFFFFFFF80000002ull},    {"USERS", 0xFFFFFFFF80000003ull},
        {"PERFORMANCE_DATA", 0xFFFFFFFF80000004ull}, {"CURRENT_CONFIG", 0xFFFFFFFF80000005ull},
        {"DYN_DATA", 0xFFFFFFFF80000006ull},         {"local_machine", 0xFFFFFFFF80000002ull},
        {"Local_Machine", 0xFFFFFFFF80000002ull},    {"HKLM", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.top);
        ClearStack();
        Load(row.top);
        EXPECT_EQ(ZR_GetRegistryRoot(&inst), row.key);
    }
    ClearStack();
    EXPECT_EQ(ZR_GetRegistryRoot(&inst), 0u);
    zrvalue array = ZR_ArrayNew();
    ZR_ArrayAppend(&array, ZR_MakeInt(1), ZR_NULL_HANDLE);
    ZR_StackPush(&inst, array);
    EXPECT_EQ(ZR_GetRegistryRoot(&inst), 0u);
    // The cell now holds the array's text; the ARRAY itself is untouched.
    EXPECT_TRUE(ZR_IsString(ZR_StackCell(&inst, 0)));
    EXPECT_EQ(ZR_ArrayCount(array), 1);
    EXPECT_EQ(Refs(array), 1);
    ZR_ItemRelease(array);
    ClearStack();
    ZR_StackPushInt(&inst, 5);
    EXPECT_EQ(ZR_GetRegistryRoot(&inst), 0u);
    EXPECT_EQ(Show(), "5");
    EXPECT_TRUE(ZR_IsString(ZR_StackCell(&inst, 0)));
}

TEST_F(ArrayNames, DeletingFromARestoringArrayAssignsTheVariableFirst) {
    zrvalue array = ZR_ArrayNew();
    zrvalue key = Str("v");
    zrvalue value = ZR_ItemAddUniq("seven", 5, ZR_TYPE_STRING, 0);
    ZR_ArraySetValue(&array, key, value);
    ZR_ItemRelease(value);
    ZR_ArrayData(array)->restoreOnDelete = 1;
    ZR_ArrayData(array)->owner = &inst;
    EXPECT_TRUE(ZR_ArrayRecordDeleteKey(&inst, ZR_ArrayData(array), key));
    zrvalue *v = Find("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, value);
    EXPECT_EQ(Refs(value), 1); // the variable's, the element's went
    // The release of the whole array restores through its owner.
    ZR_ArraySetValue(&array, Str("w"), ZR_MakeInt(8));
    ZR_ItemRelease(Str("w"));
    ZR_ItemRelease(Str("w"));
    ZR_ItemRelease(array);
    ASSERT_NE(Find("w"), nullptr);
    EXPECT_EQ(*Find("w"), ZR_MakeInt(8));
    ZR_ItemRelease(key);
}

TEST_F(ArrayNames, SlotArrayResolve) {
    zrvalue array = ZR_ArrayNew();
    zrvalue *variable = Set(0, "arr", array);
    zrvalue stepless = Reference(array, {});
    zrvalue name = Str("arr");
    zrvalue zero = ZR_MakeInt(0), null = ZR_NULL_HANDLE, plain = Str("plain");
    EXPECT_EQ(ZR_SlotArrayResolve(&inst, nullptr, 0, 0), nullptr);
    EXPECT_EQ(ZR_SlotArrayResolve(&inst, &zero, 0, 0), nullptr);
    EXPECT_EQ(ZR_SlotArrayResolve(&inst, &null, 0, 0), nullptr);
    EXPECT_EQ(ZR_SlotArrayResolve(&inst, &array, 0, 0), &array);
    EXPECT_EQ(ZR_SlotArrayResolve(&inst, &name, 0, 0), variable);
    EXPECT_EQ(ZR_SlotArrayResolve(&inst, &stepless, 0, 0), &ZR_ArrayIndexData(stepless)->base);
    EXPECT_EQ(ZR_SlotArrayResolve(&inst, &plain, 0, 0), nullptr);
    EXPECT_EQ(ZR_ArrayOfValueOrName(&inst, name), ZR_ArrayData(array));
    EXPECT_EQ(ZR_ArrayOfValueOrName(&inst, array), ZR_ArrayData(array));
    EXPECT_EQ(ZR_ArrayOfValueOrName(&inst, plain), nullptr);
    for (zrvalue v : {array, stepless, name, plain})
        ZR_ItemRelease(v);
}

TEST_F(ArrayNames, SlotArrayIndexMake) {
    zrvalue r = NameReference("target", {ZR_MakeInt(1)});
    // An ARRAYINDEX in the slot is taken as it is.
    zrvalue slot = ZR_ItemAddRef(r);
    EXPECT_EQ(ZR_SlotArrayIndexMake(&inst, &slot, &slot), ZR_ArrayIndexData(r));
    EXPECT_EQ(slot, r);
    EXPECT_EQ(Refs(r), 2);
    ZR_ItemRelease(slot);
    // A name whose variable holds one: the slot gets it with a reference,
    // the name is released.
    Set(0, "holder", r);
    zrvalue name = Str("holder");
    int32_t nameRefs = Refs(name);
    slot = name;
    EXPECT_EQ(ZR_SlotArrayIndexMake(&inst, &slot, &slot), ZR_ArrayIndexData(r));
    EXPECT_EQ(slot, r);
    EXPECT_EQ(Refs(r), 3);
    EXPECT_EQ(Refs(name), nameRefs - 1);
    ZR_ItemRelease(slot);
    // Number text without such a variable: a new reference on the number.
    slot = Str("12");
    zrarrayindex *made = ZR_SlotArrayIndexMake(&inst, &slot, &slot);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(ZR_IsArrayIndex(slot));
    EXPECT_EQ(made->base, ZR_MakeInt(12));
    EXPECT_EQ(made->stepCount, 0u);
    ZR_ItemRelease(slot);
    // A separate out slot leaves the source empty, not holding a released
    // value.
    zrvalue source = Str("free-name"), out = 0;
    ASSERT_NE(ZR_SlotArrayIndexMake(&inst, &source, &out), nullptr);
    EXPECT_EQ(source, ZR_NULL_HANDLE);
    EXPECT_EQ(Text(ZR_ArrayIndexData(out)->base), "free-name");
    ZR_ItemRelease(out);
    ZR_ItemRelease(r);
}

// Player records: a DLLFUNC of 7 words, a DLL of 3 + list words.
zrvalue MakeDllFunc(zrinstance *owner, zrvalue dll, zrvalue key) {
    uint64_t words[7] = {0, uint64_t(uintptr_t(owner)), 0, 0, 0, dll, key};
    return ZR_ItemAddUniq(words, sizeof words, ZR_TYPE_DLLFUNC, 0);
}

TEST_F(ArrayNames, FreeingADllFuncClearsItsEntries) {
    uint64_t dllWords[5] = {0, 0, 2, 0, 0};
    zrvalue dll = ZR_ItemAddUniq(dllWords, sizeof dllWords, ZR_TYPE_DLL, 0);
    zrvalue key1 = Str("k1"), key2 = Str("k2");
    zrvalue f1 = MakeDllFunc(&inst, dll, key1), f2 = MakeDllFunc(&inst, dll, key2);
    uint64_t *list = reinterpret_cast<uint64_t *>(ZR_ItemData(dll));
    list[3] = f1;
    list[4] = f2;
    ZR_InstTableSet(&inst, key1, 11);
    ZR_InstTableSet(&inst, key2, 12);
    RecordingHooksReset();
    ZR_ItemRelease(f1);
    EXPECT_EQ(ZR_InstTableGet(&inst, key1), 0u);
    EXPECT_EQ(ZR_InstTableGet(&inst, key2), 12u);
    EXPECT_EQ(uint32_t(list[2]), 1u);
    EXPECT_EQ(list[3], f2);
    EXPECT_EQ(RecordedCount("StubOwnerDetach"), 1u);

    // The DLL's release clears every function still listed.
    uint64_t *f2Words = reinterpret_cast<uint64_t *>(ZR_ItemData(f2));
    RecordingHooksReset();
    ZR_ItemRelease(dll);
    EXPECT_EQ(ZR_InstTableGet(&inst, key2), 0u);
    for (int w = 0; w < 7; w++)
        EXPECT_EQ(f2Words[w], 0u);
    EXPECT_EQ(RecordedCount("StubOwnerDetach"), 1u);
    // The cleared function's own release finds nothing to do.
    ZR_ItemRelease(f2);
    EXPECT_EQ(RecordedCount("StubOwnerDetach"), 2u);
    ZR_ItemRelease(key1);
    ZR_ItemRelease(key2);
}

TEST_F(ArrayNames, DllWithACountBeyondItsDataReadsOnlyItsData) {
    uint64_t dllWords[4] = {0, 0, 1000, 0};
    zrvalue dll = ZR_ItemAddUniq(dllWords, sizeof dllWords, ZR_TYPE_DLL, 0);
    zrvalue f = MakeDllFunc(nullptr, dll, ZR_NULL_HANDLE);
    reinterpret_cast<uint64_t *>(ZR_ItemData(dll))[3] = f;
    ZR_ItemRelease(f); // a null owner: no table to touch
    EXPECT_EQ(uint32_t(reinterpret_cast<uint64_t *>(ZR_ItemData(dll))[2]), 0u);
    ZR_ItemRelease(dll);
    EXPECT_FALSE(Live(dll));
}

} // namespace
