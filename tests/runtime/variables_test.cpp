// Variables: resolution through frames and references, creation,
// evaluation with its fallbacks (pointer text, native getters, the
// environment), wildcard expansion, the per-instance tables and script
// teardown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "instance_fixture.h"
#include "tests/support/run_program.h"

namespace {

using Variables = InstanceFixture;

TEST_F(Variables, ChainOfThirtyOneReferencesResolvesAndThirtyTwoDoNot) {
    struct Row {
        int referencing;
        bool found;
    } rows[] = {{31, true}, {32, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.referencing);
        // Empties every frame, so the 32-reference row does not start with the variables left by
        // the 31-reference row.
        ZR_SlotRelease(&inst.frames);
        // v1 names v2, v2 names v3, and so on; with 31 referencing variables the chain ends at
        // v32, which holds 5.
        for (int i = 1; i <= row.referencing; i++)
            SetOwned(0, ("v" + std::to_string(i)).c_str(),
                     NameReference(("v" + std::to_string(i + 1)).c_str()));
        std::string last = "v" + std::to_string(row.referencing + 1);
        zrvalue *target = Set(0, last.c_str(), ZR_MakeInt(5));
        // Find follows the whole chain and answers the slot of the last variable itself, not a
        // copy of its value.
        EXPECT_EQ(Find("v1"), row.found ? target : nullptr);
    }
}

TEST_F(Variables, ReferencesToEachOtherResolveToNothing) {
    SetOwned(0, "a", NameReference("b"));
    SetOwned(0, "b", NameReference("a"));
    // Two variables that name each other make a cycle: the lookup gives up with nullptr, and
    // evaluation gives the null handle.
    EXPECT_EQ(Find("a"), nullptr);
    zrvalue a = Str("a");
    EXPECT_EQ(ZR_VarEvaluate(&inst, a, 0), ZR_NULL_HANDLE);
    ZR_ItemRelease(a);
}

TEST_F(Variables, ThirtyThirdReferenceInOneLoopEndsTheChain) {
    for (int total : {32, 33}) {
        SCOPED_TRACE(total);
        ZR_SlotRelease(&inst.frames);
        zrvalue array = ZR_ArrayNew();
        // r(k) = A[k]; A[k] holds r(k+1) up to the last, the element after
        // it a plain value.
        zrvalue first = Reference(array, {ZR_MakeInt(1)});
        // The only variable is start, which refers to A[1]; every later step of the walk goes
        // through elements of the same array.
        SetOwned(0, "start", first);
        for (int k = 1; k < total; k++) {
            zrvalue r = Reference(array, {ZR_MakeInt(k + 1)});
            ZR_ArraySetValue(&array, ZR_MakeInt(k), r);
            ZR_ItemRelease(r);
        }
        zrelement *plain = ZR_ArraySetValue(&array, ZR_MakeInt(total), ZR_MakeInt(7));
        // For total 32 the walk passes start's reference and those in A[1] to A[31], 32 references
        // in all, and reaches A[32], which holds 7. For total 33 it would have to pass 33
        // references, so nothing is found.
        EXPECT_EQ(Find("start"), total == 32 ? &plain->value : nullptr);
        ZR_ItemRelease(array);
    }
}

TEST_F(Variables, LevelsAndRemoval) {
    inst.level = 2;
    zrvalue *global = Set(0, "n", ZR_MakeInt(1));
    zrvalue *local = Set(2, "n", ZR_MakeInt(2));
    // Set puts n both in frame 0 and in frame 2; with level 2 the lookup answers the frame 2 slot.
    EXPECT_EQ(Find("n"), local);
    zrvalue n = Str("n");
    inst.changed = 0;
    // Removing the name deletes only the level 2 variable and raises changed, after which the
    // frame 0 variable is found again.
    ZR_VarRemove(&inst, n);
    EXPECT_EQ(inst.changed, 1);
    EXPECT_EQ(Find("n"), global);
    ZR_ItemRelease(n);
}

TEST_F(Variables, FindOrCreate) {
    inst.level = 3;
    zrvalue fresh = Str("fresh");
    // A name found nowhere is created in the frame of the current level (3). The new slot holds
    // the null handle, and changed is set.
    zrvalue *made = ZR_VarFindOrCreate(&inst, fresh);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, At(3, "fresh"));
    EXPECT_EQ(*made, ZR_NULL_HANDLE);
    EXPECT_EQ(inst.changed, 1);

