// The event and media statements. WHEN registers a handler (a label, or the
// block that follows); WITH saves variables for the span of a statement or
// block; LAYER and SOUND expand their sub-keywords into calls; the waits
// loop on idle jumps so the player keeps running while a script waits.
#include "compiler/events.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/statement.h"
#include "compiler/writer.h"

// ---------------------------------------------------------------- tables

char *WhenEventTable[ZR_WHEN_EVENTS] = {
    nullptr,
    (char *)"after",
    (char *)"always",
    (char *)"anything",
    (char *)"dropfile",
    (char *)"goto",
    (char *)"gosub",
    (char *)"inside",
    (char *)"key",
    (char *)"mask",
    (char *)"mousedown",
    (char *)"mousedown1",
    (char *)"mousedown2",
    (char *)"mousedown3",
    (char *)"mousedownx1",
    (char *)"mousedownx2",
    (char *)"mousemove",
    (char *)"mouseup",
    (char *)"mouseup1",
    (char *)"mouseup2",
    (char *)"mouseup3",
    (char *)"mouseupx1",
    (char *)"mouseupx2",
    (char *)"mousewheeldown",
    (char *)"mousewheelup",
    (char *)"netclosed",
    (char *)"netreadready",
    (char *)"netserve",
    (char *)"other",
    (char *)"outside",
    (char *)"priority",
    (char *)"sound",
    (char *)"unique",
    (char *)"winresize",
};

// ScanWhenEvents compares these numbers with EventSlot's answer, so each must equal its name's
// place in WhenEventTable: "after" is at 1, "goto" at 5 and "priority" at 30. Place 0 holds no
// name, and callers take 0 to mean the word is not an event. Only the events whose following words
// the scan must skip, or at which it must stop, are named here.
enum {
    EV_AFTER = 1,
    EV_GOTO = 5,
    EV_GOSUB = 6,
    EV_INSIDE = 7,
    EV_MASK = 9,
    EV_NETCLOSED = 25,
    EV_NETREADREADY = 26,
    EV_NETSERVE = 27,
    EV_OUTSIDE = 29,
    EV_PRIORITY = 30,
};

// The names are in sorted order and are looked up through FindNameSorted. Place 0 is empty, so
// slot 0 means a word is not a sub-keyword. Each place lines up with the same place in
// LayerSubcommands; both tables hold 51 entries.
const char *const LayerSubcommandTable[ZR_LAYER_SUBCOMMANDS] = {
    "",
    "above",
    "anim",
    "below",
    "box",
    "boxfilter",
    "boxround",
    "boxtint",
    "curve",
    "dialog",
    "expire",
    "filter",
    "free",
    "hide",
    "image",
    "level",
    "offset",
    "offsetreset",
    "pan",
    "panning",
    "panorama",
    "panto",
    "path",
    "position",
    "put",
    "rect",
    "rectfilter",
    "rectround",
    "recttint",
    "region",
    "repeat",
    "set",
    "show",
    "stop",
    "text",
    "textfilter",
    "textheight",
    "textline",
    "textlinedown",
    "textlineup",
    "textoffset",
    "textscrolldown",
    "textscrollleft",
    "textscrollright",
    "textscrollup",
    "texttint",
    "textwidth",
    "to",
    "update",
    "wait",
    "window",
};

// This is the place of "wait" in LayerSubcommandTable. CompileLayer handles it before
// EmitSubcommand, so the matching LayerSubcommands entry is never written through EmitSubcommand.
#define LAYER_WAIT 49

