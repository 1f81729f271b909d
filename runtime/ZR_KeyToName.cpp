// Key codes to their canonical names, and the name writer. Prefixes come
// in the order shift, ctrl, alt; a prefix that a later step asks for is
// added after those already there, never twice.
#include "runtime/zrruntime.h"

namespace {

// Scan codes 16..25, 30..38 and 44..50: the letter keys, by row.
const char kTopRow[] = "qwertyuiop";
// Each row is indexed by scan code minus its first code: scan 30 is kHomeRow[0], 'a'.
const char kHomeRow[] = "asdfghjkl";
const char kBottomRow[] = "zxcvbnm";

// Indexed by scan code minus 59, so scans 59..68 name f1..f10.
const char *const kFunctionKeys[10] = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10"};

void AppendChar(zrkeynamewriter *w, char c) {
    char text[2] = {c, 0};
    ZR_KeyNameAppend(w, text);
}

// Names codes 0..32 and 127, where 10 and 127 get an added ctrl prefix. Any other code is ctrl-
// with the character 64 above it, lower-cased when it is a letter: 1 gives "ctrl-a", 0 gives
// "ctrl-@".
void ControlKey(zrkeynamewriter *w, uint32_t c) {
    switch (c) {
    case 8:
        ZR_KeyNameAppend(w, "backsp");
        return;
    case 9:
        ZR_KeyNameAppend(w, "tab");
        return;
    case 10:
        ZR_KeyNameAddCtrl(w);
        ZR_KeyNameAppend(w, "return");
        return;
    case 13:
        ZR_KeyNameAppend(w, "return");
        return;
    case 27:
        ZR_KeyNameAppend(w, "esc");
        return;
    case 32:
        ZR_KeyNameAppend(w, "space");
        return;
    case 127:
        ZR_KeyNameAddCtrl(w);
        ZR_KeyNameAppend(w, "backsp");
        return;
    default:
        break;
    }
    char ch = static_cast<char>(c + 64);
    if (ch >= 'A' && ch <= 'Z')
        ch = static_cast<char>(ch + ('a' - 'A'));
    ZR_KeyNameAddCtrl(w);
    AppendChar(w, ch);
}

// The three range steps run in order, and each maps its F-key codes back onto 59..68 after adding
// its prefix, so at most one applies: 94 becomes 59 with ctrl-, then "f1".
void ScanKey(zrkeynamewriter *w, uint32_t s) {
    // The BIOS codes of shift, ctrl and alt with F1..F10.
    if (s >= 84 && s <= 93) {
        s -= 25;
        ZR_KeyNameAddShift(w);
    }
    if (s >= 94 && s <= 103) {
        s -= 35;
        ZR_KeyNameAddCtrl(w);
    }
    if (s >= 104 && s <= 113) {
        s -= 45;
        ZR_KeyNameAddAlt(w);
    }
    if (s == 15) {
        ZR_KeyNameAddShift(w);
        ZR_KeyNameAppend(w, "tab");
    } else if (s >= 16 && s <= 25) {
        ZR_KeyNameAddAlt(w);
        AppendChar(w, kTopRow[s - 16]);
    } else if (s >= 30 && s <= 38) {
        ZR_KeyNameAddAlt(w);
        AppendChar(w, kHomeRow[s - 30]);
    } else if (s >= 44 && s <= 50) {
        ZR_KeyNameAddAlt(w);
        AppendChar(w, kBottomRow[s - 44]);
    } else if (s >= 59 && s <= 68) {
        ZR_KeyNameAppend(w, kFunctionKeys[s - 59]);
    } else {
        // Scan codes outside the ranges above are looked up one by one here, and the prefix letter
        // adds that prefix before the name.
        struct Named {
            uint32_t scan;
            char prefix; // 0, 's'hift, 'c'trl or 'a'lt
            const char *name;
        };
        static const Named kNamed[] = {
            {71, 0, "home"},   {72, 0, "up"},      {73, 0, "pgup"},    {75, 0, "left"},
            {77, 0, "right"},  {79, 0, "end"},     {80, 0, "down"},    {81, 0, "pgdn"},
            {82, 0, "ins"},    {83, 0, "del"},     {115, 'c', "left"}, {116, 'c', "right"},
            {117, 'c', "end"}, {118, 'c', "pgdn"}, {119, 'c', "home"}, {132, 'c', "pgup"},
            {133, 0, "f11"},   {134, 0, "f12"},    {135, 's', "f11"},  {136, 's', "f12"},
            {137, 'c', "f11"}, {138, 'c', "f12"},  {139, 'a', "f11"},  {140, 'a', "f12"},
            {146, 'c', "ins"}, {147, 'c', "del"},  {162, 'a', "ins"},  {163, 'a', "del"},
        };
        for (const Named &n : kNamed) {
            if (n.scan != s)
                continue;
            if (n.prefix == 's')
                ZR_KeyNameAddShift(w);
            else if (n.prefix == 'c')
                ZR_KeyNameAddCtrl(w);
            else if (n.prefix == 'a')
                ZR_KeyNameAddAlt(w);
            ZR_KeyNameAppend(w, n.name);
            return;
        }
        // An unknown scan code: the prefixes alone.
    }
}

} // namespace

// Copies text to the cursor and leaves the cursor on the terminating zero, so the next append
// overwrites it and the buffer always holds a finished string; the room comes from the caller.
void ZR_KeyNameAppend(zrkeynamewriter *writer, const char *text) {
    while (*text)
        *writer->cursor++ = *text++;
    *writer->cursor = 0;
}

// The flag keeps the prefix to one copy when both the code's modifier bits and a later step ask
// for shift.
void ZR_KeyNameAddShift(zrkeynamewriter *writer) {
    if (!writer->shift)
        ZR_KeyNameAppend(writer, "shift-");
    writer->shift = true;
}

void ZR_KeyNameAddCtrl(zrkeynamewriter *writer) {
    if (!writer->ctrl)
        ZR_KeyNameAppend(writer, "ctrl-");
    writer->ctrl = true;
}

void ZR_KeyNameAddAlt(zrkeynamewriter *writer) {
    if (!writer->alt)
        ZR_KeyNameAppend(writer, "alt-");
    writer->alt = true;
}

// Modifier bits add their prefixes first, in the order shift, ctrl, alt, and the low 9 bits then
// pick the rest. Codes up to 32 and 127 are control keys, 33..254 are the character itself, and
// higher codes are a scan code from the low byte, so 0x15E gives 94 and "ctrl-f1". Returns the
// length written; code 0 leaves an empty string.
uint32_t ZR_KeyToName(zrkeycode code, char *buffer) {
    zrkeynamewriter w = {buffer, false, false, false};
    *buffer = 0;
    if (code == 0)
        return 0;
    if (code & ZR_KEY_SHIFT)
        ZR_KeyNameAddShift(&w);
    if (code & ZR_KEY_CTRL)
        ZR_KeyNameAddCtrl(&w);
    if (code & ZR_KEY_ALT)
        ZR_KeyNameAddAlt(&w);
    uint32_t c = code & 0x1FF;
    if (c <= 32 || c == 127)
        ControlKey(&w, c);
    else if (c <= 254)
        AppendChar(&w, static_cast<char>(c));
    else
        ScanKey(&w, c & 0xFF);
    return static_cast<uint32_t>(w.cursor - buffer);
}