    zrvalue *global = Set(0, "g", ZR_MakeInt(4));
    zrvalue g = Str("g");
    int64_t before = ZR_ArrayCount(*Frame(3));
    // A name already visible in frame 0 is answered from there, and nothing is added to frame 3.
    EXPECT_EQ(ZR_VarFindOrCreate(&inst, g), global);
    EXPECT_EQ(ZR_ArrayCount(*Frame(3)), before);
    EXPECT_EQ(ZR_VarFindOrCreate(nullptr, g), nullptr);
    ZR_ItemRelease(g);
    ZR_ItemRelease(fresh);
}

TEST_F(Variables, VariableHoldingAReference) {
    zrvalue *target = Set(0, "target", ZR_MakeInt(42));
    zrvalue *holder = SetOwned(0, "holder", NameReference("target"));
    zrvalue name = Str("holder");
    // FindOrCreate gives the slot that holds the reference and does not follow it, while
    // evaluation reads through the reference to 42.
    EXPECT_EQ(ZR_VarFindOrCreate(&inst, name), holder);
    EXPECT_EQ(ZR_VarEvaluate(&inst, name, 0), *target);
    // The fourth argument of ZR_VarFind chooses: 0 follows the reference to target's slot, and 1
    // stops at holder's own slot.
    EXPECT_EQ(ZR_VarFind(&inst, name, 0, 0, 0), target);
    EXPECT_EQ(ZR_VarFind(&inst, name, 0, 1, 0), holder);
    ZR_ItemRelease(name);
}

TEST_F(Variables, AssignThroughAReferenceMakesTheArrays) {
    zrvalue ref = NameReference("a", {ZR_MakeInt(1), ZR_MakeInt(2)});
    // Neither a nor its elements exist beforehand. The assignment makes a an array, makes a[1] an
    // array, and stores 9 at a[1][2].
    ZR_VarAssign(&inst, ref, ZR_MakeInt(9));
    zrvalue *a = At(0, "a");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(ZR_IsArray(*a));
    zrelement *one = ZR_ArrayGet(a, ZR_MakeInt(1), 1);
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(ZR_IsArray(one->value));
    zrelement *two = ZR_ArrayGet(&one->value, ZR_MakeInt(2), 1);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->value, ZR_MakeInt(9));
    EXPECT_EQ(ZR_VarEvaluate(&inst, ref, 0), ZR_MakeInt(9));
    ZR_ItemRelease(ref);
}

