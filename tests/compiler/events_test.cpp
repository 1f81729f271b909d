// The event and media statements as statement sequences with their exact
// code, each whole file also checked as a program (brackets, labels,
// encoding); their fatal reports; the sub-keyword tables.
#include <cstring>
#include <string>
#include <vector>

#include "compiler/commands.h"
#include "compiler/events.h"
#include "tests/compiler/sequence_fixture.h"

namespace {

// The code a bare WHEN block opens with at id 1. It registers a handler whose target is the label
// _when1, jumps to _endwhen1 past the body, then places _when1 where the body starts. ENDWHEN
// later emits whenreturn and the _endwhen1 label, closing the jump.
const char kWhenBlock[] = "(_when1 gosub mousedown btn whennew) _endwhen1 _goto _when1 _label";

// DELAY with its time in tenths, numbered id.
std::string Delay(const std::string &tenths, int id = 1) {
    // The id numbers both the timer and the loop label. For example, Delay("20") expects the timer
    // set up, the _forever1 label, an idle jump back to it while _ftimer1 is below 20 tenths, and
    // the timer freed. "delay 2" folds to 20 at compile time, while "delay t" leaves the multiply
    // by 10 to run time.
    const std::string n = std::to_string(id);
    return "(_ftimer" + n + " timerinit) _forever" + n + " _label " + tenths + " _ftimer" + n +
           " _forever" + n + " _idleifless (_ftimer" + n + " free)";
}

// Each row names a case and gives one or more files, each a list of statements paired with their
// exact code. Rows whose third field is true expect variables read through atref, as in
// bare-variable mode. Rows with several files show which counters restart per file and which carry
// across.
std::vector<SequenceRow> EventRows() {
    return {
        {"WhenGosubArgument",
         {{{"when btn mousedown gosub lbl 1", "((1 lbl arraylabel) gosub mousedown btn whennew)"},
           {"lbl:", "lbl _label"}}}},
        {"WhenBlock",
         {{{"when btn mousedown", kWhenBlock}, {"endwhen", "(whenreturn) _endwhen1 _label"}}}},
        {"WhenBraces",
         {{{"when btn mousedown {", kWhenBlock}, {"}", "(whenreturn) _endwhen1 _label"}}}},
        {"WhenDropFile",
         {{{"when btn dropfile gosub lbl", "((lbl arraylabel) gosub dropfile btn whennew)"},
           {"lbl:", "lbl _label"}}}},
        // "a" names a key only in the first event position.
        {"WhenKey",
         {{{"when btn a gosub lbl", "((lbl arraylabel) gosub a btn whennew)"},
           {"when btn mousedown a", "((a arraylabel) gosub mousedown btn whennew)"},
           {"lbl:", "lbl _label"},
           {"a:", "a _label"}}}},
        {"WhenInside",
         {{{"when btn inside 1 2 3 4 gosub lbl",
            "((lbl arraylabel) gosub 4 3 2 1 inside btn whennew)"},
           {"lbl:", "lbl _label"}}}},
        // Two coordinates: the scan swallows the action and the WHEN opens a
        // handler block.
        {"WhenInsideSwallowsTheAction",
         {{{"when btn inside 1 2 gosub lbl",
            "(_when1 gosub lbl gosub 2 1 inside btn whennew) _endwhen1 _goto _when1 _label"},
           {"endwhen", "(whenreturn) _endwhen1 _label"}}},
         false,
         false},
        {"WhenGotoAndGosub",
         {{{"when btn goto lbl", "((lbl arraylabel) goto btn whennew)"},
           {"when btn gosub lbl", "((lbl arraylabel) gosub btn whennew)"},
           {"when btn mousedown lbl", "((lbl arraylabel) gosub mousedown btn whennew)"},
           {"lbl:", "lbl _label"}}}},
        {"WhenNoKey",
         {{{"when btn foo", "((foo arraylabel) gosub btn whennew)"}, {"foo:", "foo _label"}}}},
        {"WhenKeyNameCase",
         {{{"when btn F1 gosub lbl", "((lbl arraylabel) gosub f1 btn whennew)"},
           {"when btn \"F1\" gosub lbl", "((lbl gosub \"F1\" arraylabel) gosub btn whennew)"},
           {"when btn 'pgup' gosub lbl", "((lbl arraylabel) gosub 'pgup' btn whennew)"}}},
         false,
         false},
        {"WhenMask",
         {{{"when btn mask 1 2 gosub lbl", "((lbl arraylabel) gosub 2 1 mask btn whennew)"},
           {"when btn mask m gosub lbl", "((lbl arraylabel) gosub m mask btn whennew)"},
           {"when btn mask m n gosub lbl", "((lbl arraylabel) gosub n m mask btn whennew)"},
           {"lbl:", "lbl _label"}}}},
        {"WhenOutsideAndPriority",
         {{{"when btn outside 1 2 3 4 gosub lbl",
            "((lbl arraylabel) gosub 4 3 2 1 outside btn whennew)"},
           {"when btn priority 5 mouseup gosub lbl",
            "((lbl arraylabel) gosub mouseup 5 priority btn whennew)"},
           {"when btn after 10 gosub lbl", "((lbl arraylabel) gosub 10 after btn whennew)"},
           {"lbl:", "lbl _label"}}}},
        // "outside" takes four more words even past the end: a block form.
        {"WhenOutsideAtTheEnd",
         {{{"when btn outside", "(_when1 gosub outside btn whennew) _endwhen1 _goto _when1 _label"},
           {"endwhen", "(whenreturn) _endwhen1 _label"}}}},
        {"WhenBare",
         {{{"when btn mousedown gosub lbl",
            "(((lbl atref) arraylabel) gosub mousedown (btn atref) whennew)"}}},
         true,
         false},
        {"WithPairs",
         {{{"with x 1 y 2", "(x y withpush) (1 x 2 y set)"}, {"endwith", "(withpop)"}}}},
        // In bare-variable mode the names are still names; values are read.
        {"WithBare",
         {{{"with textwrap 0 hover 1 {",
            "(var_textwrap hover withpush) (0 var_textwrap) (1 hover set)"},
           {"}", "(withpop)"},
           {"with x y text z", "(x withpush) ((y atref) x set) ((z atref) text) (withpop)"}}},
         true},
        // "colour" is "color" here as in every other word.
        {"WithColour",
         {{{"with colour 3", "(var_colornum withpush) (3 var_colornum)"},
           {"with colourback 5 x 1", "(var_colorback x withpush) (5 var_colorback) (1 x set)"},
           {"endwith", "(withpop)"},
           {"endwith", "(withpop)"}}}},
        // A key word is the key's name in either mode.
        {"WhenKeyBare",
         {{{"when w pgup goto top", "(((top atref) arraylabel) goto pgup (w atref) whennew)"},
           {"when w \"f1\" gosub h", "(((h atref) arraylabel) gosub \"f1\" (w atref) whennew)"},
           {"when w a gosub h", "(((h atref) arraylabel) gosub a (w atref) whennew)"}}},
         true,
         false},
        {"WhenKey",
         {{{"when w pgup goto top", "((top arraylabel) goto pgup w whennew)"}}},
         false,
         false},
        {"WithSystemVariables",
         {{{"with colorback 5", "(var_colorback withpush) (5 var_colorback)"},
           {"with color 5", "(var_colornum withpush) (5 var_colornum)"},
           {"endwith", "(withpop)"},
           {"endwith", "(withpop)"}}}},
        {"WithInline", {{{"with x 1 text a", "(x withpush) (1 x set) (a text) (withpop)"}}}},
        {"WithSystemVariableBetweenGroups",
         {{{"with x 1 colorback 5 y 2",
            "(x var_colorback y withpush) (1 x set) (5 var_colorback) (2 y set)"},
           {"endwith", "(withpop)"}}}},
        {"WithNested",
         {{{"with x 1 with y 2 text a",
            "(x withpush) (1 x set) (y withpush) (2 y set) (a text) (withpop) (withpop)"}}}},
        // Values are never tested.
        {"WithValueIsAnyWord",
         {{{"with x text", "(x withpush) (text x set)"}, {"endwith", "(withpop)"}}}},
        {"WithBraces", {{{"with x 1 {", "(x withpush) (1 x set)"}, {"}", "(withpop)"}}}},
        {"LayerPositionImageAbove",
         {{{"layer bg 10 20 pic above top", "(20 10 bg layerposition) (pic bg layerimage) (top bg "
                                            "layerabove) (bg layershowchanges)"}}}},
        {"LayerWait",
         {{{"layer bg wait",
            "(bg layershowchanges) _laywait1 _label (bg ele_layerbusy) _laywait1 _idleif (bg "
            "layershowchanges)"}}}},
        {"LayerImageFirst",
         {{{"layer bg pic show", "(pic bg layerimage) (bg layershow) (bg layershowchanges)"}}}},
        {"LayerArgumentsToTheEnd",
         {{{"layer bg above top 10 20", "(20 10 top bg layerabove) (bg layershowchanges)"}}}},
        {"LayerFixedCounts",
         {{{"layer bg text hello hide free 1 2",
            "(hello bg layertext) (bg layerhide) (bg layerfree) (2 1 bg layerposition) (bg "
            "layershowchanges)"}}}},
        {"SoundPlayLoop", {{{"sound music play loop", "(music soundplay) (music soundloop)"}}}},
        {"SoundVolumeFade",
         {{{"sound s volume 50 fade 10", "(50 s soundvolume) (10 s soundfade)"}}}},
        {"SoundWait",
         {{{"sound s wait", "_soundwait1 _label (s ele_soundbusy) _soundwait1 _idleif"}}}},
        {"DelayInteger", {{{"delay 2", Delay("20")}}}},
        {"DelayFloat", {{{"delay 1.5", Delay("15.000000")}}}},
        {"DelayVariable", {{{"delay t", Delay("(t 10 multiply)")}}}},
        {"DelayTwoWords", {{{"delay 2 3", Delay("(3 2 10 multiply)")}}}},
        {"DelayFraction", {{{"delay .5", Delay("5.000000")}}}},
        {"DelayNegative", {{{"delay -5", Delay("-50")}}}},
        {"DelayLeadingZeros", {{{"delay 007", Delay("70")}}}},
        {"DelayBare", {{{"delay t", Delay("((t atref) 10 multiply)")}}}, true},
        {"DelayLongInteger", {{{"delay 300000000", Delay("3000000000")}}}},
        {"DelayPastSixtyFourBits",
         {{{"delay 99999999999999999999", Delay("(99999999999999999999 10 multiply)")}}}},
        {"DelayHugeFloat",
         {{{"delay 100000000000000000000.5", Delay("1000000000000000000000.000000")}}}},
        {"Forever", {{{"forever", "_forever1 _label _forever1 _idlegoto"}}}},
        {"DelayWithoutTime", {{{"delay", "_forever1 _label _forever1 _idlegoto"}}}},
        {"WaitKey",
         {{{"waitkey", "(0 var_keypressed) _wait1 _label (var_keypressed) _wait1 _idleifnot"}}}},
        {"Wait", {{{"wait", "(0 var_mousekey) _wait1 _label (var_mousekey) _wait1 _idleifnot"}}}},
        {"WaitMouse",
         {{{"waitmouse",
            "(0 var_mousepressed) _wait1 _label (var_mousepressed) _wait1 _idleifnot"}}}},
        {"WaitTime",
         {{{"wait 5",
            "(_ftimer1 timerinit) (0 var_mousekey) _wait1 _label (var_mousekey) _waitquit1 _if 50 "
            "_ftimer1 _wait1 _idleifless _waitquit1 _label (_ftimer1 free)"}}}},
        {"MouseFlush",
         {{{"mouseflush", "(mouseflushclicks) _wait1 _label (var_mouseup) _wait1 _idleifnot"}}}},
        {"MouseFlushTime",
         {{{"mouseflush 5",
            "(mouseflushclicks) (_ftimer1 timerinit) _wait1 _label (var_mouseup) _waitquit1 _if 50 "
            "_ftimer1 _wait1 _idleifless _waitquit1 _label (_ftimer1 free)"}}}},
        // The wait id is shared, by DELAY and FOREVER too.
        {"SharedWaitId",
         {{{"layer bg wait",
            "(bg layershowchanges) _laywait1 _label (bg ele_layerbusy) _laywait1 _idleif (bg "
            "layershowchanges)"},
           {"wait", "(0 var_mousekey) _wait2 _label (var_mousekey) _wait2 _idleifnot"},
           {"sound s wait", "_soundwait3 _label (s ele_soundbusy) _soundwait3 _idleif"},
           {"delay 1", Delay("10", 4)}}}},
        // DELAY and the timed waits draw on one id, so no two of them share
        // a timer: a delay in a handler cannot end a wait of the main line.
        {"DelayInHandlerDuringTimedWait",
         {{{"wait 3",
            "(_ftimer1 timerinit) (0 var_mousekey) _wait1 _label (var_mousekey) _waitquit1 _if 30 "
            "_ftimer1 _wait1 _idleifless _waitquit1 _label (_ftimer1 free)"},
           {"when btn mousedown {", kWhenBlock},
           {"delay 2", Delay("20", 2)},
           {"}", "(whenreturn) _endwhen1 _label"}}}},
        {"DelaysAndTimedWaitsInTurn",
         {{{"delay 2", Delay("20", 1)},
           {"waitkey 1",
            "(_ftimer2 timerinit) (0 var_keypressed) _wait2 _label (var_keypressed) _waitquit2 "
            "_if 10 _ftimer2 _wait2 _idleifless _waitquit2 _label (_ftimer2 free)"},
           {"forever", "_forever3 _label _forever3 _idlegoto"},
           {"mouseflush 1",
            "(mouseflushclicks) (_ftimer4 timerinit) _wait4 _label (var_mouseup) _waitquit4 _if "
            "10 _ftimer4 _wait4 _idleifless _waitquit4 _label (_ftimer4 free)"},
           {"delay t", Delay("(t 10 multiply)", 5)},
           {"sound s wait", "_soundwait6 _label (s ele_soundbusy) _soundwait6 _idleif"},
           {"delay", "_forever7 _label _forever7 _idlegoto"}}}},
        {"InputAndInputLine",
         {{{"input a",
            "(a _input1 inputbegin) _inputloop1 _label (_input1 inputcheck) _inputloop1 _idleif "
            "(_input1 inputend)"},
           {"inputline a",
            "(a _input2 inputlinebegin) _inputloop2 _label (_input2 inputcheck) _inputloop2 "
            "_idleif (_input2 inputend)"}}}},
        {"ImageFades",
         {{{"imagefade a b",
            "(b a _imagefade1 imagefadebegin) _imagefadeloop1 _label (_imagefade1 imagefadecheck) "
            "_imagefadeloop1 _if (_imagefade1 imagefadefree)"},
           {"imagefadexy a b",
            "(b a _imagefade2 imagefadexybegin) _imagefadeloop2 _label (_imagefade2 "
            "imagefadecheck) _imagefadeloop2 _if (_imagefade2 imagefadefree)"},
           {"imagefadeat a",
            "(a _imagefade3 imagefadebegin) _imagefadeloop3 _label (_imagefade3 imagefadecheck) "
            "_imagefadeloop3 _if (_imagefade3 imagefadefree)"}}}},
        // INPUT and IMAGEFADE count over the run; the wait id starts again
        // in every file.
        {"TwoFiles",
         {{{"input a",
            "(a _input1 inputbegin) _inputloop1 _label (_input1 inputcheck) _inputloop1 _idleif "
            "(_input1 inputend)"},
           {"wait", "(0 var_mousekey) _wait1 _label (var_mousekey) _wait1 _idleifnot"},
           {"delay 1", Delay("10", 2)}},
          {{"input a",
            "(a _input2 inputbegin) _inputloop2 _label (_input2 inputcheck) _inputloop2 _idleif "
            "(_input2 inputend)"},
           {"wait", "(0 var_mousekey) _wait1 _label (var_mousekey) _wait1 _idleifnot"},
           {"delay 1", Delay("10", 2)}}}},
        // WHEN ids start again in every file; WITH depth carries over.
        {"WhenPerFile",
         {{{"when btn mousedown", kWhenBlock}, {"endwhen", "(whenreturn) _endwhen1 _label"}},
          {{"with x 1 {", "(x withpush) (1 x set)"},
           {"when btn mousedown", kWhenBlock},
           {"endwhen", "(whenreturn) _endwhen1 _label"}},
          {{"}", "(withpop)"}}}},
    };
}

TEST_F(SequenceTest, EventStatementsGolden) {
    // The fixture compiles every row and compares each statement's code, so one failing row is
    // reported by its name without stopping the rest.
    for (const SequenceRow &row : EventRows())
        ExpectSequence(row);
}

TEST_F(SequenceTest, InlineWithLeavesTheDepth) {
    // A WITH followed by more statements on its line runs them and closes itself with withpop, so
    // the depth returns to 0.
    EXPECT_EQ(CompileOne("with x 1 text a", ""), "(x withpush) (1 x set) (a text) (withpop)");
    EXPECT_EQ(g_State.withDepth, 0);
    // With nothing after its pairs, the WITH stays open, leaving depth 1 until an ENDWITH or
    // closing brace.
    EXPECT_EQ(CompileOne("with x 1", ""), "(x withpush) (1 x set)");
    EXPECT_EQ(g_State.withDepth, 1);
}

// The event words' dictionary is made in each file's store at its first
// WHEN, and dropped when the next file starts.
TEST_F(SequenceTest, WhenEventWordsAreLookedUpInTheFilesStore) {
    // Two files in turn, so the second shows the table is reset by NewFile rather than left over
    // from the first file's store.
    for (int file = 0; file < 2; file++) {
        NewFile();
        EXPECT_EQ(WhenEventTable[0], nullptr);
        EXPECT_EQ(CompileOne("text a", ""), "(a text)");
        // A statement with no WHEN leaves the table unbuilt, so files without events never make
        // the dictionary.
        EXPECT_EQ(WhenEventTable[0], nullptr);
        EXPECT_EQ(CompileOne("when btn mousedown gosub lbl", ""),
                  "((lbl arraylabel) gosub mousedown btn whennew)");
        EXPECT_NE(WhenEventTable[0], nullptr);
    }
}

// One fatal case: the statements are compiled in order, and only the last is expected to stop
// compilation.
struct EventFatal {
    std::vector<std::string> statements; // the last one fails
    const char *message;
};

TEST_F(SequenceTest, EventFatals) {
    // 999 WHEN openings in a row; the last one passes the bound of 998 that
    // WhenNestingUpToTheBound shows still fitting.
    std::vector<std::string> whens(999, "when btn mousedown");
    // An ENDWITH inside a block opened after its WITH is accepted. The crossing is reported only
    // when that later block closes, so those rows end with the block's closer. Row "with text 1"
    // fails because "text" in the name position is not taken as a variable, although a value may
    // be any word.
    const EventFatal rows[] = {
        {{"when btn"}, "Too few parameters for WHEN"},
        {{"when"}, "Too few parameters for WHEN"},
        {{"when {"}, "Too few parameters for WHEN"},
        {whens, "whens nested too deep"},
        {{"endwhen"}, "endwhen without when"},
        {{"with x 1", "when btn mousedown", "endwith", "endwhen"},
         "with statement crosses a when statement"},
        {{"with x"}, "Too few parameters for WITH"},
        {{"with x 1 y"}, "Variable with no assignment in WITH"},
        {{"with text 1"}, "No variables listed for WITH"},
        {{"endwith"}, "ENDWITH with no WITH statement"},
        {{"layer bg 1 2 3 4"}, "extra unknown parameter for layer command"},
        {{"layer bg"}, "layer requires layername and command"},
        {{"layer bg pic hide 5"}, "extra unknown parameter for layer command"},
        {{"sound music 3"}, "extra unknown parameter for sound command"},
        {{"sound music"}, "sound requires soundname and command"},
        {{"sound s seek 10 20"}, "extra unknown parameter for sound command"},
        // NEXT inside a WHILE is rewritten to the longer ENDWHILE in place.
        {{"while w", "with next 1"}, "No variables listed for WITH"},
        {{"with next 1"}, "endloop without beginloop"},
        {{"with x 1", "while y", "endwith", "endwhile"}, "with statement crosses a while loop"},
        {{"with x 1", "function area(w, h) {", "endwith", "}"},
         "with statement crosses a function statement"},
        {{"with x 1", "beginloop 3", "endwith", "next"}, "with statement crosses a loop"},
        {{"with x 1 {", "if y", "}", "endif"}, "with statement crosses a if statement"},
        {{"endwhen 1"}, "No parameters valid for ENDWHEN"},
        // An action without its label would register an empty handler.
        {{"when w key gosub"}, "gosub without label"},
        {{"when w mousedown goto"}, "goto without label"},
        {{"when w gosub"}, "gosub without label"},
        {{"with x 1", "endwith 1"}, "No parameters valid for ENDWITH"},
    };
    for (const EventFatal &row : rows) {
        // A new run for each row, so depths and ids left by an earlier row, such as an unclosed
        // WITH, cannot change which message the next row gets.
        NewRun(false);
        zrfatalerror error = FatalAfter(row.statements);
        EXPECT_EQ(error.message, row.message) << row.statements.back();
        // Every event fatal is a plain message, with no detail attached.
        EXPECT_FALSE(error.hasDetail) << row.statements.back();
    }
}

// A WITH closed inside an IF: the code up to the IF's end, which reports
// the crossing.
TEST_F(SequenceTest, WithCrossingAnIf) {
    // Here the statements compile without error: the ENDWITH inside the IF still emits its
    // withpop.
    std::vector<std::string> codes = CompileFile({"with x 1", "if y", "endwith"});
    EXPECT_EQ(codes,
              (std::vector<std::string>{"(x withpush) (1 x set)", "y _else1 _ifnot", "(withpop)"}));
    // The crossing surfaces only when ENDIF closes the block the WITH was ended in.
    zrfatalerror error = Fatal([&] { CompileOne("endif", ""); });
    EXPECT_EQ(error.message, "with statement crosses a if statement");
}

// 998 nested WHEN blocks fit and close again.
TEST_F(SequenceTest, WhenNestingUpToTheBound) {
    for (int i = 1; i <= 998; i++) {
        std::string n = std::to_string(i);
        // At depth i both labels carry i, so the nth opening uses _when n and _endwhen n.
        ASSERT_EQ(CompileOne("when btn mousedown", ""),
                  "(_when" + n + " gosub mousedown btn whennew) _endwhen" + n + " _goto _when" + n +
                      " _label");
    }
    // Closing in reverse yields ids 998 down to 1, so each ENDWHEN closes the innermost open WHEN
    // and the depth falls back to zero.
    for (int i = 998; i >= 1; i--)
        ASSERT_EQ(CompileOne("endwhen", ""),
                  "(whenreturn) _endwhen" + std::to_string(i) + " _label");
    EXPECT_EQ(g_State.whenDepth, 0);
}

// The halving search needs byte order; every slot's command is the one
// named "layer"/"sound" plus the word.
using EventTables = CompilerTest;

// Each sub-keyword table keeps an empty string at slot 0 and real words from slot 1. The words
// must be strictly ascending by strcmp for the halving search, which also rules out duplicates.
// Each word must be found at its own slot, and its command must be the one named by the prefix
// plus the word, for example "layer" + "hide" giving layerhide.
TEST_F(EventTables, SubKeywordsSortedWithTheirCommands) {
    struct Table {
        const char *prefix;
        const char *const *words;
        const zrsubcommand *subs;
        int32_t n;
    } tables[] = {
        {"layer", LayerSubcommandTable, LayerSubcommands, ZR_LAYER_SUBCOMMANDS},
        {"sound", SoundSubcommandTable, SoundSubcommands, ZR_SOUND_SUBCOMMANDS},
    };
    for (const Table &t : tables) {
        EXPECT_STREQ(t.words[0], "");
        // Slot 0 is skipped, and order is compared only between neighbours from slot 2 on, so the
        // empty string never takes part in the ordering check.
        for (int32_t i = 1; i < t.n; i++) {
            if (i > 1) {
                EXPECT_LT(std::strcmp(t.words[i - 1], t.words[i]), 0) << t.words[i];
            }
            std::string name = std::string(t.prefix) + t.words[i];
            EXPECT_EQ(LookupCommand(name.c_str()), t.subs[i].command) << name;
            EXPECT_EQ(FindNameSorted(t.words[i], t.words, t.n), i) << name;
        }
    }
    // The counts that are not "up to the next sub-keyword".
    const struct {
        // A non-negative argumentCount is a fixed count; a negative one takes words up to the next
        // sub-keyword. That is why "layer bg text hello hide free 1 2" gives text one word, hide
        // and free none, and sends "1 2" to a position.
        const char *word;
        int32_t count;
    } fixed[] = {{"free", 0}, {"hide", 0}, {"offsetreset", 0},
                 {"stop", 0}, {"wait", 0}, {"text", 1}};
    int32_t fixedCount = 0;
    // Counts the fixed-count layer sub-keywords. Exactly six are expected, so a new fixed-count
    // word must also be added to the list above.
    for (int32_t i = 1; i < ZR_LAYER_SUBCOMMANDS; i++)
        fixedCount += LayerSubcommands[i].argumentCount >= 0;
    EXPECT_EQ(fixedCount, 6);
    for (const auto &f : fixed) {
        int32_t slot = FindNameSorted(f.word, LayerSubcommandTable, ZR_LAYER_SUBCOMMANDS);
        EXPECT_EQ(LayerSubcommands[slot].argumentCount, f.count) << f.word;
    }
}

TEST_F(EventTables, WaitFlags) {
    // These three flags are the ones WAIT, WAITKEY and WAITMOUSE zero before idling on them, as
    // the golden rows show. var_mouseup, which MOUSEFLUSH polls without zeroing first, is expected
    // not to be one.
    EXPECT_TRUE(IsWaitFlagCommand(LookupCommand("var_keypressed")));
    EXPECT_TRUE(IsWaitFlagCommand(LookupCommand("var_mousekey")));
    EXPECT_TRUE(IsWaitFlagCommand(LookupCommand("var_mousepressed")));
    EXPECT_FALSE(IsWaitFlagCommand(LookupCommand("var_mouseup")));
}

} // namespace
