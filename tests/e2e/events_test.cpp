// End-to-end: the event and media statements through the real program: a
// script's exact .log and its compiled script, and the console text and exit
// code of their fatal reports.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// WHEN, WITH, LAYER, SOUND, the waits, INPUT and IMAGEFADE with a loop
// around them, byte for byte, and the compiled script against the listing.
TEST(EventRun, ScriptLog) {
    // Each pair is the exact code and the source line it comes from. Layer, sound, delay, waitkey,
    // mouseflush, wait and forever all draw on one counter (1 to 7 here). The braced WHEN, WHILE,
    // INPUT and IMAGEFADE each keep their own number. "delay 1.5" is expected as 15.000000 and
    // "waitkey 2" as 20, so the wait limits are in tenths.
    const std::vector<ScriptLine> lines = {
        {"((clicked arraylabel) gosub mousedown btn whennew)", "when btn mousedown gosub clicked"},
        {"(_when1 gosub \"ctrl-a\" win whennew) _endwhen1 _goto _when1 _label",
         "when win \"ctrl-a\" {"},
        {"(a text)", "text a"},
        {"(whenreturn) _endwhen1 _label", "}"},
        {"(x var_colorback withpush) (1 x set) (5 var_colorback)", "with x 1 colorback 5"},
        {"_while1 _label x _endwhile1 _ifnot", "while x"},
        {"(20 10 bg layerposition) (pic bg layerimage) (bg layershowchanges) _laywait1 _label "
         "(bg ele_layerbusy) _laywait1 _idleif (bg layershowchanges)",
         "layer bg 10 20 pic wait"},
        {"(music soundplay) _soundwait2 _label (music ele_soundbusy) _soundwait2 _idleif",
         "sound music play wait"},
        {"(_ftimer3 timerinit) _forever3 _label 15.000000 _ftimer3 _forever3 _idleifless "
         "(_ftimer3 free)",
         "delay 1.5"},
        {"(_ftimer4 timerinit) (0 var_keypressed) _wait4 _label (var_keypressed) _waitquit4 _if "
         "20 _ftimer4 _wait4 _idleifless _waitquit4 _label (_ftimer4 free)",
         "waitkey 2"},
        {"(mouseflushclicks) _wait5 _label (var_mouseup) _wait5 _idleifnot", "mouseflush"},
        {"(x withpush) (0 x set) (a text) (withpop)", "with x 0 text a"},
        {"_while1 _goto _endwhile1 _label", "endwhile"},
        {"(withpop)", "endwith"},
        {"(name _input1 inputbegin) _inputloop1 _label (_input1 inputcheck) _inputloop1 _idleif "
         "(_input1 inputend)",
         "input name"},
        {"(b a _imagefade1 imagefadexybegin) _imagefadeloop1 _label (_imagefade1 imagefadecheck) "
         "_imagefadeloop1 _if (_imagefade1 imagefadefree)",
         "imagefadexy a b"},
        {"(0 var_mousekey) _wait6 _label (var_mousekey) _wait6 _idleifnot", "wait"},
        {"_forever7 _label _forever7 _idlegoto", "forever"},
        {"clicked _label (b text)", "clicked: text b"},
        {"(whenreturn)", "whenreturn"},
    };
    // The dump below reads demo.zrc from the work folder, so this compile must come first.
    ExpectScriptCompiles(lines);
    // The first WHEN makes the event words root items in table order, before
    // the encoder adds the words of the listing (the source name first).
    ProgramRun dump = RunProgram({ZR_ZRCDUMP, WorkFolder() + "/demo.zrc"});
    ASSERT_EQ(dump.exitCode, 0) << dump.out;
    // Each item appears in the dump as a line ending in a space, its quoted text and a newline;
    // find gives npos when the item is absent.
    size_t gosub = dump.out.find(" \"gosub\"\n");
    size_t mousedown = dump.out.find(" \"mousedown\"\n");
    // The source name is written with backslashes, which the C++ literal escapes.
    size_t source = dump.out.find(" \"C:\\w\\demo.zrs\"\n");
    size_t clicked = dump.out.find(" \"clicked\"\n");
    // Only clicked must be found. A missing gosub, mousedown or source gives npos, the largest
    // size_t, so one of the EXPECT_LT checks below fails anyway.
    ASSERT_NE(clicked, std::string::npos) << dump.out;
    EXPECT_LT(gosub, mousedown);
    EXPECT_LT(mousedown, source);
    EXPECT_LT(source, clicked);
}