// a[1] holds a reference to a[1][2][3]. Following it with create set makes
// a[1] an ARRAY, which drops the reference while its later steps are still
// to be walked: the walk holds what it walks, and the value lands in
// a[1][2][3].
TEST_F(Variables, ReferenceOverwrittenByItsOwnWalk) {
    // NameBase reaches the array through a variable named "a". ArrayBase holds the array value in
    // the references directly. DirectResolve calls ZR_ArrayIndexResolve on a[1] itself instead of
    // assigning through an outer reference.
    enum Form { NameBase, ArrayBase, DirectResolve };
    for (Form form : {NameBase, ArrayBase, DirectResolve}) {
        SCOPED_TRACE(form);
        ZR_SlotRelease(&inst.frames);
        zrvalue array = ZR_ArrayNew();
        zrvalue base = form == NameBase ? Str("a") : array;
        if (form == NameBase)
            Set(0, "a", array);
        // a points at the slot that holds the array: frame 0's variable for NameBase, or the local
        // handle for the other forms.
        zrvalue *a = form == NameBase ? At(0, "a") : &array;
        zrvalue inner = Reference(base, {ZR_MakeInt(1), ZR_MakeInt(2), ZR_MakeInt(3)});
        ZR_ArraySetValue(a, ZR_MakeInt(1), inner);
        ZR_ItemRelease(inner);
        if (form == DirectResolve) {
            // Resolving with create set and the full budget gives the slot that ZR_SlotStoreRef
            // then writes to.
            zrvalue *slot = ZR_ArrayIndexResolve(&inst, &ZR_ArrayGet(a, ZR_MakeInt(1), 1)->value, 1,
                                                 ZR_VAR_BUDGET);
            ASSERT_NE(slot, nullptr);
            ZR_SlotStoreRef(slot, ZR_MakeInt(5));
        } else {
            // The outer reference names only a[1], so the assignment has to follow the reference
            // stored there to reach a[1][2][3].
            zrvalue outer = Reference(base, {ZR_MakeInt(1)});
            ZR_VarAssign(&inst, outer, ZR_MakeInt(5));
            ZR_ItemRelease(outer);
        }
        zrvalue *one = &ZR_ArrayGet(a, ZR_MakeInt(1), 1)->value;
        ASSERT_TRUE(ZR_IsArray(*one));
        zrelement *two = ZR_ArrayGet(one, ZR_MakeInt(2), 1);
        ASSERT_NE(two, nullptr);
        zrelement *three = ZR_ArrayGet(&two->value, ZR_MakeInt(3), 1);
        ASSERT_NE(three, nullptr);
        EXPECT_EQ(three->value, ZR_MakeInt(5));
        // Only NameBase made a separate name handle with Str, so only that form releases it.
        if (form == NameBase)
            ZR_ItemRelease(base);
        ZR_ItemRelease(array);
    }
}

// d[1] holds a reference to d[1][2] and nothing but that reference holds d:
// once the walk overwrites d[1], the slot it ended in goes with the
// reference. The walk reports nothing rather than a freed slot.
TEST_F(Variables, WalkWhoseTargetGoesWithTheReferenceFindsNothing) {
    zrvalue d = ZR_ArrayNew();
    zrvalue reference = Reference(d, {ZR_MakeInt(1), ZR_MakeInt(2)});
    // holder points at the value of d[1] inside d's own element storage.
    zrvalue *holder = &ZR_ArraySetValue(&d, ZR_MakeInt(1), reference)->value;
    ZR_ItemRelease(reference);
    ZR_ItemRelease(d); // d now lives through the reference in its own element
    // With create set, the walk makes d[1] an array. That drops the reference, and d and the slot
    // go with it, so the expected answer is nullptr.
    EXPECT_EQ(ZR_ArrayIndexResolve(&inst, holder, 1, ZR_VAR_BUDGET), nullptr);
}

TEST_F(Variables, AttributeStepsReadAndCreateAttributes) {
    zrvalue key = Str("k");
    // The trailing 1 makes the step on key an attribute step, as the test name and the
    // ZR_ArrayGetAttrib check below show.
    zrvalue ref = Reference(Str("arr"), {key}, 1);
    ZR_ItemRelease(Str("arr"));
    ZR_VarAssign(&inst, ref, ZR_MakeInt(3));
    zrvalue *arr = At(0, "arr");
    ASSERT_NE(arr, nullptr);
    zrvalue *attribute = ZR_ArrayGetAttrib(arr, key);
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(*attribute, ZR_MakeInt(3));
    // The element stored under the same key holds the null handle: the 3 went only into the
    // attribute.
    EXPECT_EQ(ZR_ArrayGet(arr, key, 1)->value, ZR_NULL_HANDLE);
    ZR_ItemRelease(ref);
    ZR_ItemRelease(key);
}

TEST_F(Variables, NumericTextIsNotLookedUpInTheEnvironment) {
    SetHostVariable("123", "from-env");
    zrvalue name = Str("123");
    RecordingHooksReset();
    // "123" is set in the host environment, yet evaluation answers the null handle, calls no
    // native getter and records no error.
    EXPECT_EQ(ZR_VarEvaluate(&inst, name, 1), ZR_NULL_HANDLE);
    EXPECT_EQ(RecordedCount("StubNativeGetter"), 0u);
    EXPECT_TRUE(RecordedErrorCodes().empty());
    RemoveHostVariable("123");
    ZR_ItemRelease(name);
}

