// A key code as it reads back from its canonical name.
#include "runtime/zrruntime.h"

zrkeycode ZR_KeyNormalize(zrkeycode code) {
    if (code == 0)
        return 0;
    char name[64];
    ZR_KeyToName(code, name);
    return ZR_KeyParse(name);
}