// The timers the compiled script starts, in order: the item named by the
// reference before each call of timerinit.
std::vector<std::string> StartedTimers(const std::string &zrcRelative) {
    // The path is relative to the work folder, as in "demo.zrc".
    ProgramRun dump = RunProgram({ZR_ZRCDUMP, WorkFolder() + "/" + zrcRelative});
    // This is EXPECT rather than ASSERT because gtest's ASSERT macros return from the function,
    // which only works in one returning void.
    EXPECT_EQ(dump.exitCode, 0) << dump.out;
    std::vector<std::string> lines;
    // Item lines look like #3 "timerinit". The space is at 2, so substr(4, 14 - 5) keeps the 9
    // characters between the quotes.
    std::map<std::string, std::string> items; // "#n" -> text
    std::istringstream in(dump.out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
        size_t space = line.find(' ');
        // The size check makes sure there is at least one character after the opening quote.
        if (line[0] == '#' && space != std::string::npos && line.size() > space + 2)
            items[line.substr(0, space)] = line.substr(space + 2, line.size() - space - 3);
    }
    std::vector<std::string> timers;
    // The loop starts at 1 so lines[i - 1] always exists; a call on the first line is never
    // examined.
    for (size_t i = 1; i < lines.size(); i++) {
        // For a call of an unknown item, operator[] yields an empty string, so the call is
        // skipped.
        if (lines[i].compare(0, 5, "call ") != 0 || items[lines[i].substr(5)] != "timerinit")
            continue;
        // The timer must be the reference directly before the call. Anything else records a marker
        // line, so the mismatch shows in the test's EXPECT_EQ.
        if (lines[i - 1].compare(0, 4, "ref ") == 0)
            timers.push_back(items[lines[i - 1].substr(4)]);
        else
            timers.push_back("(no reference before: " + lines[i - 1] + ")");
    }
    return timers;
}

// One row of the timer table, printed by its name in gtest output.
struct TimerCase {
    const char *name;
    std::vector<ScriptLine> lines;
    // Some ids stay out of this list: FOREVER and the layer and sound waits take an id but start
    // no timer.
    std::vector<std::string> timers; // started by the compiled script, in order
};

// Builds the expected code for DELAY with timer id `id`; `tenths` goes in verbatim. Delay(2, "20")
// yields "(_ftimer2 timerinit) _forever2 _label 20 _ftimer2 _forever2 _idleifless (_ftimer2
// free)".
std::string Delay(int id, const std::string &tenths) {
    const std::string n = std::to_string(id);
    return "(_ftimer" + n + " timerinit) _forever" + n + " _label " + tenths + " _ftimer" + n +
           " _forever" + n + " _idleifless (_ftimer" + n + " free)";
}

// Expected code for a timed wait. The flag is cleared, the loop jumps to _waitquit once the flag
// reads true, and otherwise it idles while the timer is below `tenths`. The timer is freed on both
// paths.
std::string TimedWait(int id, const std::string &flag, const std::string &tenths) {
    const std::string n = std::to_string(id);
    return "(_ftimer" + n + " timerinit) (0 " + flag + ") _wait" + n + " _label (" + flag +
           ") _waitquit" + n + " _if " + tenths + " _ftimer" + n + " _wait" + n +
           " _idleifless _waitquit" + n + " _label (_ftimer" + n + " free)";
}

