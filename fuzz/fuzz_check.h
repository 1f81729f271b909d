// A check that holds in every build type: a failure stops the fuzzer with a
// crash it records, where assert would vanish under NDEBUG.
#ifndef ZR_FUZZ_FUZZ_CHECK_H
#define ZR_FUZZ_FUZZ_CHECK_H

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            __builtin_trap();                                                                      \
    } while (0)

#endif