// Native getters: push their results as a command with an empty frame.
void GetterThree(zrinstance *instance) {
    // Each getter first pops a frame and then pushes its results onto the stack.
    ZR_StackPopFrame(instance);
    ZR_StackPushResult(instance, ZR_ItemAddCString("r1", 0));
    ZR_StackPushResult(instance, ZR_ItemAddCString("r2", 0));
    ZR_StackPushResult(instance, ZR_ItemAddCString("r3", 0));
}
void GetterOne(zrinstance *instance) {
    ZR_StackPopFrame(instance);
    ZR_StackPushResult(instance, ZR_ItemAddCString("only", 0));
}
void GetterNone(zrinstance *instance) {
    ZR_StackPopFrame(instance);
}

TEST_F(Variables, NativeGetters) {
    RecordingHooksSetNativeGetter("three", uint64_t(uintptr_t(&GetterThree)));
    RecordingHooksSetNativeGetter("one", uint64_t(uintptr_t(&GetterOne)));
    RecordingHooksSetNativeGetter("none", uint64_t(uintptr_t(&GetterNone)));
    // Gives the caller a frame with one argument, which the checks after the getters expect to be
    // unchanged.
    Load("outer |");
    zrvalue three = Str("three");
    zrvalue result = ZR_VarEvaluate(&inst, three, 1);
    ASSERT_TRUE(ZR_IsArray(result));
    zrarray *record = ZR_ArrayData(result);
    ASSERT_EQ(record->count, 3);
    // The results come back in reverse push order: r3, pushed last, is element 0.
    const char *expected[] = {"r3", "r2", "r1"};
    for (int k = 0; k < 3; k++) {
        zrelement *e = ZR_ArrayGet(&result, ZR_MakeInt(k), 1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Text(e->value), expected[k]);
    }
    ZR_ItemRelease(result);

    zrvalue one = Str("one");
    result = ZR_VarEvaluate(&inst, one, 1);
    EXPECT_EQ(Text(result), "only");
    EXPECT_EQ(Refs(result), 1); // the stack's reference went with the drop
    ZR_ItemRelease(result);

    zrvalue none = Str("none");
    EXPECT_EQ(ZR_VarEvaluate(&inst, none, 1), ZR_NULL_HANDLE);
    // The caller's frame is as it was.
    EXPECT_EQ(Show(), "outer |");
    EXPECT_EQ(ZR_StackArgCount(&inst), 1);

    // No room for the two markers: the getter is not called.
    UseStack(1);
    RecordingHooksReset();
    // After the failed call, both the stack depth and framePos are 0, and the only code recorded
    // is -9.
    EXPECT_EQ(ZR_VarEvaluate(&inst, three, 1), ZR_NULL_HANDLE);
    EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-9}));
    EXPECT_EQ(ZR_StackDepth(&inst), 0);
    EXPECT_EQ(inst.framePos, 0);
    for (zrvalue v : {three, one, none})
        ZR_ItemRelease(v);
}