// Each entry gives the command and how many words follow the sub-keyword. A count of -1 takes
// words up to the next sub-keyword. For example, "free" at 12 takes none and "text" at 34 takes
// exactly one.
const zrsubcommand LayerSubcommands[ZR_LAYER_SUBCOMMANDS] = {
    {0, 0},    {524, -1},         {525, -1}, {526, -1}, {527, -1}, {528, -1}, {529, -1}, {530, -1},
    {531, -1}, {532, -1},         {533, -1}, {534, -1}, {535, 0},  {536, 0},  {537, -1}, {538, -1},
    {539, -1}, {540, 0},          {541, -1}, {542, -1}, {543, -1}, {544, -1}, {545, -1}, {546, -1},
    {547, -1}, {548, -1},         {549, -1}, {550, -1}, {551, -1}, {552, -1}, {553, -1}, {554, -1},
    {555, -1}, {557, 0},          {558, 1},  {559, -1}, {560, -1}, {561, -1}, {562, -1}, {563, -1},
    {564, -1}, {565, -1},         {566, -1}, {567, -1}, {568, -1}, {569, -1}, {570, -1}, {571, -1},
    {572, -1}, {KW_LAYERWAIT, 0}, {573, -1},
};

// This is the same scheme as the layer table: sorted names, an empty place 0, and places shared
// with SoundSubcommands.
const char *const SoundSubcommandTable[ZR_SOUND_SUBCOMMANDS] = {
    "", "fade", "loop", "pause", "play", "position", "resume", "seek", "stop", "volume", "wait",
};

// This is the place of "wait" in SoundSubcommandTable, handled by CompileSound itself.
#define SOUND_WAIT 10

// "position" at 5 and "seek" at 7 take one word each, "pause" at 3 takes none, and "fade" at 1
// runs to the next sub-keyword.
const zrsubcommand SoundSubcommands[ZR_SOUND_SUBCOMMANDS] = {
    {0, 0},   {741, -1}, {744, -1}, {745, 0},  {746, 0},          {747, 1},
    {748, 0}, {750, 1},  {751, 0},  {752, -1}, {KW_SOUNDWAIT, 0},
};

// ---------------------------------------------------------------- helpers

static const char *TextOf(const zrtoken &token) {
    // A token without text gives "", so callers may read [0] without checking first; the mask rule
    // in ScanWhenEvents does so.
    return token.hasText ? token.text.c_str() : "";
}

// (<command>) with nothing before it.
static void EmitCall(char **output, zrcommand command) {
    OpenTail(output);
    EmitCommandCloseIdx(output, command);
}

// (<prefix><n> <command>)
static void EmitNumberedCall(char **output, const char *prefix, uint32_t n, zrcommand command) {
    OpenTail(output);
    // The numbered word is prefix and number together, as in _ftimer3, which ties the calls of one
    // wait or loop to the same timer or handle.
    PutNumberedWord(output, prefix, (int32_t)n);
    EmitCommandCloseIdx(output, command);
}

// A token without text is never an event; any other word goes to the name-table lookup.
static int64_t EventSlot(const zrtoken &token) {
    if (!token.hasText)
        return 0;
    return ZR_NameTableLookup(WhenEventTable, ZR_WHEN_EVENTS, token.text.c_str());
}

// ---------------------------------------------------------------- WHEN

// A word at the first event position that names a key (quotes of either
// kind stripped from its ends) is an event of its own.
static bool IsKeyWord(const zrtoken &token) {
    // Words of 80 or more bytes are refused before the copy. Each end is stripped on its own, so a
    // word with a quote at one end loses just that quote.
    if (!token.hasText || token.text.size() >= 80)
        return false;
    std::string copy = token.text;
    if (!copy.empty() && (copy[0] == '"' || copy[0] == '\''))
        copy.erase(0, 1);
    if (!copy.empty() && (copy.back() == '"' || copy.back() == '\''))
        copy.pop_back();
    // Any nonzero answer from ZR_KeyParse counts as a key.
    return ZR_KeyParse(copy.c_str()) != 0;
}

// A key word is written as the key's name, in bare-variable mode too; a
// lone brace stays a word, whose writing is refused.
static void MarkAsKeyName(zrtoken *token) {
    // Only word tokens change kind; a token that is already a string, or of another kind, is left
    // as it is.
    if (token->kind == TOKEN_WORD && token->text != "{" && token->text != "}")
        token->kind = TOKEN_STRING;
}

