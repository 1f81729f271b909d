// A byte-range check shared by the generator tests.
#ifndef ZR_TESTS_PLATFORM_ALL_EQUAL_H
#define ZR_TESTS_PLATFORM_ALL_EQUAL_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether bytes[from, from + count) all hold value.
inline bool AllEqual(const std::vector<uint8_t> &bytes, size_t from, size_t count, uint8_t value) {
    for (size_t i = from; i < from + count; i++) {
        if (bytes[i] != value)
            return false;
    }
    return true;
}

#endif