TEST_F(Variables, EnvironmentRules) {
    std::string n255(255, 'E'), n256(256, 'E');
    SetHostVariable(n255.c_str(), "long-name");
    SetHostVariable(n256.c_str(), "too-long");
    SetHostVariable("ZR_T_EMPTY", "");
    SetHostVariable("ZR_T", "case");
    SetHostVariable("ZR_T_BIG1", std::string(32765, 'x').c_str());
    SetHostVariable("ZR_T_BIG2", std::string(32766, 'x').c_str());
    struct Row {
        std::string name;
        const char *value; // NULL: the null handle and -6
        size_t length;
    } rows[] = {
        {n255, "long-name", 9},     {n256, nullptr, 0},        {"", nullptr, 0},
        {"ZR_T_EMPTY", nullptr, 0}, {"zr_t", "case", 4},       {"ZR_T=case", nullptr, 0},
        {"ZR_T_BIG1", "", 32765},   {"ZR_T_BIG2", nullptr, 0}, {"ZR_T_ABSENT", nullptr, 0},
    };
    // Expected rows: a 255-character name is found and a 256-character one is not; an empty name,
    // an empty value, a name containing '=', and a missing variable all fail; "zr_t" finds ZR_T; a
    // 32765-character value comes back whole, and a 32766-character one fails.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name.substr(0, 12));
        RecordingHooksReset();
        zrvalue got = ZR_EnvVarGet(&inst, row.name.c_str(), 1);
        if (row.value) {
            ASSERT_TRUE(ZR_IsString(got));
            EXPECT_EQ(ZR_ItemLength(got), row.length);
            // ZR_T_BIG1's expected text is empty, so only its length is compared.
            if (*row.value) {
                EXPECT_EQ(Text(got), row.value);
            }
            EXPECT_TRUE(RecordedErrorCodes().empty());
            ZR_ItemRelease(got);
        } else {
            EXPECT_EQ(got, ZR_NULL_HANDLE);
            EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-6}));
        }
        EXPECT_EQ(ZR_EnvVarGet(&inst, row.name.c_str(), 0) == ZR_NULL_HANDLE, row.value == nullptr);
    }
    for (const char *name :
         {n255.c_str(), n256.c_str(), "ZR_T_EMPTY", "ZR_T", "ZR_T_BIG1", "ZR_T_BIG2"})
        RemoveHostVariable(name);
}

// One expansion case: args lists the stack from the top down, n is how many arguments are looked
// at, after is the stack shown afterwards, and returned is both the return value and the new
// count.
struct ExpandRow {
    const char *name;
    const char *args; // top first
    int64_t n;
    uint8_t matchAll;
    uint32_t filter;
    const char *after;
    int64_t returned;
};

TEST_F(Variables, WildcardExpansion) {
    inst.level = 2;
    Set(0, "xa", ZR_MakeInt(1));
    Set(0, "xb", Str("text"));
    ZR_ItemRelease(Str("text"));
    Set(2, "xa", ZR_MakeInt(3));
    zrvalue twelve = ZR_MakeInt(12);
    // Adds the integer key 12 to frame 0, so the "1#" row can match it through its decimal text
    // "12".
    ZR_ArraySetValue(Frame(0), twelve, ZR_MakeInt(0));
    // With xa in frames 0 and 2 and xb in frame 0, "x*" gives three names. The plain y is kept, so
    // "x* y" becomes four arguments. With a type filter of STRING, only xb, which holds text,
    // remains.
    ExpandRow rows[] = {
        {"pattern and plain name", "x* y", 2, 0, ZR_TYPE_ANY, "xa xa xb y", 4},
        {"no match", "q* y", 2, 0, ZR_TYPE_ANY, "y", 1},
        {"integer key as decimal text", "1#", 1, 0, ZR_TYPE_ANY, "12", 1},
        {"type filter", "x*", 1, 0, ZR_TYPE_STRING, "xb", 1},
        {"plain name stays unless matchAll", "xb", 1, 0, ZR_TYPE_ANY, "xb", 1},
        {"matchAll", "xb", 1, 1, ZR_TYPE_ANY, "xb", 1},
        {"only n arguments looked at", "y x*", 1, 0, ZR_TYPE_ANY, "y x*", 1},
    };
    for (const ExpandRow &row : rows) {
        SCOPED_TRACE(row.name);
        ClearStack();
        Load(row.args);
        int64_t count = row.n;
        EXPECT_EQ(ZR_ArgsExpandWildcards(&inst, 0, row.filter, &count, row.n, row.matchAll),
                  row.returned);
        EXPECT_EQ(count, row.returned);
        EXPECT_EQ(Show(), row.after);
    }
}

