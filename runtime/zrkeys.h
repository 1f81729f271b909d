// Key codes and their names ("pgup", "ctrl-a", "shift-f1", "alt-x").
// Included by runtime/zrruntime.h.
#ifndef ZR_RUNTIME_ZRKEYS_H
#define ZR_RUNTIME_ZRKEYS_H

#include <cstdint>

// 1..254: the byte a key types; 256 + scan code: a key without a character
// (PC BIOS extended codes); 0x200 shift, 0x400 ctrl, 0x800 alt are added
// where the BIOS has no dedicated code; 0: no key.
typedef uint32_t zrkeycode;

#define ZR_KEY_SHIFT 0x200u
#define ZR_KEY_CTRL 0x400u
#define ZR_KEY_ALT 0x800u

// The longest canonical name, "shift-ctrl-alt-backsp", plus its zero.
#define ZR_KEY_NAME_MAX 22

// The name writer's state: the cursor and the prefixes written so far.
struct zrkeynamewriter {
    char *cursor;
    bool shift;
    bool ctrl;
    bool alt;
};

// The code a key name stands for; 0 for a null or empty text or a name
// that names no key. Prefixes fold ASCII case, the name part does not.
zrkeycode ZR_KeyParse(const char *text);

// Writes the canonical name of any code (at most 21 characters, so the
// buffer takes ZR_KEY_NAME_MAX bytes) and returns its length.
uint32_t ZR_KeyToName(zrkeycode code, char *buffer);

// The code as it reads back from its canonical name; 0 for 0. The driver
// makes no per-file call of it: nothing would read the result.
zrkeycode ZR_KeyNormalize(zrkeycode code);

// Each prefix is appended at most once per name; the cursor moves to the
// new end, which stays zero-terminated.
void ZR_KeyNameAddShift(zrkeynamewriter *writer);
void ZR_KeyNameAddCtrl(zrkeynamewriter *writer);
void ZR_KeyNameAddAlt(zrkeynamewriter *writer);
void ZR_KeyNameAppend(zrkeynamewriter *writer, const char *text);

#endif