// DELAY, FOREVER and the waits number their labels and timers from one id
// per file, so two of them never share a timer; a file with only one kind
// numbers them 1, 2, 3 ...
std::vector<TimerCase> TimerCases() {
    // The braced WHEN numbers its labels apart from the timers, so the DELAY inside the handler
    // still takes id 2.
    const std::string when = "(_when1 gosub mousedown btn whennew) _endwhen1 _goto _when1 _label";
    // In ForeverTakesAnId, "mouseflush t" multiplies t by 10 in the script, because the value is
    // not a literal.
    return {
        {"DelayInHandlerDuringWait",
         {{TimedWait(1, "var_mousekey", "30"), "wait 3"},
          {when, "when btn mousedown {"},
          {Delay(2, "20"), "delay 2"},
          {"(whenreturn) _endwhen1 _label", "}"}},
         {"_ftimer1", "_ftimer2"}},
        {"DelayThenWait",
         {{Delay(1, "20"), "delay 2"}, {TimedWait(2, "var_mousekey", "30"), "wait 3"}},
         {"_ftimer1", "_ftimer2"}},
        {"HandlerLabelAfterWaitKey",
         {{"((h arraylabel) gosub mousedown btn whennew)", "when btn mousedown gosub h"},
          {TimedWait(1, "var_keypressed", "50"), "waitkey 5"},
          {"h _label " + Delay(2, "15.000000"), "h: delay 1.5"},
          {"(whenreturn)", "whenreturn"}},
         {"_ftimer1", "_ftimer2"}},
        {"ForeverTakesAnId",
         {{TimedWait(1, "var_mousepressed", "10"), "waitmouse 1"},
          {"_forever2 _label _forever2 _idlegoto", "forever"},
          {"(mouseflushclicks) (_ftimer3 timerinit) _wait3 _label (var_mouseup) _waitquit3 _if "
           "(t 10 multiply) _ftimer3 _wait3 _idleifless _waitquit3 _label (_ftimer3 free)",
           "mouseflush t"},
          {Delay(4, "10"), "delay 1"}},
         {"_ftimer1", "_ftimer3", "_ftimer4"}},
        {"OnlyDelays",
         {{Delay(1, "10"), "delay 1"},
          {Delay(2, "20"), "delay 2"},
          {"_forever3 _label _forever3 _idlegoto", "forever"},
          {Delay(4, "30"), "delay 3"}},
         {"_ftimer1", "_ftimer2", "_ftimer4"}},
        {"OnlyWaits",
         {{"(bg layershowchanges) _laywait1 _label (bg ele_layerbusy) _laywait1 _idleif (bg "
           "layershowchanges)",
           "layer bg wait"},
          {TimedWait(2, "var_mousekey", "10"), "wait 1"},
          {"_soundwait3 _label (s ele_soundbusy) _soundwait3 _idleif", "sound s wait"},
          {TimedWait(4, "var_keypressed", "20"), "waitkey 2"}},
         {"_ftimer2", "_ftimer4"}},
    };
}

// gtest calls this to describe a parameter in failure messages and test listings, so only the case
// name is printed.
void PrintTo(const TimerCase &c, std::ostream *os) {
    *os << c.name;
}

class TimerNames : public ::testing::TestWithParam<TimerCase> {};

// Compiles the case's lines, then reads back the timers from the compiled script in the work
// folder.
TEST_P(TimerNames, Run) {
    ExpectScriptCompiles(GetParam().lines);
    EXPECT_EQ(StartedTimers("demo.zrc"), GetParam().timers);
}

// The parameter's name becomes the test name, so names in the table must be unique and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TimerNames, ::testing::ValuesIn(TimerCases()),
                         [](const ::testing::TestParamInfo<TimerCase> &info) {
                             return std::string(info.param.name);
                         });

std::string Repeat(const std::string &line, int n) {
    std::string text;
    for (int i = 0; i < n; i++)
        text += line + "\r\n";
    return text;
}