TEST_F(Variables, WildcardExpansionOnANearlyFullStack) {
    Set(0, "xa", ZR_MakeInt(1));
    Set(0, "xb", ZR_MakeInt(2));
    Set(0, "xc", ZR_MakeInt(3));
    // Four slots of room: "x* p q" would need xa, xb, xc, p and q, which is five, so only xa and
    // xb fit. The count becomes 4, and -9 is recorded.
    UseStack(4);
    Load("x* p q");
    RecordingHooksReset();
    int64_t count = 3;
    EXPECT_EQ(ZR_ArgsExpandWildcards(&inst, 0, ZR_TYPE_ANY, &count, 3, 0), 4);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(Show(), "xa xb p q");
    EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-9}));
    EXPECT_TRUE(GuardsIntact());
}

TEST_F(Variables, VarsFreeCommandRemovesNamedAndMatchingVariables) {
    Set(0, "xa", ZR_MakeInt(1));
    Set(0, "xb", ZR_MakeInt(2));
    Set(0, "keep", ZR_MakeInt(3));
    // The pattern removes xa and xb, the name missing matches nothing, and keep is not named, so
    // it stays.
    Load("x* missing |");
    inst.varsHookFlag = 1;
    inst.changed = 0;
    RecordingHooksReset();
    // Because varsHookFlag is set, the changed hook runs exactly once. The command also raises
    // changed and empties the stack.
    ZR_VarsFreeCommand(&inst, ZR_TYPE_ANY);
    EXPECT_EQ(Find("xa"), nullptr);
    EXPECT_EQ(Find("xb"), nullptr);
    EXPECT_NE(Find("keep"), nullptr);
    EXPECT_EQ(inst.changed, 1);
    EXPECT_EQ(ZR_StackDepth(&inst), 0);
    EXPECT_EQ(RecordedCount("StubVarsChangedHook"), 1u);
}

TEST_F(Variables, SavedVariableRestore) {
    // The fields are value, key and attribute, in that order, matching the reads on the next line.
    zrelement saved = {Str("old-value"), Str("restored"), Str("attr")};
    zrvalue value = saved.value, attr = saved.attribute;
    ZR_CurrentInstance = &inst;
    // Needs ZR_CurrentInstance set. The saved value moves into the variable named by the key
    // without gaining a reference, value and key are zeroed, and the attribute is released.
    ZR_SavedVarRestore(&saved);
    ZR_CurrentInstance = nullptr;
    EXPECT_EQ(saved.value, 0u);
    EXPECT_EQ(saved.key, 0u);
    zrvalue *slot = Find("restored");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, value);
    EXPECT_EQ(Refs(value), 1); // only the variable's
    EXPECT_FALSE(Live(attr));
}

TEST_F(Variables, TablesHoldAReferenceOfTheirKeys) {
    zrvalue key = ZR_ItemAddUniq("k", 1, ZR_TYPE_STRING, 0);
    zrvalue value = Str("v");
    // The first set adds one reference to the key. Setting the same key again (to 8) only replaces
    // the number, so the count stays at 2.
    EXPECT_EQ(ZR_InstTableSet(&inst, key, 7), key);
    EXPECT_EQ(Refs(key), 2);
    EXPECT_EQ(ZR_InstTableSet(&inst, key, 8), key);
    EXPECT_EQ(Refs(key), 2);
    EXPECT_EQ(ZR_InstTableGet(&inst, key), 8u);
    // The value table holds its own reference to both the key and the value. Removing from each
    // table drops those references again.
    EXPECT_EQ(ZR_InstValueSet(&inst, key, value), key);
    EXPECT_EQ(Refs(key), 3);
    EXPECT_EQ(Refs(value), 2);
    EXPECT_EQ(ZR_InstValueGet(&inst, key), value);
    ZR_InstTableRemove(&inst, key);
    ZR_InstValueRemove(&inst, key);
    EXPECT_EQ(Refs(key), 1);
    EXPECT_EQ(Refs(value), 1);
    EXPECT_EQ(ZR_InstTableGet(&inst, key), 0u);
    EXPECT_EQ(ZR_InstValueGet(&inst, key), ZR_ZeroValue());
    // No live handle, no instance: the neutral answers.
    EXPECT_EQ(ZR_InstTableSet(&inst, ZR_MakeInt(5), 1), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_InstTableGet(nullptr, key), 0u);
    EXPECT_EQ(ZR_InstValueSet(nullptr, key, value), ZR_NULL_HANDLE);
    ZR_InstTableRemove(nullptr, key);

    // A node that cannot be allocated: nothing kept, no reference added.
    PlatformFailHeapAllocations(0, 1);
    // While allocation is made to fail, both sets answer the null handle, and neither reference
    // count changes.
    EXPECT_EQ(ZR_InstTableSet(&inst, key, 1), ZR_NULL_HANDLE);
    PlatformFailHeapAllocations(0, 1);
    EXPECT_EQ(ZR_InstValueSet(&inst, key, value), ZR_NULL_HANDLE);
    PlatformFailHeapAllocations(0, 0);
    EXPECT_EQ(Refs(key), 1);
    EXPECT_EQ(Refs(value), 1);
    ZR_ItemRelease(key);
    ZR_ItemRelease(value);
}

