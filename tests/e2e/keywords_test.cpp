// End-to-end: one script that uses every statement keyword, compiled by the
// real program; its listing byte for byte and its compiled script against the
// listing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compiler/commands.h"
#include "compiler/statement.h"
#include "harness.h"

namespace {

// Each entry pairs the compiled code the listing must show (first) with the source line (second).
// Their order matters: listing lines are numbered from 1 in table order, and the generated labels
// (_else1, _loopin3, _wait6, ...) count up through the script. The "goto skip" near the top only
// resolves because "skip:" ends the table.
const std::vector<ScriptLine> &KeywordScript() {
    static const std::vector<ScriptLine> lines = {
        {"", "scriptoptions atvar"},
        {"", "option explicit"},
        {"_endfunction1 _goto area _label (h w 1 declare)", "function area(w, h) {"},
        {"w _return", "return w"},
        {"_return _endfunction1 _label", "}"},
        {"a _else1 _ifnot", "if a"},
        {"{(2 1 area)}", "gosub area 1 2"},
        {"_endif1 _goto _else1 _label b _else2 _ifnot", "else if b"},
        {"skip _goto", "goto skip"},
        {"_endif1 _goto _else2 _label", "else"},
        {"(a text)", "text a"},
        {"_endif1 _label", "end if"},
        {"c _else3 _ifnot", "if c"},
        {"_else3 _label _endif3 _label", "endif"},
        {"(1 i local) _beginloop1 _label ((i atref) 3 lessthan) _endloop1 _if", "beginloop i 1 3"},
        {"i _continueloop1 _if", "if i continue"},
        {"i _endloop1 _if", "if i break"},
        {"_continueloop1 _label (1 i inc) _beginloop1 _goto _endloop1 _label", "next"},
        {"(1 _li2 local) (1 _lci2 local) _beginloop2 _label ((_lci2 atref) 2 lessthan) _endloop2 "
         "_if",
         "beginloop 2"},
        {"(1 _li2 inc) (_lci2 inc) _beginloop2 _goto _endloop2 _label (_lci2 _li2 free)",
         "endloop"},
        {"(1 _li3 local) ((arr atref) _loopin3 local) ((_loopin3 ele_dim1) _loopto3 local) "
         "_beginloop3 _label ((_li3 atref) (_loopto3 atref) lessthan) _endloop3 _if (((_li3 atref) "
         "_loopin3 arraysingleindex) x local)",
         "for (x in arr) {"},
        {"(1 _li3 inc) _beginloop3 _goto _endloop3 _label (_loopin3 _li3 _loopto3 free)", "}"},
        {"_while4 _label w _endwhile4 _ifnot", "while w"},
        {"_while4 _goto", "continue"},
        {"_endwhile4 _goto", "break"},
        {"_while4 _goto _endwhile4 _label", "endwhile"},
        {"_until1 _label u _until1 _ifnot", "until u"},
        {"(_when1 gosub mousedown btn whennew) _endwhen1 _goto _when1 _label",
         "when btn mousedown"},
        {"(whenreturn) _endwhen1 _label", "endwhen"},
        {"((area arraylabel) gosub pgup btn whennew)", "when btn pgup gosub area"},
        {"(x withpush) (1 x set)", "with x 1"},
        {"(withpop)", "endwith"},
        {"(pic bg layerimage) (bg layershow) (bg layershowchanges)", "layer bg pic show"},
        {"{(bg layerwait)}", "layerwait bg"},
        {"(s soundplay)", "sound s play"},
        {"{(s soundwait)}", "soundwait s"},
        {"(_ftimer1 timerinit) _forever1 _label 10 _ftimer1 _forever1 _idleifless (_ftimer1 free)",
         "delay 1"},
        {"_forever2 _label _forever2 _idlegoto", "forever"},
        {"(0 var_mousekey) _wait3 _label (var_mousekey) _wait3 _idleifnot", "wait"},
        {"(0 var_keypressed) _wait4 _label (var_keypressed) _wait4 _idleifnot", "waitkey"},
        {"(0 var_mousepressed) _wait5 _label (var_mousepressed) _wait5 _idleifnot", "waitmouse"},
        {"", "waitmessage"},
        {"(mouseflushclicks) _wait6 _label (var_mouseup) _wait6 _idleifnot", "mouseflush"},
        {"(a _input1 inputbegin) _inputloop1 _label (_input1 inputcheck) _inputloop1 _idleif "
         "(_input1 inputend)",
         "input a"},
        {"(a _input2 inputlinebegin) _inputloop2 _label (_input2 inputcheck) _inputloop2 _idleif "
         "(_input2 inputend)",
         "inputline a"},
        {"(b a _imagefade1 imagefadebegin) _imagefadeloop1 _label (_imagefade1 imagefadecheck) "
         "_imagefadeloop1 _if (_imagefade1 imagefadefree)",
         "imagefade a b"},
        {"(b a _imagefade2 imagefadebegin) _imagefadeloop2 _label (_imagefade2 imagefadecheck) "
         "_imagefadeloop2 _if (_imagefade2 imagefadefree)",
         "imagefadeat a b"},
        {"(b a _imagefade3 imagefadexybegin) _imagefadeloop3 _label (_imagefade3 imagefadecheck) "
         "_imagefadeloop3 _if (_imagefade3 imagefadefree)",
         "imagefadexy a b"},
        {"{(\"hi\" messagebox)}", "msgbox \"hi\""},
        {"(\"x.dll\" dllload)", "dllload32 \"x.dll\""},
        {"{(f \"x.dll\" dllsetup)}", "dllsetup32 \"x.dll\" f"},
        {"skip _label", "skip:"},
    };
    // The table is built once and shared. A test that rewrites sources, as KeywordsBeforeBrackets
    // does, takes a copy so the other test still sees the plain lines.
    return lines;
}

// Cuts at the first blank, colon or bracket, so "skip:" gives "skip", "function area(w, h) {"
// gives "function" and "return(w)" gives "return". A line with none of these, such as "}", is
// returned whole, since substr with npos reads to the end.
std::string FirstWord(const std::string &text) {
    size_t end = text.find_first_of(" :(");
    return text.substr(0, end);
}

TEST(KeywordRun, EveryStatementKeywordCompiles) {
    const std::vector<ScriptLine> &lines = KeywordScript();
    // The script really holds every keyword as a statement word.
    std::set<std::string> words;
    for (const ScriptLine &line : lines)
        words.insert(FirstWord(line.source));
    // A std::set holds each word once, so a count of 1 only proves the keyword appears as some
    // line's first word. A keyword missing from the table fails here, named by its CommandTable
    // text.
    for (int32_t k = ZR_FIRST_KEYWORD; k <= ZR_LAST_KEYWORD; k++)
        EXPECT_EQ(words.count(CommandTable[k]), 1u) << CommandTable[k];

    // The expected listing is a header naming the .zrc, then one ListingLine per source line
    // carrying its number, code and text. It is compared byte for byte after the run.
    std::string source, expected = "; all.zrc" + CRLF;
    for (size_t i = 0; i < lines.size(); i++) {
        source += lines[i].source + "\r\n";
        expected +=
            ListingLine("\"C:\\\\w\\\\all.zrs\"", (int)i + 1, lines[i].code, lines[i].source);
    }
    ResetWorkFolder();
    WriteFile("all.zrs", source);
    RunResult r = RunCompiler({"all"});
    ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
    std::string log;
    ASSERT_TRUE(ReadFile("all.log", &log));
    EXPECT_EQ(Visible(log), Visible(expected));
    // An empty answer means the compiled .zrc agrees with the listing just checked.
    EXPECT_EQ(CheckCompiledScript("all.zrc", log), "");
}

// The same script with each keyword's first argument in brackets straight
// after it (return(w), gosub(area) 1 2, end(if)) compiles to the same
// listing: a keyword before "(" is no call. The function header and the FOR
// header stay as they are; TEXT is a command, and DLLLOAD32 and DLLSETUP32
// are commands under other names: their calls before "(" are expressions.
TEST(KeywordRun, KeywordsBeforeBrackets) {
    std::vector<ScriptLine> lines = KeywordScript();
    int rewritten = 0;
    // A line is left as it is when its first word is excluded by name, or has no blank after it
    // ("}", "else", "next"). It is also skipped when the word ends at ':' or '(' (blank !=
    // word.size()), or when its argument starts with a quote (msgbox "hi"), which would put the
    // quote inside the brackets.
    for (ScriptLine &line : lines) {
        std::string &text = line.source;
        std::string word = FirstWord(text);
        size_t blank = text.find(' ');
        if (word == "function" || word == "for" || word == "text" || word == "dllload32" ||
            word == "dllsetup32" || blank == std::string::npos || blank != word.size() ||
            text[blank + 1] == '"')
            continue;
        // Only the first argument goes into brackets. For "gosub area 1 2", blank is 5 and end is
        // 10, giving "gosub(area) 1 2". A single-argument line such as "end if" has no second
        // blank, so end becomes the line length, giving "end(if)".
        size_t end = text.find(' ', blank + 1);
        if (end == std::string::npos)
            end = text.size();
        text = word + "(" + text.substr(blank + 1, end - blank - 1) + ")" + text.substr(end);
        rewritten++;
    }
    // Pins how many lines the filter above rewrites. Any change to the table or to the filter that
    // shifts this count shows up here.
    EXPECT_EQ(rewritten, 28);
    // The copied lines keep their original codes, so the rewritten sources are checked against the
    // listing the plain script produced.
    ExpectScriptCompiles(lines);
}

} // namespace
