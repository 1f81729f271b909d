// The command table. Slots 1 to 1,490 are the runtime commands in the item
// store's registration order; the rest are the punctuation words and the
// statement keywords. The numbers are fixed: never reorder.
#include "compiler/commands.h"

#include <cstring>
#include <string>
#include <vector>

#include "runtime/zrcommandnames.h"
#include "runtime/zrruntime.h"

// The names of the table, slot by slot.
#define ZR_COMMAND_TABLE_NAMES                                                                     \
    nullptr, ZR_RUNTIME_COMMAND_NAMES, ".", "{", "}", "beginloop", "break", "continue", "delay",   \
        "dllload32", "dllsetup32", "else", "end", "endif", "endloop", "endwhen", "endwhile",       \
        "endwith", "for", "forever", "function", "gosub", "goto", "if", "imagefade",               \
        "imagefadeat", "imagefadexy", "input", "inputline", "layer", "layerwait", "mouseflush",    \
        "msgbox", "next", "option", "return", "sound", "soundwait", "until", "wait", "waitkey",    \
        "waitmessage", "waitmouse", "when", "while", "with"

const char *CommandTable[ZR_COMMAND_SLOTS] = {ZR_COMMAND_TABLE_NAMES};

const zrmethodalias MethodAliasTable[ZR_METHOD_ALIASES] = {
    {"length", "ele_size"},
    {"charat", "strcharat0"},
    {"charcodeat", "strcharcodeat0"},
    {"concat", "strcat"},
    {"fromcharcode", "strchr"},
    {"indexof", "strindexof0"},
    {"lastindexof", "strlastindexof0"},
    {"localecompare", "strwildcompare"},
    {"match", "strregexsearch"},
    {"replace", "strreplace"},
    {"search", "strregexsearch"},
    {"slice", "strslice"},
    {"split", "strsplitarray"},
    {"substr", "strsubstr"},
    {"substring", "strsubstring"},
    {"tolocalelowercase", "strlower"},
    {"tolocaleuppercase", "strupper"},
    {"tolowercase", "strlower"},
    {"tostring", "str"},
    {"touppercase", "strupper"},
    {"trim", "strtrim"},
    {"valueof", "str"},
    {"math_max", "max"},
    {"math_abs", "abs"},
    {"math_acos", "acos"},
    {"math_asin", "asin"},
    {"math_atan", "atan"},
    {"math_ceil", "ceil"},
    {"math_cos", "cos"},
    {"math_exp", "exp"},
    {"math_floor", "floor"},
    {"math_log", "log"},
    {"math_max", "max"},
    {"math_min", "min"},
    {"math_pow", "pow"},
    {"math_random", "random"},
    {"math_round", "round"},
    {"math_sin", "sin"},
    {"math_sqrt", "sqrt"},
    {"math_tan", "tan"},
};

// The table's text index, laid out at compile time as the lookup would lay
// it out at its first use.
namespace {

constexpr const char *kNames[ZR_COMMAND_SLOTS] = {ZR_COMMAND_TABLE_NAMES};
constexpr uint32_t kIndexPlaces = 4096;
static_assert(kIndexPlaces >= 2 * ZR_COMMAND_SLOTS, "the index keeps half its places free");

struct zrcommandindex {
    uint32_t slots[kIndexPlaces];
};

constexpr bool SameText(const char *a, const char *b) {
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

constexpr zrcommandindex BuildTextIndex() {
    zrcommandindex index{};
    for (uint32_t i = 1; i < ZR_COMMAND_SLOTS; i++) {
        const char *name = kNames[i];
        if (!name || ((name[0] == '+' || name[0] == '-') && name[1] == 0))
            continue;
        uint32_t place = ZR_NameTextHash(name) & (kIndexPlaces - 1);
        while (index.slots[place] && !SameText(kNames[index.slots[place]], name))
            place = (place + 1) & (kIndexPlaces - 1);
        index.slots[place] = i;
    }
    return index;
}

constexpr zrcommandindex kTextIndex = BuildTextIndex();
zrnametextindex s_TextIndex = {kTextIndex.slots, kIndexPlaces - 1};

} // namespace

const zrnametextindex *CommandTextIndex(void) {
    return &s_TextIndex;
}

namespace {

// The slots the command table's dictionary gave for each text in the
// current item store. Only a text looked up before in this store is
// answered here: the first lookup of a store builds the dictionary, whose
// place among the store's items must stay where it was. Every name a
// script uses is looked up, so the texts sit in one array, each with a zero
// byte, and the hash holds their offsets.
class zrslotcache {
  public:
    bool Find(const char *name, size_t length, uint64_t hash, zrcommand *number) const {
        if (slots.empty())
            return false;
        const Entry &entry = slots[Slot(name, length, hash)];
        if (!entry.at)
            return false;
        *number = entry.number;
        return true;
    }
    void Add(const char *name, size_t length, uint64_t hash, zrcommand number) {
        if ((used + 1) * 4 > slots.size() * 3)
            Grow();
        Entry &entry = slots[Slot(name, length, hash)];
        if (entry.at)
            return;
        entry = {uint32_t(texts.size() + 1), number, uint32_t(hash)};
        texts.insert(texts.end(), name, name + length + 1);
        used++;
    }
    void Clear() {
        std::vector<Entry>().swap(slots);
        std::vector<char>().swap(texts);
        used = 0;
    }
    static uint64_t Hash(const char *name, size_t length) {
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < length; i++)
            h = (h ^ (unsigned char)name[i]) * 1099511628211ull;
        return h;
    }