// Global because the callback receives only the recorded call and needs the instance from
// somewhere.
zrinstance *removalInstance;
// When the image is freed, removal is started again for the same key, from inside the release.
void RemoveAgain(const RecordedCall &call) {
    if (call.hook == "StubFreeImage")
        ZR_InstTableRemove(removalInstance, call.argument);
}

TEST_F(Variables, RemovalReachedAgainFromTheKeysReleaseDoesNothing) {
    zrvalue image = ZR_ItemAddUniq("img", 3, ZR_TYPE_IMAGE, 0);
    ZR_InstTableSet(&inst, image, 1);
    ZR_ItemRelease(image); // the table holds the only reference
    removalInstance = &inst;
    RecordingHooksSetCallback(RemoveAgain);
    RecordingHooksReset();
    // Removal drops the table's only reference, which frees the image and calls the callback. The
    // nested removal must do nothing, leaving one free call and an empty table.
    ZR_InstTableRemove(&inst, image);
    RecordingHooksSetCallback(nullptr);
    EXPECT_EQ(RecordedCount("StubFreeImage"), 1u);
    EXPECT_FALSE(Live(image));
    EXPECT_EQ(inst.handleTable.count, 0u);
}

class ScriptFree : public InstanceFixture {
  protected:
    // level 3 with frames 0..3, a WHEN list of two WHEN items whose first
    // field holds a STRING, two value slots, a constant, stack values and a
    // script item.
    void Prepare() {
        // Frames 0 to 3 each get a variable v<level> that holds its level number.
        for (int level = 0; level <= 3; level++)
            Set(level, ("v" + std::to_string(level)).c_str(), ZR_MakeInt(level));
        inst.level = 3;
        for (int i = 0; i < 2; i++) {
            whenFirst[i] = Str(("first" + std::to_string(i)).c_str());
            // The WHEN record is two handle-sized fields: the STRING handle, then 0.
            zrvalue record[2] = {whenFirst[i], 0};
            zrvalue when = ZR_ItemAddUniq(record, sizeof record, ZR_TYPE_WHEN, 0);
            ZR_ArrayAppend(&inst.whenList, when, ZR_NULL_HANDLE);
            ZR_ItemRelease(when);
        }
        slotValue = Str("slot");
        inst.valueSlots[0].value = ZR_ItemAddRef(slotValue);
        inst.valueSlots[99].value = ZR_ItemAddRef(slotValue);
        inst.valueSlots[5].reserved = 77;
        inst.valueSlotsWord = 5;
        inst.scriptWord = 6;
        constant = ZR_ItemAddFixed("const", 5, ZR_TYPE_STRING, 0);
        // Allocated with ZR_MemAlloc; after the free, constants is expected to be nullptr and the
        // constant's static count to be 0.
        inst.constants = static_cast<zrvalue *>(ZR_MemAlloc(sizeof(zrvalue)));
        inst.constants[0] = constant;
        inst.constantCount = 1;
        scriptItem = ZR_ItemAddUniq("script", 6, ZR_TYPE_STRING, 0);
        scriptSlot = ZR_ItemAddRef(scriptItem);
        inst.script = &scriptSlot;
        Load("a b |");
    }