// The index where the action starts; count or more for the block form.
// args[count] is the empty token, so a rule may read one word past the end.
static int32_t ScanWhenEvents(zrtoken *args, int32_t count) {
    // Scanning starts at 1. args[0] is not examined here, but CompileWhen writes it along with the
    // events.
    int32_t i = 1;
    while (i < count) {
        int64_t slot = EventSlot(args[i]);
        if (slot == 0) {
            // A key word is accepted only at position 1; anywhere else, an unknown word ends the
            // events and starts the action.
            if (i == 1 && IsKeyWord(args[i])) {
                MarkAsKeyName(&args[i]);
                i++;
                continue;
            }
            break;
        }
        args[i].kind = TOKEN_STRING; // written as it stands, even in bare mode
        // The scan stops on goto or gosub without stepping past it, so CompileWhen finds that word
        // at the action's first index.
        if (slot == EV_GOTO || slot == EV_GOSUB)
            break;
        i++;
        // These rules skip the values that belong to an event. Some use fixed counts that can
        // carry i past count, and the block test in CompileWhen then still holds. For example,
        // with [X, inside, 10, 10, 20, 20] and count 6, i goes from 2 to 6, which gives the block
        // form.
        switch (slot) {
        case EV_AFTER:
        case EV_NETCLOSED:
        case EV_NETREADREADY:
        case EV_NETSERVE:
            i++;
            break;
        case EV_INSIDE:
            // Inside takes four value words unless the next word is itself an event.
            if (i < count && EventSlot(args[i]) == 0)
                i += 4;
            break;
        case EV_MASK:
            if (i < count) {
                // A mask that starts with a digit takes two words. Any other mask takes one word,
                // plus a second if that second word is not an event.
                if (TextOf(args[i])[0] >= '0' && TextOf(args[i])[0] <= '9') {
                    i += 2;
                } else {
                    i++;
                    if (i < count && EventSlot(args[i]) == 0)
                        i++;
                }
            }
            break;
        case EV_OUTSIDE:
            // No i < count check is made here; at the end, args[count] is the empty token, whose
            // slot is 0.
            if (EventSlot(args[i]) == 0)
                i += 4;
            break;
        // Priority takes one value word unless an event follows.
        case EV_PRIORITY:
            if (EventSlot(args[i]) == 0)
                i++;
            break;
        default:
            break;
        }
    }
    return i;
}

int32_t CompileWhen(char **output, zrtoken *args, int32_t count) {
    TakeTrailingBrace(args, &count, 5);
    if (count < 2)
        ReportFatal("Too few parameters for WHEN", nullptr);
    // Worked example with [X, after, 5, gosub, lbl] and count 5. After moves i to 2, then skips
    // its value to 3. Gosub stops the scan at 3, so the events are X after 5 and the action is
    // gosub lbl.
    int32_t action = ScanWhenEvents(args, count);
    // The block form applies when no action words remain after the events; the block that follows
    // is the handler.
    bool block = action >= count;
    uint32_t id = 0;
    OpenTail(output);
    bool gotoForm = false;
    if (block) {
        // The record keeps the block's id and the WITH depth at its opening. CompileEndWhen then
        // checks that the WITH depth is the same when the block closes.
        int32_t depth = PushStackDepth(&g_State.whenDepth, "whens nested too deep");
        // Ids rise by one for each block, so the labels _whenN and _endwhenN of two blocks never
        // share a number.
        id = ++g_State.whenId;
        g_State.whenStack[depth].id = id;
        g_State.whenStack[depth].withDepth = (uint32_t)g_State.withDepth;
        // The handler named here is the label _whenN, which begins the block body.
        PutNumberedWord(output, "_when", (int32_t)id);
        action = count;
    } else {
        // This second open starts an inner ARRAYLABEL call, whose result becomes the handler
        // argument of the WHENNEW call opened above.
        OpenTail(output);
        int32_t first = action;
        if (args[first].hasText && (args[first].text == "goto" || args[first].text == "gosub")) {
            // The goto word is dropped and its label becomes the action. Without goto or gosub,
            // the action words themselves are the gosub target.
            gotoForm = args[first].text == "goto";
            // Without a label the handler would be an empty action.
            if (first + 1 >= count)
                ReportFatal(gotoForm ? "goto without label" : "gosub without label", nullptr);
            FreeToken(&args[first]);
            first++;
        }
        EmitArgsReverse(output, args + first, count - first);
        EmitCommandCloseIdx(output, CMD_ARRAYLABEL);
    }
    PutWord(output, gotoForm ? "goto" : "gosub");
    // The events are written last to first, args[0] included, up to the action's start.
    EmitArgsReverse(output, args, action);
    EmitCommandCloseIdx(output, CMD_WHENNEW);
    // In the block form, the main line jumps past the body to _endwhenN. With id 3 this writes
    // _endwhen3 goto and then defines _when3.
    if (block) {
        PutNumberedWord(output, "_endwhen", (int32_t)id);
        EmitCommandIdx(output, CMD_GOTO);
        EmitLabelDef(output, "_when", (int32_t)id);
    }
    return 0;
}

