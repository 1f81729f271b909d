// End-to-end: the event and media statements through the real program: a
// script's exact .log and its compiled script, and the console text and exit
// code of their fatal reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// WHEN, WITH, LAYER, SOUND, the waits, INPUT and IMAGEFADE with a loop
// around them, byte for byte, and the compiled script against the listing.
TEST(EventRun, ScriptLog) {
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
        {"(_ftimer1 timerinit) _forever1 _label 15.000000 _ftimer1 _forever1 _idleifless "
         "(_ftimer1 free)",
         "delay 1.5"},
        {"(_ftimer3 timerinit) (0 var_keypressed) _wait3 _label (var_keypressed) _waitquit3 _if "
         "20 _ftimer3 _wait3 _idleifless _waitquit3 _label (_ftimer3 free)",
         "waitkey 2"},
        {"(mouseflushclicks) _wait4 _label (var_mouseup) _wait4 _idleifnot", "mouseflush"},
        {"(x withpush) (0 x set) (a text) (withpop)", "with x 0 text a"},
        {"_while1 _goto _endwhile1 _label", "endwhile"},
        {"(withpop)", "endwith"},
        {"(name _input1 inputbegin) _inputloop1 _label (_input1 inputcheck) _inputloop1 _idleif "
         "(_input1 inputend)",
         "input name"},
        {"(b a _imagefade1 imagefadexybegin) _imagefadeloop1 _label (_imagefade1 imagefadecheck) "
         "_imagefadeloop1 _if (_imagefade1 imagefadefree)",
         "imagefadexy a b"},
        {"(0 var_mousekey) _wait5 _label (var_mousekey) _wait5 _idleifnot", "wait"},
        {"_forever2 _label _forever2 _idlegoto", "forever"},
        {"clicked _label (b text)", "clicked: text b"},
        {"(whenreturn)", "whenreturn"},
    };
    ExpectScriptCompiles(lines);
    // The first WHEN makes the event words root items in table order, before
    // the encoder adds the words of the listing (the source name first).
    ProgramRun dump = RunProgram({ZR_ZRCDUMP, WorkFolder() + "/demo.zrc"});
    ASSERT_EQ(dump.exitCode, 0) << dump.out;
    size_t gosub = dump.out.find(" \"gosub\"\n");
    size_t mousedown = dump.out.find(" \"mousedown\"\n");
    size_t source = dump.out.find(" \"C:\\w\\demo.zrs\"\n");
    size_t clicked = dump.out.find(" \"clicked\"\n");
    ASSERT_NE(clicked, std::string::npos) << dump.out;
    EXPECT_LT(gosub, mousedown);
    EXPECT_LT(mousedown, source);
    EXPECT_LT(source, clicked);
}

std::string Repeat(const std::string &line, int n) {
    std::string text;
    for (int i = 0; i < n; i++)
        text += line + "\r\n";
    return text;
}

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

class EventFatal : public ::testing::TestWithParam<SourceFatalCase> {};

TEST_P(EventFatal, Run) {
    ExpectSourceFatal(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, EventFatal, ::testing::ValuesIn(FatalCases()),
                         [](const ::testing::TestParamInfo<SourceFatalCase> &info) {
                             return std::string(info.param.name);
                         });

// Two files: INPUT and IMAGEFADE count over the run, the wait id and
// FOREVER start again, and a WITH block may close in the next file.
TEST(EventRun, TwoFiles) {
    ResetWorkFolder();
    WriteFile("a.zrs", "input a\r\nwait\r\ndelay 1\r\nwith x 1 {\r\n");
    WriteFile("b.zrs", "input a\r\nwait\r\ndelay 1\r\n}\r\n");
    RunResult r = RunCompiler({"a", "b"});
    ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
    const std::string timer =
        "(_ftimer1 timerinit) _forever1 _label 10 _ftimer1 _forever1 _idleifless (_ftimer1 free)";
    const std::string wait = "(0 var_mousekey) _wait1 _label (var_mousekey) _wait1 _idleifnot";
    std::string log;
    ASSERT_TRUE(ReadFile("b.log", &log));
    EXPECT_EQ(Visible(log),
              Visible(ScriptListing("b", {{"(a _input2 inputbegin) _inputloop2 _label (_input2 "
                                           "inputcheck) _inputloop2 _idleif (_input2 inputend)",
                                           "input a"},
                                          {wait, "wait"},
                                          {timer, "delay 1"},
                                          {"(withpop)", "}"}})));
    EXPECT_EQ(CheckCompiledScript("b.zrc", log), "");
}

} // namespace
