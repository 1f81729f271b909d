// The type-2 padding check under valgrind: the block's bytes are marked
// undefined, so any branch or memory index that depends on them, including
// one the compiler brings in, is reported as an error. Outside valgrind the
// client requests do nothing and the program only checks the verdicts.
#include <valgrind/memcheck.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "crypto/rsa/internal.h"

namespace {

struct Case {
    const char *label;
    int zeroAt; // index of the separator, or -1 for none
    unsigned char b0, b1;
    bool valid;
};

int Check(const Case &c, unsigned k) {
    unsigned char block[512];
    memset(block, 0x5A, sizeof block);
    block[0] = c.b0;
    block[1] = c.b1;
    if (c.zeroAt >= 0)
        block[c.zeroAt] = 0;
    VALGRIND_MAKE_MEM_UNDEFINED(block, k);
    uint32_t start = 0;
    uint32_t mask = RsaCheckType2(block, k, &start);
    VALGRIND_MAKE_MEM_DEFINED(&mask, sizeof mask);
    VALGRIND_MAKE_MEM_DEFINED(&start, sizeof start);
    uint32_t expected = c.valid ? 0xFFFFFFFFu : 0;
    if (mask != expected || (c.valid && start != (uint32_t)c.zeroAt + 1)) {
        printf("%s (k = %u): mask %08x start %u\n", c.label, k, mask, start);
        return 1;
    }
    return 0;
}

} // namespace

int main() {
    const Case cases[] = {
        {"separator at 10", 10, 0, 2, true},    {"separator at 60", 60, 0, 2, true},
        {"separator at k - 2", -2, 0, 2, true}, {"separator at 9", 9, 0, 2, false},
        {"separator at 2", 2, 0, 2, false},     {"separator only last", -3, 0, 2, false},
        {"no separator", -1, 0, 2, false},      {"byte 0 not zero", 20, 1, 2, false},
        {"byte 1 not two", 20, 0, 1, false},
    };
    int failures = 0;
    for (unsigned k : {128u, 256u, 512u}) {
        for (Case c : cases) {
            if (c.zeroAt == -2)
                c.zeroAt = (int)k - 2;
            else if (c.zeroAt == -3)
                c.zeroAt = (int)k - 1;
            failures += Check(c, k);
        }
    }
    if (failures == 0)
        printf("type-2 check: all verdicts right\n");
    return failures == 0 ? 0 : 1;
}