void CompileEndWhen(char **output) {
    g_State.pendingBlockKind = 0;
    if (g_State.whenDepth < 1)
        ReportFatal("endwhen without when", nullptr);
    zrnestrecord &record = g_State.whenStack[g_State.whenDepth];
    // The body ends with the WHENRETURN call. The label defined after it is where CompileWhen's
    // jump over the body lands.
    EmitCall(output, CMD_WHENRETURN);
    EmitLabelDef(output, "_endwhen", (int32_t)record.id);
    // A WITH opened inside the body and not closed, or one closed that was opened outside it,
    // leaves the depths unequal.
    if ((int32_t)record.withDepth != g_State.withDepth)
        ReportFatal("with statement crosses a when statement", nullptr);
    // The record is cleared before the depth drops, so a later block at this depth starts with no
    // old id.
    record = zrnestrecord();
    g_State.whenDepth--;
}

// The second parameter is unused; this closer has the same form as CloseWithBlock.
void CloseWhenBlock(char **output, uint8_t) {
    CompileEndWhen(output);
}

// ---------------------------------------------------------------- WITH

// A pair's name that is a system variable becomes the command's own name
// (var_<name>); the answer is that command, or 0.
static zrcommand SystemVariable(zrtoken *name) {
    const std::string &text = name->text;
    // Names of 60 or more bytes, or names that do not start with a lowercase letter, are never
    // system variables. CompileWith checks for empty names before calling this, which text[0]
    // relies on.
    if (text.size() >= 60 || text[0] < 'a' || text[0] > 'z')
        return 0;
    std::string word = "var_" + text;
    // The name is looked up as var_ plus the name; x becomes var_x. When that is found, the name's
    // text is replaced with the command's own name.
    zrcommand number = LookupKeyword(word, 0);
    if (number)
        name->text = CommandTable[number];
    return number;
}

