// The unit fixture of the compiler tests: a fresh item store with the
// per-file reset after it, a new run's state, fatal reports captured as
// exceptions, and an output buffer made current.
#ifndef ZR_TESTS_COMPILER_FIXTURE_H
#define ZR_TESTS_COMPILER_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/source.h"
#include "compiler/testing.h"
#include "compiler/writer.h"
#include "runtime/zrruntime.h"

class CompilerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetCompilerRun();
        SetFatalCapture(true);
        SetCurrentSourceName("C:\\t\\unit.zrs");
        ZR_ItemsInit(0);
        ResetCompilerState();
        UseOutput(4096);
    }

    void TearDown() override {
        SetFatalCapture(false);
        ResetCompilerRun();
        ZR_ItemsFree();
    }

    // Makes a zero-filled buffer of the given capacity the output target.
    void UseOutput(size_t size, const char *name = "test") {
        buffer_.assign(size + 1, '\0');
        SetOutputTarget({buffer_.data(), buffer_.data() + size, name});
        cursor_ = buffer_.data();
    }

    std::string Written() const {
        return std::string(buffer_.data(), (size_t)(cursor_ - buffer_.data()));
    }

    // The fatal report the call ends in; fails the test when it returns.
    static zrfatalerror Fatal(const std::function<void()> &call) {
        try {
            call();
        } catch (const zrfatalerror &error) {
            return error;
        }
        ADD_FAILURE() << "no fatal report";
        return zrfatalerror{};
    }

    std::vector<char> buffer_;
    char *cursor_ = nullptr;
};

#endif
