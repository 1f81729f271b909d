// Truth of a value: the exact words "on"/"true" and "off"/"false", compared
// by handle, else the integer of a numeric value, else -1.
#include "runtime/zrruntime.h"

namespace {

// Handles of one store; a set made in an older store generation names
// items of a store that is gone and is made again.
struct zrtruthwords {
    uint32_t generation;
    uint8_t made;
    zrvalue on, off, yes, no;
};

zrtruthwords truthWords;

const zrtruthwords &TruthWords() {
    uint32_t generation = ZR_ItemsGeneration();
    if (truthWords.made && truthWords.generation == generation)
        return truthWords;
    truthWords.made = 0;
    truthWords.on = ZR_ItemAddRootName("on", 0);
    truthWords.off = ZR_ItemAddRootName("off", 0);
    truthWords.yes = ZR_ItemAddRootName("true", 0);
    truthWords.no = ZR_ItemAddRootName("false", 0);
    // Without a store (or memory) nothing is kept; the next call tries again.
    if (truthWords.on != ZR_NULL_HANDLE && truthWords.off != ZR_NULL_HANDLE &&
        truthWords.yes != ZR_NULL_HANDLE && truthWords.no != ZR_NULL_HANDLE) {
        truthWords.generation = generation;
        truthWords.made = 1;
    }
    return truthWords;
}

} // namespace

int64_t ZR_ValueToBool(zrvalue value) {
    const zrtruthwords &words = TruthWords();
    if (words.made) {
        if (value == words.on || value == words.yes)
            return 1;
        if (value == words.off || value == words.no)
            return 0;
    }
    if (!ZR_IsNumeric(value))
        return -1;
    return ZR_ValueToInt32NoInstance(value);
}