int32_t CompileWith(char **output, zrtoken *args, int32_t count, uint8_t *flags) {
    TakeTrailingBrace(args, &count, 7);
    if (count < 2)
        ReportFatal("Too few parameters for WITH", nullptr);
    // The pairs run up to a word that begins a statement.
    std::vector<zrcommand> system;
    int32_t i = 0;
    // Worked example with a 1 b 2 print x. The names sit at 0 and 2, and "print" at 4 is a keyword
    // that ends the pairs. That gives pairs = 2, and "print x" becomes a statement of its own.
    for (; i < count; i += 2) {
        zrtoken &name = args[i];
        if (!name.hasText || name.text.empty())
            break;
        // "colour" is "color", as everywhere else a word is looked up.
        if (name.text == "color" || name.text == "colour")
            name.text = "colornum";
        // The keyword lookup may rewrite the word (NEXT inside a WHILE
        // becomes ENDWHILE); on a string that is only a longer string.
        if (LookupKeyword(name.text, 1))
            break;
        system.push_back(SystemVariable(&name));
        // A name in the last place has no value, which is fatal.
        if (i + 1 >= count)
            ReportFatal("Variable with no assignment in WITH", nullptr);
    }
    // i is even here. When the loop runs to the end, i equals count, because an odd count has
    // already failed above.
    int32_t pairs = i / 2;
    if (pairs == 0)
        ReportFatal("No variables listed for WITH", nullptr);
    // The names are written as names, never read as variables.
    OpenTail(output);
    for (int32_t p = 0; p < pairs; p++)
        PutWord(output, args[2 * p].text.c_str());
    // WITHPUSH receives all the names in one call; WITHPOP, written at the statement's end or by
    // ENDWITH, is the matching call.
    EmitCommandCloseIdx(output, CMD_WITHPUSH);
    // Plain variables are set in groups; a system variable has its own call.
    bool groupOpen = false;
    // Runs of plain variables share one SET call, written as value then name for each. A system
    // variable closes the open run and gets its own call with its value alone. Example: a 1 c 5 b
    // 2, where only c is a system variable, gives three calls.
    for (int32_t p = 0; p < pairs; p++) {
        zrtoken &name = args[2 * p];
        zrtoken &value = args[2 * p + 1];
        if (system[(size_t)p]) {
            if (groupOpen)
                EmitCommandCloseIdx(output, CMD_SET);
            groupOpen = false;
            OpenTail(output);
            PutTokenWord(output, value);
            EmitCommandCloseIdx(output, system[(size_t)p]);
        } else {
            if (!groupOpen)
                OpenTail(output);
            groupOpen = true;
            PutTokenWord(output, value);
            PutWord(output, name.text.c_str());
        }
        FreeToken(&name);
        FreeToken(&value);
    }
    if (groupOpen)
        EmitCommandCloseIdx(output, CMD_SET);
    // The depth rises before the trailing statement is compiled, so WHEN blocks opened within it
    // see this WITH open.
    g_State.withDepth++;
    // With no trailing statement, the WITH is a block, and ENDWITH or the block's closing brace
    // pops it.
    if (i >= count)
        return 0;
    // The rest is a statement of its own, its flags shifted with it.
    std::string word = args[i].text;
    FreeToken(&args[i]);
    std::vector<zrtoken> rest;
    std::vector<uint8_t> restFlags;
    // The words after the keyword move to the new statement. Their flags move by i + 1 with them,
    // and missing flags become 0.
    for (int32_t k = i + 1; k < count; k++) {
        rest.push_back(std::move(args[k]));
        restFlags.push_back(flags ? flags[k] : 0);
        args[k] = zrtoken();
    }
    CompileStatementWords(word, output, rest, (int32_t)rest.size(), restFlags, nullptr);
    // In the one-statement form, the WITH is popped at once and the depth lowered again.
    EmitCall(output, CMD_WITHPOP);
    g_State.withDepth--;
    return 0;
}

void CompileEndWith(char **output) {
    g_State.pendingBlockKind = 0;
    EmitCall(output, CMD_WITHPOP);
    g_State.withDepth--;
    // The depth is checked after it is lowered, so an ENDWITH with none open takes it from 0 to -1
    // and is reported.
    if (g_State.withDepth < 0)
        ReportFatal("ENDWITH with no WITH statement", nullptr);
}

void CloseWithBlock(char **output, uint8_t) {
    CompileEndWith(output);
}

// ---------------------------------------------------------------- LAYER and SOUND

static int32_t LayerSlot(const zrtoken &token) {
    // A token without text is never a sub-keyword; 0 means the word is not one.
    return token.hasText
               ? FindNameSorted(token.text.c_str(), LayerSubcommandTable, ZR_LAYER_SUBCOMMANDS)
               : 0;
}

static int32_t SoundSlot(const zrtoken &token) {
    return token.hasText
               ? FindNameSorted(token.text.c_str(), SoundSubcommandTable, ZR_SOUND_SUBCOMMANDS)
               : 0;
}