    zrvalue whenFirst[2] = {};
    zrvalue slotValue = 0, constant = 0, scriptItem = 0, scriptSlot = 0;
};

TEST_F(ScriptFree, WithoutAScriptNothingChanges) {
    Load("a b");
    inst.level = 3;
    // With no script set, the free leaves the stack and the level untouched.
    ZR_ScriptFree(&inst, 1);
    EXPECT_EQ(Show(), "a b");
    EXPECT_EQ(inst.level, 3);
}

TEST_F(ScriptFree, KeepsGlobalsAndWhenList) {
    Prepare();
    RecordingHooksReset();
    // A free with 0 drops frames 2 and 3 and sets the level to 1. It keeps frames 0 and 1 and the
    // WHEN list, empties the stack and the value slots, and runs the script hook once.
    ZR_ScriptFree(&inst, 0);
    EXPECT_EQ(inst.level, 1);
    EXPECT_NE(At(0, "v0"), nullptr);
    EXPECT_NE(At(1, "v1"), nullptr);
    EXPECT_EQ(ZR_ArrayGet(&inst.frames, ZR_MakeInt(2), 1), nullptr);
    EXPECT_EQ(ZR_ArrayGet(&inst.frames, ZR_MakeInt(3), 1), nullptr);
    EXPECT_TRUE(ZR_IsArray(inst.whenList));
    EXPECT_EQ(ZR_StackDepth(&inst), 0);
    EXPECT_EQ(inst.framePos, 0);
    EXPECT_EQ(Refs(slotValue), 1);
    EXPECT_EQ(inst.valueSlots[5].reserved, 0u);
    EXPECT_EQ(inst.valueSlotsWord, 0u);
    EXPECT_EQ(inst.scriptWord, 0u);
    EXPECT_EQ(inst.constants, nullptr);
    EXPECT_EQ(ItemRecord(constant).staticCount & ZR_STATIC_COUNT_MASK, 0);
    EXPECT_EQ(inst.script, nullptr);
    EXPECT_EQ(Refs(scriptItem), 1); // the slot still names it; the player's to overwrite
    EXPECT_EQ(RecordedCount("StubScriptFreeHook"), 1u);
    EXPECT_EQ(RecordedCount("StubFreeWhen"), 0u);
    ZR_ItemRelease(scriptItem);
    ZR_ItemRelease(slotValue);
    for (zrvalue v : whenFirst)
        ZR_ItemRelease(v);
}

TEST_F(ScriptFree, FullAlsoDropsGlobalsAndWhenList) {
    Prepare();
    int32_t before[2] = {Refs(whenFirst[0]), Refs(whenFirst[1])};
    RecordingHooksReset();
    // A free with 1 also drops frame 0 and the WHEN list, and each WHEN item is freed through the
    // hook.
    ZR_ScriptFree(&inst, 1);
    EXPECT_EQ(inst.level, 1);
    EXPECT_EQ(ZR_ArrayGet(&inst.frames, ZR_MakeInt(0), 1), nullptr);
    EXPECT_NE(At(1, "v1"), nullptr);
    EXPECT_EQ(inst.whenList, ZR_NULL_HANDLE);
    EXPECT_EQ(RecordedCount("StubFreeWhen"), 2u);
    for (int i = 0; i < 2; i++) {
        // Each first field ends with one reference more than it had before the free, so the test
        // releases it twice.
        EXPECT_EQ(Refs(whenFirst[i]), before[i] + 1);
        ZR_ItemRelease(whenFirst[i]);
        ZR_ItemRelease(whenFirst[i]);
    }
    ZR_ItemRelease(scriptItem);
    ZR_ItemRelease(slotValue);
}

} // namespace