// Each case gives the source text, the line the report must name and its message. Reports about an
// unclosed block name the last line of the file.
std::vector<SourceFatalCase> FatalCases() {
    return {
        {"WhenObjectOnly", "when btn\r\n", 1, "Too few parameters for WHEN"},
        {"WhenAlone", "when\r\n", 1, "Too few parameters for WHEN"},
        {"WhensTooDeep", Repeat("when btn mousedown", 999), 999, "whens nested too deep"},
        {"EndwhenAlone", "endwhen\r\n", 1, "endwhen without when"},
        {"WithCrossesWhen", "with x 1\r\nwhen btn mousedown\r\nendwith\r\nendwhen\r\n", 4,
         "with statement crosses a when statement"},
        {"WithNameOnly", "with x\r\n", 1, "Too few parameters for WITH"},
        {"WithNoValue", "with x 1 y\r\n", 1, "Variable with no assignment in WITH"},
        {"WithNoVariable", "with text 1\r\n", 1, "No variables listed for WITH"},
        {"EndwithAlone", "endwith\r\n", 1, "ENDWITH with no WITH statement"},
        {"RunEndWith", "with x 1 {\r\ntext a\r\n", 2, "with without endwith"},
        {"RunEndWithBlockForm", "with x 1\r\n", 1, "with without endwith"},
        {"WhenGosubNoLabel", "when w key gosub\r\n", 1, "gosub without label"},
        {"WhenGotoNoLabel", "when w mousedown goto\r\n", 1, "goto without label"},
        {"LayerFourValues", "layer bg 1 2 3 4\r\n", 1, "extra unknown parameter for layer command"},
        {"LayerNameOnly", "layer bg\r\n", 1, "layer requires layername and command"},
        {"LayerValueAfterImage", "layer bg pic hide 5\r\n", 1,
         "extra unknown parameter for layer command"},
        {"SoundNumber", "sound music 3\r\n", 1, "extra unknown parameter for sound command"},
        {"SoundNameOnly", "sound music\r\n", 1, "sound requires soundname and command"},
        {"SoundSeekTwo", "sound s seek 10 20\r\n", 1, "extra unknown parameter for sound command"},
        {"WithNextInWhile", "while w\r\nwith next 1\r\n", 2, "No variables listed for WITH"},
        {"WithNextOutsideLoops", "with next 1\r\n", 1, "endloop without beginloop"},
        {"WithCrossesIf", "with x 1\r\nif y\r\nendwith\r\nendif\r\n", 4,
         "with statement crosses a if statement"},
        {"WithCrossesWhile", "with x 1\r\nwhile y\r\nendwith\r\nendwhile\r\n", 4,
         "with statement crosses a while loop"},
        {"WithCrossesFunction", "with x 1\r\nfunction area(w, h) {\r\nendwith\r\n}\r\n", 4,
         "with statement crosses a function statement"},
        {"WithCrossesLoop", "with x 1\r\nbeginloop 3\r\nendwith\r\nnext\r\n", 4,
         "with statement crosses a loop"},
        {"FileEndWhen", "when btn mousedown\r\n", 1, "when without endwhen"},
        {"FileEndBracedWhen", "when btn mousedown {\r\ntext a\r\n", 2, "when without endwhen"},
    };
}

// The same table-driven pattern as TimerNames, applied to fatal source reports.
class EventFatal : public ::testing::TestWithParam<SourceFatalCase> {};

TEST_P(EventFatal, Run) {
    // The whole comparison of console text and exit code happens in the shared helper.
    ExpectSourceFatal(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, EventFatal, ::testing::ValuesIn(FatalCases()),
                         [](const ::testing::TestParamInfo<SourceFatalCase> &info) {
                             return std::string(info.param.name);
                         });

// Two files: INPUT and IMAGEFADE count over the run, the wait id (which
// DELAY shares) starts again, and a WITH block may close in the next file.
TEST(EventRun, TwoFiles) {
    // The run must start from an empty folder so files from earlier tests cannot join the compile.
    ResetWorkFolder();
    // a.zrs leaves a braced WITH open at its end; b.zrs closes it with "}".
    WriteFile("a.zrs", "input a\r\nwait\r\ndelay 1\r\nwith x 1 {\r\n");
    WriteFile("b.zrs", "input a\r\nwait\r\ndelay 1\r\n}\r\n");
    // Both names in one run, so counters that span the run carry over from a to b.
    RunResult r = RunCompiler({"a", "b"});
    ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
    // DELAY in b gets id 2 because the wait before it took 1. The wait counter restarts for each
    // file, unlike INPUT's.
    const std::string timer =
        "(_ftimer2 timerinit) _forever2 _label 10 _ftimer2 _forever2 _idleifless (_ftimer2 free)";
    const std::string wait = "(0 var_mousekey) _wait1 _label (var_mousekey) _wait1 _idleifnot";
    std::string log;
    ASSERT_TRUE(ReadFile("b.log", &log));
    // Only b.log is checked: INPUT is numbered 2 after a's INPUT 1, and the closing brace compiles
    // to a lone withpop.
    EXPECT_EQ(Visible(log),
              Visible(ScriptListing("b", {{"(a _input2 inputbegin) _inputloop2 _label (_input2 "
                                           "inputcheck) _inputloop2 _idleif (_input2 inputend)",
                                           "input a"},
                                          {wait, "wait"},
                                          {timer, "delay 1"},
                                          {"(withpop)", "}"}})));
    // An empty string means the compiled script matches the listing.
    EXPECT_EQ(CheckCompiledScript("b.zrc", log), "");
}

} // namespace