// The words after a sub-keyword at i that belong to it: a fixed count
// (clamped to the end) or up to the next sub-keyword. Writes
// (<aN> ... <a1> <name> <command>) and returns the index after them.
static int32_t EmitSubcommand(char **output, zrtoken *args, int32_t count, int32_t i,
                              const zrsubcommand &sub, int32_t (*slotOf)(const zrtoken &)) {
    // Worked example with L text hello show and count 4. "text" at 1 takes one word, giving end 3
    // and writing (hello L text-command). "show" at 3 runs to the end with no words, giving (L
    // show-command).
    int32_t first = i + 1, end = first;
    if (sub.argumentCount < 0) {
        while (end < count && slotOf(args[end]) == 0)
            end++;
    } else {
        // A fixed count is clamped to the words that remain, so a sub-keyword in the last place is
        // written with no argument.
        end = first + sub.argumentCount < count ? first + sub.argumentCount : count;
    }
    OpenTail(output);
    EmitArgsReverse(output, args + first, end - first);
    PutTokenWord(output, args[0]);
    EmitCommandCloseIdx(output, sub.command);
    // Only the sub-keyword token is freed here; CompileLayer and CompileSound free the argument
    // list at the end with FreeArgs.
    FreeToken(&args[i]);
    return end;
}

void EmitLayerShowChanges(char **output, const zrtoken &name) {
    OpenTail(output);
    PutTokenWord(output, name);
    EmitCommandCloseIdx(output, CMD_LAYERSHOWCHANGES);
}

// _<prefix><W> _label (<name> <busy>) _<prefix><W> _idleif
static void EmitBusyWait(char **output, const char *prefix, const zrtoken &name, zrcommand busy) {
    // The label is defined before the busy call, and IDLEIF jumps back to it. The loop therefore
    // asks again after each idle jump while the busy call's result makes IDLEIF jump.
    uint32_t id = ++g_State.waitId;
    EmitLabelDef(output, prefix, (int32_t)id);
    OpenTail(output);
    PutTokenWord(output, name);
    EmitCommandCloseIdx(output, busy);
    PutNumberedWord(output, prefix, (int32_t)id);
    EmitCommandIdx(output, CMD_IDLEIF);
}

int32_t CompileLayer(char **output, zrtoken *args, int32_t count) {
    if (count < 2)
        ReportFatal("layer requires layername and command", nullptr);
    const zrtoken &name = args[0];
    // Positional values: x and y, then the image; an image given first
    // (no second value after it) ends them.
    int32_t positional = 0, x = 0, y = 0;
    bool imageFirst = false;
    int32_t i = 1;
    while (i < count) {
        int32_t slot = LayerSlot(args[i]);
        if (slot == LAYER_WAIT) {
            // A wait is preceded by the same show-changes call that ends the statement, and then a
            // busy loop of its own.
            EmitLayerShowChanges(output, name);
            EmitBusyWait(output, "_laywait", name, CMD_ELE_LAYERBUSY);
            FreeToken(&args[i]);
            i++;
            continue;
        }
        if (slot) {
            i = EmitSubcommand(output, args, count, i, LayerSubcommands[slot], LayerSlot);
            continue;
        }
        positional++;
        if (imageFirst || positional > 3)
            ReportFatal("extra unknown parameter for layer command", nullptr);
        bool image = positional == 3;
        if (positional == 1) {
            // The first bare word is x when another bare word follows it. Otherwise it is the
            // image. Example: L 10 20 pic gives x = 10, y = 20 and image pic, while L pic show
            // takes pic as the image.
            if (i + 1 < count && LayerSlot(args[i + 1]) == 0)
                x = i;
            else
                image = imageFirst = true;
        } else if (positional == 2) {
            y = i;
            // Position is written once y is known, as (y x name layerposition), and both tokens
            // are freed.
            OpenTail(output);
            PutTokenWord(output, args[y]);
            PutTokenWord(output, args[x]);
            PutTokenWord(output, name);
            EmitCommandCloseIdx(output, CMD_LAYERPOSITION);
            FreeToken(&args[x]);
            FreeToken(&args[y]);
        }
        if (image) {
            OpenTail(output);
            PutTokenWord(output, args[i]);
            PutTokenWord(output, name);
            EmitCommandCloseIdx(output, CMD_LAYERIMAGE);
            FreeToken(&args[i]);
        }
        i++;
    }
    EmitLayerShowChanges(output, name);
    FreeArgs(args, count);
    return 0;
}