  private:
    struct Entry {
        uint32_t at; // one past the text's offset; 0 for a free slot
        zrcommand number;
        uint32_t hash;
    };
    size_t Slot(const char *name, size_t length, uint64_t hash) const {
        size_t mask = slots.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            const Entry &entry = slots[i];
            if (!entry.at)
                return i;
            const char *text = texts.data() + entry.at - 1;
            if (entry.hash == uint32_t(hash) && memcmp(text, name, length) == 0 &&
                text[length] == 0)
                return i;
        }
    }
    void Grow() {
        std::vector<Entry> old;
        old.swap(slots);
        slots.assign(old.empty() ? 1024 : old.size() * 2, Entry{0, 0, 0});
        size_t mask = slots.size() - 1;
        for (const Entry &entry : old) {
            if (!entry.at)
                continue;
            // The slots stay far fewer than 2^32: the low half of the
            // hash kept places the entry.
            size_t i = size_t(entry.hash) & mask;
            while (slots[i].at)
                i = (i + 1) & mask;
            slots[i] = entry;
        }
    }

    std::vector<Entry> slots;
    std::vector<char> texts;
    size_t used = 0;
};

} // namespace

static zrcommand CommandSlot(const char *name) {
    static zrslotcache slots;
    static uint32_t generation;
    if (generation != ZR_ItemsGeneration()) {
        slots.Clear();
        generation = ZR_ItemsGeneration();
    }
    size_t length = strlen(name);
    uint64_t hash = zrslotcache::Hash(name, length);
    zrcommand number;
    if (slots.Find(name, length, hash, &number))
        return number;
    number =
        (zrcommand)ZR_NameTableLookupText(CommandNameTable(), ZR_COMMAND_SLOTS, name, &s_TextIndex);
    slots.Add(name, length, hash, number);
    return number;
}

zrcommand LookupCommand(const char *name) {
    if (!name)
        return 0;
    // The first byte tells which of the renamed names name can be, so most
    // names are compared with none of them.
    switch (name[0]) {
    case 'o':
    case 'O':
        if (ZR_StrICmp(name, "object") == 0)
            name = "array";
        break;
    case 'm':
        if (strncmp(name, "method_", 7) == 0) {
            const char *method = name + 7;
            for (const zrmethodalias &alias : MethodAliasTable)
                if (strcmp(method, alias.method) == 0)
                    return LookupCommand(alias.command);
        }
        break;
    case 'e':
        if (strcmp(name, "ele_length") == 0)
            name = "ele_size";
        break;
    case 'p':
        if (strcmp(name, "parseint") == 0)
            name = "int";
        else if (strcmp(name, "parsefloat") == 0)
            name = "float";
        break;
    default:
        break;
    }
    // The table is not in byte order: only its dictionary finds names.
    zrcommand number = CommandSlot(name);
    switch (number) {
    case KW_DLLLOAD32:
        return CMD_DLLLOAD;
    case KW_DLLSETUP32:
        return CMD_DLLSETUP;
    case KW_MSGBOX:
        return CMD_MESSAGEBOX;
    default:
        return number;
    }
}

int32_t FindNameSorted(const char *name, const char *const *table, int32_t n) {
    if (!name || !table)
        return 0;
    int32_t low = 0, high = n - 1;
    while (low <= high) {
        int32_t middle = low + (high - low) / 2;
        const char *entry = table[middle] ? table[middle] : "";
        int order = strcmp(name, entry);
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return 0;
}

void StrLower(char *text) {
    if (!text)
        return;
    for (char *p = text; *p; p++)
        if (*p >= 'A' && *p <= 'Z')
            *p = (char)(*p - 'A' + 'a');
}
