// A store fixture with an instance whose value stack lies inside a larger
// array: guard cells on both sides are checked after every operation.
#ifndef ZR_TESTS_RUNTIME_STACK_FIXTURE_H
#define ZR_TESTS_RUNTIME_STACK_FIXTURE_H

#include <sstream>
#include <string>
#include <vector>

#include "value_fixture.h"

class StackFixture : public ValueStoreTest {
  protected:
    static constexpr int kGuard = 4;
    static constexpr zrvalue kGuardValue = 0x1234567812345678ull;

    void SetUp() override {
        ValueStoreTest::SetUp();
        UseStack(8);
    }

    void TearDown() override {
        ClearStack();
        ValueStoreTest::TearDown();
    }

    // A fresh empty stack of n cells; the instance keeps its variables.
    void UseStack(int n) {
        ClearStack();
        area.assign(size_t(n + 2 * kGuard), kGuardValue);
        zrvalue frames = inst.frames, whenList = inst.whenList;
        ZR_InstanceInit(&inst, area.data() + kGuard, n);
        if (frames)
            inst.frames = frames;
        if (whenList)
            inst.whenList = whenList;
    }

    void ClearStack() {
        while (ZR_StackDepth(&inst) > 0)
            ZR_StackPopRelease(&inst);
        inst.framePos = 0;
    }

    bool GuardsIntact() const {
        for (int i = 0; i < kGuard; i++)
            if (area[size_t(i)] != kGuardValue || area[area.size() - 1 - size_t(i)] != kGuardValue)
                return false;
        return true;
    }

    // Loads cells given top first: a letter or word is a STRING, a number an
    // integer, "|" a frame marker (pushed as a frame is opened).
    void Load(const std::string &topFirst) {
        std::vector<std::string> tokens;
        std::istringstream in(topFirst);
        for (std::string t; in >> t;)
            tokens.push_back(t);
        for (size_t i = tokens.size(); i-- > 0;) {
            const std::string &t = tokens[i];
            if (t == "|")
                ZR_StackPushFrame(&inst);
            else if (t.find_first_not_of("-0123456789") == std::string::npos)
                ZR_StackPushInt(&inst, std::stoll(t));
            else
                ZR_StackPushResult(&inst, Str(t.c_str()));
        }
    }

    static std::string CellText(zrvalue v) {
        if (ZR_IsFrameMarker(v))
            return "|";
        if (v == ZR_NULL_HANDLE)
            return "null";
        if (ZR_IsString(v))
            return Text(v);
        if (ZR_IsArray(v))
            return "ARRAY";
        if (ZR_IsInteger(v))
            return std::to_string(ZR_ValueToInt64(nullptr, v));
        char buf[ZR_NUMBER_TEXT_MAX];
        ZR_ValueFormat(nullptr, buf, v, sizeof buf);
        return buf;
    }

    // The cells top first, as Load takes them.
    std::string Show() const {
        std::string out;
        for (int64_t i = 0; i < ZR_StackDepth(&inst); i++)
            out += (i ? " " : "") + CellText(ZR_StackCell(&inst, i));
        return out;
    }

    std::vector<zrvalue> area;
    zrinstance inst{};
};

#endif