int32_t CompileSound(char **output, zrtoken *args, int32_t count) {
    if (count < 2)
        ReportFatal("sound requires soundname and command", nullptr);
    int32_t i = 1;
    while (i < count) {
        int32_t slot = SoundSlot(args[i]);
        // Every word after the sound's name must be a sub-keyword or one of a sub-keyword's words.
        // Unlike LAYER, no bare values are taken and no show-changes call is added.
        if (slot == 0)
            ReportFatal("extra unknown parameter for sound command", nullptr);
        if (slot == SOUND_WAIT) {
            EmitBusyWait(output, "_soundwait", args[0], CMD_ELE_SOUNDBUSY);
            FreeToken(&args[i]);
            i++;
            continue;
        }
        i = EmitSubcommand(output, args, count, i, SoundSubcommands[slot], SoundSlot);
    }
    FreeArgs(args, count);
    return 0;
}

// ---------------------------------------------------------------- times and waits

void EmitTenths(char **output, zrtoken *args, int32_t count) {
    // A single numeric token is multiplied by ten here. "1.5" becomes the float word 15, and "3"
    // becomes 30. Anything else becomes a call that multiplies by 10.
    if (count == 1 && args[0].hasText && IsNumeric(args[0].text.c_str())) {
        const char *text = args[0].text.c_str();
        if (IsFloatText(text)) {
            PutFloatWord(output, strtod(text, nullptr) * 10.0);
            FreeToken(&args[0]);
            return;
        }
        // 64-bit, so long delays stay exact; past that range the player
        // multiplies.
        errno = 0;
        long long value = strtoll(text, nullptr, 10);
        long long tenths;
        // A value outside long long, or one whose product with 10 overflows, falls through to the
        // multiply call.
        if (errno != ERANGE && !__builtin_mul_overflow(value, 10LL, &tenths)) {
            char number[32];
            snprintf(number, sizeof number, "%lld", tenths);
            PutWord(output, number);
            FreeToken(&args[0]);
            return;
        }
    }
    OpenTail(output);
    EmitArgsReverse(output, args, count);
    PutWord(output, "10");
    EmitCommandCloseIdx(output, CMD_MULTIPLY);
}

int32_t CompileForever(char **output, zrtoken *args, int32_t count) {
    // The waits' id: a delay in a WHEN handler and a timed wait of the main
    // line must never share a timer.
    uint32_t n = ++g_State.waitId;
    // With no time, the label and IDLEGOTO form a loop back to itself that never ends.
    if (count == 0) {
        EmitLabelDef(output, "_forever", (int32_t)n);
        PutNumberedWord(output, "_forever", (int32_t)n);
        EmitCommandIdx(output, CMD_IDLEGOTO);
        return 0;
    }
    // Example: FOREVER 2 with waitId becoming 4. This writes (_ftimer4 timerinit), label
    // _forever4, then 20 _ftimer4 _forever4 idleifless, then (_ftimer4 free).
    EmitNumberedCall(output, "_ftimer", n, CMD_TIMERINIT);
    EmitLabelDef(output, "_forever", (int32_t)n);
    EmitTenths(output, args, count);
    PutNumberedWord(output, "_ftimer", (int32_t)n);
    PutNumberedWord(output, "_forever", (int32_t)n);
    EmitCommandIdx(output, CMD_IDLEIFLESS);
    EmitNumberedCall(output, "_ftimer", n, CMD_FREE);
    return 0;
}

bool IsWaitFlagCommand(zrcommand command) {
    // These flags are set to 0 before the wait begins, so the wait needs a fresh press.
    // CMD_VAR_MOUSEUP is not in the list, so its current value is read as it stands.
    return command == CMD_VAR_KEYPRESSED || command == CMD_VAR_MOUSEKEY ||
           command == CMD_VAR_MOUSEPRESSED;
}

int32_t CompileWaitCommon(char **output, zrtoken *args, int32_t count, zrcommand flag) {
    uint32_t id = ++g_State.waitId;
    // A timer exists only when a time is given, and it is freed at _waitquitN.
    if (count > 0)
        EmitNumberedCall(output, "_ftimer", id, CMD_TIMERINIT);
    if (IsWaitFlagCommand(flag)) {
        OpenTail(output);
        PutWord(output, "0");
        EmitCommandCloseIdx(output, flag);
    }
    EmitLabelDef(output, "_wait", (int32_t)id);
    EmitCall(output, flag);
    // With no time, the flag call and IDLEIFNOT loop back to _waitN.
    if (count == 0) {
        PutNumberedWord(output, "_wait", (int32_t)id);
        EmitCommandIdx(output, CMD_IDLEIFNOT);
        return 0;
    }
    // With a time, a flag that is set jumps past the time check to _waitquitN. The timer is then
    // freed there, whether the flag or the time ended the wait.
    PutNumberedWord(output, "_waitquit", (int32_t)id);
    EmitCommandIdx(output, CMD_IF);
    EmitTenths(output, args, count);
    PutNumberedWord(output, "_ftimer", (int32_t)id);
    PutNumberedWord(output, "_wait", (int32_t)id);
    EmitCommandIdx(output, CMD_IDLEIFLESS);
    EmitLabelDef(output, "_waitquit", (int32_t)id);
    EmitNumberedCall(output, "_ftimer", id, CMD_FREE);
    return 0;
}

int32_t CompileWait(char **output, zrtoken *args, int32_t count) {
    return CompileWaitCommon(output, args, count, CMD_VAR_MOUSEKEY);
}

int32_t CompileWaitKey(char **output, zrtoken *args, int32_t count) {
    return CompileWaitCommon(output, args, count, CMD_VAR_KEYPRESSED);
}

int32_t CompileWaitMouse(char **output, zrtoken *args, int32_t count) {
    return CompileWaitCommon(output, args, count, CMD_VAR_MOUSEPRESSED);
}

int32_t CompileMouseFlush(char **output, zrtoken *args, int32_t count) {
    // Clicks are flushed first; the wait then reads the mouse-up flag without setting it to 0.
    EmitCall(output, CMD_MOUSEFLUSHCLICKS);
    return CompileWaitCommon(output, args, count, CMD_VAR_MOUSEUP);
}

// ---------------------------------------------------------------- INPUT and IMAGEFADE

// (<args last to first> <prefix><N> <begin>) <loop><N> _label
// (<prefix><N> <check>) <loop><N> <jump> (<prefix><N> <end>)
static void EmitPolledCall(char **output, zrtoken *args, int32_t count, uint32_t n,
                           const char *prefix, const char *loop, zrcommand begin, zrcommand check,
                           zrcommand jump, zrcommand end) {
    OpenTail(output);
    EmitArgsReverse(output, args, count);
    PutNumberedWord(output, prefix, (int32_t)n);
    EmitCommandCloseIdx(output, begin);
    EmitLabelDef(output, loop, (int32_t)n);
    EmitNumberedCall(output, prefix, n, check);
    PutNumberedWord(output, loop, (int32_t)n);
    EmitCommandIdx(output, jump);
    EmitNumberedCall(output, prefix, n, end);
}

int32_t CompileInput(char **output, zrtoken *args, int32_t count, uint32_t isLine) {
    // INPUT has its own counter and prefix, so its _inputN handles never clash with the waits' or
    // the fades' labels.
    uint32_t n = ++g_State.inputId;
    EmitPolledCall(output, args, count, n, "_input", "_inputloop",
                   isLine ? CMD_INPUTLINEBEGIN : CMD_INPUTBEGIN, CMD_INPUTCHECK, CMD_IDLEIF,
                   CMD_INPUTEND);
    return 0;
}

// The fade's check loop jumps with _if: the fade runs its steps itself.
int32_t CompileImageFade(char **output, zrtoken *args, int32_t count, uint32_t isXY) {
    // Fades number their _imagefadeN handles with their own counter.
    uint32_t n = ++g_State.imageFadeId;
    EmitPolledCall(output, args, count, n, "_imagefade", "_imagefadeloop",
                   isXY ? CMD_IMAGEFADEXYBEGIN : CMD_IMAGEFADEBEGIN, CMD_IMAGEFADECHECK, CMD_IF,
                   CMD_IMAGEFADEFREE);
    return 0;
}
