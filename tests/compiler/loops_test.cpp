// The loop statements: golden statement sequences with their exact code,
// the FOR header patterns alone, the loop operands' numbers, and the fatal
// cases through the fatal capture.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/lexer.h"
#include "compiler/loops.h"
#include "compiler/regex.h"
#include "compiler/statement.h"
#include "compiler/testing.h"
#include "tests/compiler/sequence_fixture.h"

namespace {

// Four loops opened and closed one after the other, so the next loop of the
// file has the id 5.
std::vector<SequenceStep> FourLoops() {
    // Argumentless loops: each writes only its label when opened and its goto when closed, and
    // takes the next id of the file.
    std::vector<SequenceStep> steps;
    for (int i = 1; i <= 4; i++) {
        steps.push_back({"beginloop", "_beginloop" + std::to_string(i) + " _label"});
        steps.push_back({"next", "_beginloop" + std::to_string(i) + " _goto"});
    }
    return steps;
}

std::vector<SequenceStep> AfterFourLoops(const std::vector<SequenceStep> &rest) {
    // The four loops come first in the same file, so the row's own loop is the fifth and every
    // name it makes ends in 5.
    std::vector<SequenceStep> steps = FourLoops();
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

// Rows ending in true run in bare-variable mode, as the name NameInCollectionBare and the addcat
// written for "+" in ThreePartsStepInBrackets show.
class Loops : public SequenceTest {};

// The opening statement declares the index with its start value, sets the loop label, and when
// there is an end, tests and jumps to the end label. The close increments, jumps back, sets the
// end label and frees the private names it made. Operands come in reverse, as the three-part "i <
// 3" written "(3 (i atref) lessthan)" shows, so "((i atref) 10 lessthan) _endloop5 _if" leaves
// once i is past 10. A repeat count makes _li5, which @LOOP names, and _lci5, which the test
// reads; both go up by one.
TEST_F(Loops, FifthLoopOfTheFile) {
    // A list walks its lines, taking the count from strlinecount and each line from strline. An
    // array walks its first dimension through ele_dim1 and arraysingleindex. These private names
    // are declared before the label, so they are worked out once, and freed after the end label.
    // With a named end, as in "beginloop i 1 n", the step's sign comes from subtractsgnnozero at
    // run time, and each pass compares subtractsgn of index and end with it.
    const SequenceRow rows[] = {
        {"CountedToNumber",
         {AfterFourLoops({{"beginloop i 1 10",
                           "(1 i local) _beginloop5 _label ((i atref) 10 lessthan) _endloop5 _if"},
                          {"next", "(1 i inc) _beginloop5 _goto _endloop5 _label"}})}},
        {"RepeatCount",
         {AfterFourLoops({{"beginloop 10",
                           "(1 _li5 local) (1 _lci5 local) _beginloop5 _label ((_lci5 atref) 10 "
                           "lessthan) _endloop5 _if"},
                          {"next", "(1 _li5 inc) (_lci5 inc) _beginloop5 _goto _endloop5 _label "
                                   "(_lci5 _li5 free)"}})}},
        {"LinesOfAList",
         {AfterFourLoops(
             {{"beginloop x in list",
               "(1 _li5 local) (list _loopin5 local) (((_loopin5 atref) strlinecount) _loopto5 "
               "local) _beginloop5 _label ((_li5 atref) (_loopto5 atref) lessthan) _endloop5 _if "
               "(((_li5 atref) (_loopin5 atref) strline) x local)"},
              {"next", "(1 _li5 inc) _beginloop5 _goto _endloop5 _label (_loopin5 _li5 _loopto5 "
                       "free)"}})}},
        {"NameInCollection",
         {AfterFourLoops(
             {{"for (x in arr)",
               "(1 _li5 local) ((arr atref) _loopin5 local) ((_loopin5 ele_dim1) _loopto5 local) "
               "_beginloop5 _label ((_li5 atref) (_loopto5 atref) lessthan) _endloop5 _if "
               "(((_li5 atref) _loopin5 arraysingleindex) x local)"},
              {"next", "(1 _li5 inc) _beginloop5 _goto _endloop5 _label (_loopin5 _li5 _loopto5 "
                       "free)"}})}},
        {"NameInCollectionBare",
         {AfterFourLoops(
             {{"for (x in arr)",
               "(1 _li5 local) ((arr atref) _loopin5 local) ((_loopin5 ele_dim1) _loopto5 local) "
               "_beginloop5 _label ((_li5 atref) (_loopto5 atref) lessthan) _endloop5 _if "
               "(((_li5 atref) _loopin5 arraysingleindex) x local)"},
              {"next", "(1 _li5 inc) _beginloop5 _goto _endloop5 _label (_loopin5 _li5 _loopto5 "
                       "free)"}})},
         true},
        // "each" before the bracket is passed over (any other text there is
        // refused).
        {"ForEach",
         {AfterFourLoops(
             {{"for each (x in arr)",
               "(1 _li5 local) ((arr atref) _loopin5 local) ((_loopin5 ele_dim1) _loopto5 local) "
               "_beginloop5 _label ((_li5 atref) (_loopto5 atref) lessthan) _endloop5 _if "
               "(((_li5 atref) _loopin5 arraysingleindex) x local)"},
              {"next", "(1 _li5 inc) _beginloop5 _goto _endloop5 _label (_loopin5 _li5 _loopto5 "
                       "free)"}})}},
        {"EndNotNumeric",
         {AfterFourLoops(
             {{"beginloop i 1 n",
               "(1 i local) (n _loopto5 local) (((_loopto5 atref) (i atref) subtractsgnnozero) "
               "_loopstep5 local) _beginloop5 _label (((i atref) (_loopto5 atref) subtractsgn) "
               "(_loopstep5 atref) equal) _endloop5 _if"},
              {"next", "((_loopstep5 atref) i inc) _beginloop5 _goto _endloop5 _label "
                       "(_loopstep5 _loopto5 free)"}})}},
        {"NoArguments",
         {AfterFourLoops({{"beginloop", "_beginloop5 _label"}, {"next", "_beginloop5 _goto"}})}},
        // A BREAK gives the endless loop its exit label.
        {"NoArgumentsBreak",
         {AfterFourLoops({{"beginloop", "_beginloop5 _label"},
                          {"break", "_endloop5 _goto"},
                          {"next", "_beginloop5 _goto _endloop5 _label"}})}},
    };
    // Every row starts its ids at 1, the rows here through their four leading loops, so each row
    // is compiled from a fresh start, not after the rows before it.
    for (const SequenceRow &row : rows)
        ExpectSequence(row);
}

// Falling numeric ends turn the test into greaterthan and the step into -1, and a numeric step
// keeps its sign: "10 1 step -2" steps by -2. Numbers are compared by value however long they are,
// so "1 99999999999999999999" rises and "2.5 0.5" falls. Where the start is no number, as in "for
// i j 5" or "for i = 1 to 3", the direction is worked out at run time, as for a named end.
TEST_F(Loops, FreshFile) {
    // Three-part headers put the start in braces before the label, test the condition after it
    // with _ifnot, and write the next part in braces at the close. Each comma expression gets its
    // own braces, "true" becomes 1, and an empty condition writes no test and no end label. A
    // compound step is kept, so "i -= 2" is "(2 i dec)". The continue label is set only when
    // CONTINUE was used, and before the increments, so CONTINUE still steps the index.
    const SequenceRow rows[] = {
        {"CountsDown",
         {{{"beginloop i 10 1",
            "(10 i local) _beginloop1 _label ((i atref) 1 greaterthan) _endloop1 _if"},
           {"next", "(-1 i inc) _beginloop1 _goto _endloop1 _label"}}}},
        // The second COUNT replaces the first.
        {"CountTwice",
         {{{"beginloop count 3 count 4",
            "(1 _li1 local) (1 _lci1 local) _beginloop1 _label ((_lci1 atref) 4 lessthan) "
            "_endloop1 _if"},
           {"next",
            "(1 _li1 inc) (_lci1 inc) _beginloop1 _goto _endloop1 _label (_lci1 _li1 free)"}}}},
        {"FromToWithoutVariable",
         {{{"beginloop 1 10",
            "(1 _li1 local) _beginloop1 _label ((_li1 atref) 10 lessthan) _endloop1 _if"},
           {"next", "(1 _li1 inc) _beginloop1 _goto _endloop1 _label (_li1 free)"}}}},
        {"CountNotNumeric",
         {{{"beginloop i count n",
            "(1 i local) (1 _lci1 local) (n _loopcount1 local) _beginloop1 _label ((_lci1 atref) "
            "(_loopcount1 atref) lessthan) _endloop1 _if"},
           {"next", "(1 i inc) (_lci1 inc) _beginloop1 _goto _endloop1 _label (_loopcount1 _lci1 "
                    "free)"}}}},
        {"StepNotNumeric",
         {{{"beginloop i 1 10 step s",
            "(1 i local) (s _loopstep1 local) (((_loopstep1 atref) sgnnozero) _loopsign1 local) "
            "_beginloop1 _label (((i atref) 10 subtractsgn) (_loopsign1 atref) equal) _endloop1 "
            "_if"},
           {"next", "((_loopstep1 atref) i inc) _beginloop1 _goto _endloop1 _label (_loopstep1 "
                    "_loopsign1 free)"}}}},
        {"NegativeStep",
         {{{"beginloop i 10 1 step -2",
            "(10 i local) _beginloop1 _label ((i atref) 1 greaterthan) _endloop1 _if"},
           {"next", "(-2 i inc) _beginloop1 _goto _endloop1 _label"}}}},
        {"InArray",
         {{{"beginloop x inarray arr",
            "(1 _li1 local) (arr _loopin1 local) ((_loopin1 ele_dim1) _loopto1 local) _beginloop1 "
            "_label ((_li1 atref) (_loopto1 atref) lessthan) _endloop1 _if (((_li1 atref) "
            "_loopin1 arraysingleitem) x local)"},
           {"next", "(1 _li1 inc) _beginloop1 _goto _endloop1 _label (_loopin1 _li1 _loopto1 "
                    "free)"}}}},
        // The name and the collection are lower-cased as every other word;
        // keywords match in any case.
        {"HeaderLowerCased",
         {{{"for (X IN Arr)",
            "(1 _li1 local) ((arr atref) _loopin1 local) ((_loopin1 ele_dim1) _loopto1 local) "
            "_beginloop1 _label ((_li1 atref) (_loopto1 atref) lessthan) _endloop1 _if (((_li1 "
            "atref) _loopin1 arraysingleindex) x local)"},
           {"next", "(1 _li1 inc) _beginloop1 _goto _endloop1 _label (_loopin1 _li1 _loopto1 "
                    "free)"}}}},
        // The condition stands apart from the jump that follows it.
        {"ThreeParts",
         {{{"for (i = 0; i < 3; i++) {",
            "{(0 i set)} _beginloop1 _label (3 (i atref) lessthan) _endloop1 _ifnot"},
           {"text i", "((i atref) text)"},
           {"}", "{(i postincrement)} _beginloop1 _goto _endloop1 _label"}}},
         true},
        {"ThreePartsConstantCondition",
         {{{"for (;true;) {", "{} _beginloop1 _label 1 _endloop1 _ifnot"},
           {"}", "{} _beginloop1 _goto _endloop1 _label"}}},
         true},
        // An empty condition tests nothing and leaves no exit label.
        {"ThreePartsEmpty",
         {{{"for (;;) {", "{} _beginloop1 _label"}, {"}", "{} _beginloop1 _goto"}}},
         true},
        // @LOOP passes over a loop that counts with its own variable.
        {"AtLoopOuterIndex",
         {{{"beginloop 5",
            "(1 _li1 local) (1 _lci1 local) _beginloop1 _label ((_lci1 atref) 5 lessthan) "
            "_endloop1 _if"},
           {"beginloop i 1 10",
            "(1 i local) _beginloop2 _label ((i atref) 10 lessthan) _endloop2 _if"},
           {"x = @loop", "((_li1 at) x set)"},
           {"next", "(1 i inc) _beginloop2 _goto _endloop2 _label"},
           {"next",
            "(1 _li1 inc) (_lci1 inc) _beginloop1 _goto _endloop1 _label (_lci1 _li1 free)"}}}},
        // A keyword in last place declares its private name without a value.
        {"KeywordLast",
         {{{"beginloop count",
            "(1 _li1 local) (1 _lci1 local) (_loopcount1 local) _beginloop1 _label ((_lci1 "
            "atref) (_loopcount1 atref) lessthan) _endloop1 _if"},
           {"next", "(1 _li1 inc) (_lci1 inc) _beginloop1 _goto _endloop1 _label (_loopcount1 "
                    "_lci1 _li1 free)"}}}},
        // FOR without a header is BEGINLOOP; a second identifier is a value.
        {"ForKeywordForm",
         {{{"for i j 5",
            "(j i local) ((5 (i atref) subtractsgnnozero) _loopstep1 local) _beginloop1 _label "
            "(((i atref) 5 subtractsgn) (_loopstep1 atref) equal) _endloop1 _if"},
           {"endloop", "((_loopstep1 atref) i inc) _beginloop1 _goto _endloop1 _label (_loopstep1 "
                       "free)"}}}},
        {"LoopBlocks",
         {{{"beginloop {", "_beginloop1 _label"},
           {"}", "_beginloop1 _goto"},
           {"for (x in arr) {",
            "(1 _li2 local) ((arr atref) _loopin2 local) ((_loopin2 ele_dim1) _loopto2 local) "
            "_beginloop2 _label ((_li2 atref) (_loopto2 atref) lessthan) _endloop2 _if (((_li2 "
            "atref) _loopin2 arraysingleindex) x local)"},
           {"}", "(1 _li2 inc) _beginloop2 _goto _endloop2 _label (_loopin2 _li2 _loopto2 free)"},
           {"beginloop i 1 3",
            "(1 i local) _beginloop3 _label ((i atref) 3 lessthan) _endloop3 _if"},
           {"{", ""},
           {"}", "(1 i inc) _beginloop3 _goto _endloop3 _label"}}}},
        {"ConditionalContinueAndBreak",
         {{{"beginloop", "_beginloop1 _label"},
           {"if c continue", "c _continueloop1 _if"},
           {"if c break", "c _endloop1 _if"},
           {"next", "_continueloop1 _label _beginloop1 _goto _endloop1 _label"}}}},
        // CONTINUE comes back before the increments.
        {"ContinueCounted",
         {{{"beginloop i 1 3",
            "(1 i local) _beginloop1 _label ((i atref) 3 lessthan) _endloop1 _if"},
           {"continue", "_continueloop1 _goto"},
           {"next", "_continueloop1 _label (1 i inc) _beginloop1 _goto _endloop1 _label"}}}},
        {"CountBlock",
         {{{"beginloop 3 {", "(1 _li1 local) (1 _lci1 local) _beginloop1 _label ((_lci1 atref) 3 "
                             "lessthan) _endloop1 _if"},
           {"}", "(1 _li1 inc) (_lci1 inc) _beginloop1 _goto _endloop1 _label (_lci1 _li1 "
                 "free)"}}}},
        // WHILE and BEGINLOOP number from one counter.
        {"WhileThenBeginLoop",
         {{{"while x", "_while1 _label x _endwhile1 _ifnot"},
           {"endwhile", "_while1 _goto _endwhile1 _label"},
           {"beginloop", "_beginloop2 _label"},
           {"next", "_beginloop2 _goto"}}}},
        // NEXT ends the innermost loop, a WHILE inside a BEGINLOOP first.
        {"NextInsideWhile",
         {{{"beginloop 2", "(1 _li1 local) (1 _lci1 local) _beginloop1 _label ((_lci1 atref) 2 "
                           "lessthan) _endloop1 _if"},
           {"while x", "_while2 _label x _endwhile2 _ifnot"},
           {"x = @loop", "((_li1 at) x set)"},
           {"next", "_while2 _goto _endwhile2 _label"},
           {"next", "(1 _li1 inc) (_lci1 inc) _beginloop1 _goto _endloop1 _label (_lci1 _li1 "
                    "free)"}}}},
        {"ThreePartsBreak",
         {{{"for (;;) {", "{} _beginloop1 _label"},
           {"break", "_endloop1 _goto"},
           {"}", "{} _beginloop1 _goto _endloop1 _label"}}},
         true},
        {"ThreePartsContinue",
         {{{"for (i = 0; i < n; i+=2) {",
            "{(0 i set)} _beginloop1 _label ((n atref) (i atref) lessthan) _endloop1 _ifnot"},
           {"continue", "_continueloop1 _goto"},
           {"}", "_continueloop1 _label {(2 i inc)} _beginloop1 _goto _endloop1 _label"}}},
         true},
        // The step keeps its compound assignment when written with blanks.
        {"ThreePartsSpacedStep",
         {{{"for (i = 0; i < n; i -= 2) {",
            "{(0 i set)} _beginloop1 _label ((n atref) (i atref) lessthan) _endloop1 _ifnot"},
           {"}", "{(2 i dec)} _beginloop1 _goto _endloop1 _label"}}},
         true},
        // The step runs to the ")" that closes the header: brackets and
        // quoted ")" stay in their part, with the "{" on the line or not,
        // and a comment may follow.
        {"ThreePartsStepInBrackets",
         {{{"for (i = 0; i < n; i = (i + 1) * 2)",
            "{(0 i set)} _beginloop1 _label ((n atref) (i atref) lessthan) _endloop1 _ifnot"},
           {"next", "{((2 (1 (i atref) addcat) multiply) i set)} _beginloop1 _goto _endloop1 "
                    "_label"},
           {"for (s = \")\"; s <> \";\"; s = f(s, \")\")) ; step by f",
            "{(\")\" s set)} _beginloop2 _label (\";\" (s atref) notequal) _endloop2 _ifnot"},
           {"next", "{((\")\" (s atref) f) s set)} _beginloop2 _goto _endloop2 _label"},
           {"for (i = 0; i < n; i = g(i)[1]) { // twice",
            "{(0 i set)} _beginloop3 _label ((n atref) (i atref) lessthan) _endloop3 _ifnot"},
           {"}", "{(((1 ((i atref) g) arrayref) atref) i set)} _beginloop3 _goto _endloop3 "
                 "_label"}}},
         true},
        // The start and the next part run their expressions in order;
        // the commas of a call or a quoted text separate nothing.
        {"ThreePartsCommaLists",
         {{{"for (i = 0, n = 5; i < n; i++, j--) {",
            "{(0 i set)} {(5 n set)} _beginloop1 _label ((n atref) (i atref) lessthan) "
            "_endloop1 _ifnot"},
           {"}", "{(i postincrement)} {(j postdecrement)} _beginloop1 _goto _endloop1 _label"},
           {"for (i = f(a, b); i < n; i = g(i, \",\"), s = \"a,b\")",
            "{(((b atref) (a atref) f) i set)} _beginloop2 _label ((n atref) (i atref) lessthan) "
            "_endloop2 _ifnot"},
           {"next", "{((\",\" (i atref) g) i set)} {(\"a,b\" s set)} _beginloop2 _goto _endloop2 "
                    "_label"}}},
         true},
        // Without a header pattern FOR takes keywords and values: the
        // assignment is the start value.
        {"ForWithoutHeader",
         {{{"for i = 1 to 3",
            "((1 i set) _li1 local) ((3 (_li1 atref) subtractsgnnozero) _loopstep1 local) "
            "_beginloop1 _label (((_li1 atref) 3 subtractsgn) (_loopstep1 atref) equal) _endloop1 "
            "_if"},
           {"next", "((_loopstep1 atref) _li1 inc) _beginloop1 _goto _endloop1 _label (_li1 "
                    "_loopstep1 free)"}}}},
        // Loop ids start again in every file.
        {"TwoFiles",
         {{{"beginloop 2", "(1 _li1 local) (1 _lci1 local) _beginloop1 _label ((_lci1 atref) 2 "
                           "lessthan) _endloop1 _if"},
           {"next", "(1 _li1 inc) (_lci1 inc) _beginloop1 _goto _endloop1 _label (_lci1 _li1 "
                    "free)"}},
          {{"beginloop", "_beginloop1 _label"}, {"next", "_beginloop1 _goto"}}}},
        // Numbers of any length: the direction comes from their values.
        {"LongNumbers",
         {{{"beginloop i 1 99999999999999999999",
            "(1 i local) _beginloop1 _label ((i atref) 99999999999999999999 lessthan) _endloop1 "
            "_if"},
           {"next", "(1 i inc) _beginloop1 _goto _endloop1 _label"},
           {"beginloop i 99999999999999999999 1",
            "(99999999999999999999 i local) _beginloop2 _label ((i atref) 1 greaterthan) "
            "_endloop2 _if"},
           {"next", "(-1 i inc) _beginloop2 _goto _endloop2 _label"},
           {"beginloop i 2.5 0.5",
            "(2.5 i local) _beginloop3 _label ((i atref) 0.5 greaterthan) _endloop3 _if"},
           {"next", "(-1 i inc) _beginloop3 _goto _endloop3 _label"}}}},
        // The bracket may follow the word directly.
        {"HeaderWithoutBlank",
         {{{"for(x in arr){",
            "(1 _li1 local) ((arr atref) _loopin1 local) ((_loopin1 ele_dim1) _loopto1 local) "
            "_beginloop1 _label ((_li1 atref) (_loopto1 atref) lessthan) _endloop1 _if (((_li1 "
            "atref) _loopin1 arraysingleindex) x local)"},
           {"}", "(1 _li1 inc) _beginloop1 _goto _endloop1 _label (_loopin1 _li1 _loopto1 "
                 "free)"}}}},
        // A collection is the expression it is: a name is read as that
        // variable, anything else is written as its value.
        {"CollectionExpressions",
         {{{"for (x in a.b)",
            "(1 _li1 local) ((a.b atref) _loopin1 local) ((_loopin1 ele_dim1) _loopto1 local) "
            "_beginloop1 _label ((_li1 atref) (_loopto1 atref) lessthan) _endloop1 _if (((_li1 "
            "atref) _loopin1 arraysingleindex) x local)"},
           {"next", "(1 _li1 inc) _beginloop1 _goto _endloop1 _label (_loopin1 _li1 _loopto1 "
                    "free)"},
           {"for (x in arr[1])",
            "(1 _li2 local) ((1 arr arrayref) _loopin2 local) ((_loopin2 ele_dim1) _loopto2 local) "
            "_beginloop2 _label ((_li2 atref) (_loopto2 atref) lessthan) _endloop2 _if (((_li2 "
            "atref) _loopin2 arraysingleindex) x local)"},
           {"next", "(1 _li2 inc) _beginloop2 _goto _endloop2 _label (_loopin2 _li2 _loopto2 "
                    "free)"},
           {"for (x in f(A, b)) {",
            "(1 _li3 local) ((b a f) _loopin3 local) ((_loopin3 ele_dim1) _loopto3 local) "
            "_beginloop3 _label ((_li3 atref) (_loopto3 atref) lessthan) _endloop3 _if (((_li3 "
            "atref) _loopin3 arraysingleindex) x local)"},
           {"}", "(1 _li3 inc) _beginloop3 _goto _endloop3 _label (_loopin3 _li3 _loopto3 "
                 "free)"},
           {"for (x in a{1})",
            "(1 _li4 local) ((1 a arrayaref) _loopin4 local) ((_loopin4 ele_dim1) _loopto4 local) "
            "_beginloop4 _label ((_li4 atref) (_loopto4 atref) lessthan) _endloop4 _if (((_li4 "
            "atref) _loopin4 arraysingleindex) x local)"},
           {"next", "(1 _li4 inc) _beginloop4 _goto _endloop4 _label (_loopin4 _li4 _loopto4 "
                    "free)"},
           {"for (x in 'a')",
            "(1 _li5 local) ('a' _loopin5 local) ((_loopin5 ele_dim1) _loopto5 local) "
            "_beginloop5 _label ((_li5 atref) (_loopto5 atref) lessthan) _endloop5 _if (((_li5 "
            "atref) _loopin5 arraysingleindex) x local)"},
           {"next", "(1 _li5 inc) _beginloop5 _goto _endloop5 _label (_loopin5 _li5 _loopto5 "
                    "free)"}}}},
        // The rest of the script uses the lower-cased names too.
        {"HeaderNamesMatchTheScript",
         {{{"MyList = 5", "(5 mylist set)"},
           {"for (Item in MyList) {",
            "(1 _li1 local) ((mylist atref) _loopin1 local) ((_loopin1 ele_dim1) _loopto1 local) "
            "_beginloop1 _label ((_li1 atref) (_loopto1 atref) lessthan) _endloop1 _if (((_li1 "
            "atref) _loopin1 arraysingleindex) item local)"},
           {"text Item", "(item text)"},
           {"}", "(1 _li1 inc) _beginloop1 _goto _endloop1 _label (_loopin1 _li1 _loopto1 "
                 "free)"}}}},
        // Without an end value (no TO, COUNT or collection) the index
        // counts without an exit test, as a loop without arguments does.
        {"NoEndValue",
         {{{"beginloop i", "(1 i local) _beginloop1 _label"},
           {"next", "(1 i inc) _beginloop1 _goto"},
           {"beginloop from 5", "(5 _li2 local) _beginloop2 _label"},
           {"break", "_endloop2 _goto"},
           {"next", "(1 _li2 inc) _beginloop2 _goto _endloop2 _label (_li2 free)"},
           {"beginloop i step n",
            "(1 i local) (n _loopstep3 local) (((_loopstep3 atref) sgnnozero) _loopsign3 local) "
            "_beginloop3 _label"},
           {"next", "((_loopstep3 atref) i inc) _beginloop3 _goto (_loopstep3 _loopsign3 free)"},
           {"for i step -2 {", "(1 i local) _beginloop4 _label"},
           {"}", "(-2 i inc) _beginloop4 _goto"}}}},
    };
    // A lone "{" after BEGINLOOP writes nothing, and its "}" closes the loop. A loop without an
    // end value writes no exit test, and its end label appears only after a BREAK. WHILE and
    // BEGINLOOP draw ids from one counter, and NEXT closes whichever is innermost.
    for (const SequenceRow &row : rows)
        ExpectSequence(row);
}

// ---------------------------------------------------------------- fatal cases

struct LoopFatalRow {
    const char *name;
    std::vector<std::string> statements; // the last one fails
    // The fatal message alone; any detail is compared apart.
    const char *message;
    const char *detail; // null: none
    // The run's mode, passed to NewRun.
    bool bare;
};

// A fourth value, or a second COUNT, FROM, TO or STEP, is refused by name, with FROM and TO told
// apart even when TO comes first. @LOOP fails when no enclosing loop counts with a private index:
// a loop with its own variable, a three-part FOR, or a WHILE over such a loop leaves it nothing to
// name. Two operands after CONTINUE or BREAK are too many.
TEST_F(Loops, FatalTable) {
    // Header errors carry the part at fault as detail. That is the name ("var x", "1") or the
    // collection as the pattern captured it, cut at the first ")" when no brace follows, so "f(a)"
    // reports "f(a". For three parts it is the whole header from "(", or the one list with an
    // empty item. A comma in the condition has its own message.
    const LoopFatalRow rows[] = {
        {"FourthValue",
         {"beginloop i 1 10 2 5"},
         "too many parameters for beginloop",
         nullptr,
         false},
        {"TwoCounts", {"beginloop count 3 5"}, "two counts on beginloop", nullptr, false},
        {"TwoFromsAfterTo",
         {"beginloop i to 10 from 1 5"},
         "two froms on beginloop",
         nullptr,
         false},
        {"TwoFroms", {"beginloop i from 1 2 3"}, "two froms on beginloop", nullptr, false},
        {"TwoTos", {"beginloop i to 5 1 8"}, "two tos on beginloop", nullptr, false},
        {"TwoSteps", {"beginloop i step 2 1 10 3"}, "two steps on beginloop", nullptr, false},
        {"AtLoopNoLoop", {"x = @loop"}, "Use of @LOOP with no loop", nullptr, false},
        {"AtLoopOwnVariable",
         {"beginloop i 1 10", "x = @loop"},
         "Use of @LOOP with no loop",
         nullptr,
         false},
        {"AtLoopThreeParts",
         {"for (;;) {", "x = @loop"},
         "Use of @LOOP with no loop",
         nullptr,
         true},
        {"AtLoopWhile",
         {"beginloop i 1 10", "while y", "x = @loop"},
         "Use of @LOOP with no loop",
         nullptr,
         false},
        {"ContinueArguments",
         {"beginloop", "continue a b"},
         "too many parameters for continue",
         nullptr,
         false},
        {"BreakArguments",
         {"beginloop", "break a b"},
         "too many parameters for break",
         nullptr,
         false},
        {"EndwhileInLoop", {"beginloop", "endwhile"}, "endwhile without while", nullptr, false},
        // The "}" of the loop block finds the WHILE on top.
        {"LoopBlockOverWhile",
         {"beginloop {", "while x", "}"},
         "endloop without beginloop",
         nullptr,
         false},
        {"NextNoLoop", {"next"}, "endloop without beginloop", nullptr, false},
        // An end keyword in last place has no value to test against.
        {"ToWithoutValue", {"beginloop i to"}, "beginloop to without value", nullptr, false},
        {"ToWithoutValueAfterStep",
         {"for i step 2 to"},
         "beginloop to without value",
         nullptr,
         true},
        {"EndloopNoLoop", {"endloop"}, "endloop without beginloop", nullptr, false},
        // NEXT closed the loop; its block's "}" finds none.
        {"BlockAfterNext",
         {"beginloop {", "next", "}"},
         "endloop without beginloop",
         nullptr,
         false},
        // Without a brace the pattern ends at the first ")": the capture
        // would not be the whole collection.
        {"CallInHeaderNoBrace", {"for (x in f(a))"}, "invalid for header", "f(a", true},
        {"CutCollection", {"for (x in f(a)+1)"}, "invalid for header", "f(a", false},
        {"TwoWordCollection", {"for (x in a b) {"}, "invalid for header", "a b", false},
        {"DeclarationInHeader", {"for (var x in obj) {"}, "invalid for header", "var x", true},
        {"CommentInHeader", {"for (x in a;b)"}, "invalid for header", "a;b", true},
        {"SlashesInHeader", {"for (x in a//b)"}, "invalid for header", "a//b", true},
        {"HighByteInHeader", {"for (x in a\xe9)"}, "invalid for header", "a\xe9", true},
        {"NumberAsName", {"for (1 in arr)"}, "invalid for header", "1", false},
        // A three-part header that is not one bracket of three parts and at
        // most a "{" after it.
        {"PartsNotClosed",
         {"for (i = 0; i < n; i = (i + 1)"},
         "invalid for header",
         "(i = 0; i < n; i = (i + 1)",
         true},
        {"PartsWrongCloser",
         {"for (i = a[1); i < 3; i++) {"},
         "invalid for header",
         "(i = a[1); i < 3; i++) {",
         true},
        {"PartsTextAfterHeader",
         {"for (i = 0; i < 3; i++) x = 1"},
         "invalid for header",
         "(i = 0; i < 3; i++) x = 1",
         true},
        {"PartsTwoBraces",
         {"for (i = 0; i < 3; i++) { {"},
         "invalid for header",
         "(i = 0; i < 3; i++) { {",
         true},
        {"PartsTwo", {"for (s = \"a;b\"; s) {"}, "invalid for header", "(s = \"a;b\"; s) {", true},
        {"PartsFour", {"for (a; b; c; d)"}, "invalid for header", "(a; b; c; d)", true},
        {"PartsCommaInCondition",
         {"for (i = 0; i < n, j > 0; i++) {"},
         "comma in for condition",
         "i < n, j > 0",
         true},
        {"PartsEmptyInStart", {"for (i = 0,; i < n; i++)"}, "invalid for header", "i = 0,", true},
        {"PartsEmptyInNext", {"for (; ; i++,)"}, "invalid for header", "i++,", true},
        {"PartsOnlyComma", {"for (,; ;)"}, "invalid for header", ",", true},
    };
    // Each row starts a new run in its own mode and compares the error its statements end in. A
    // row without detail expects hasDetail false and an empty detail.
    for (const LoopFatalRow &row : rows) {
        NewRun(row.bare);
        zrfatalerror error = FatalAfter(row.statements);
        EXPECT_EQ(error.message, row.message) << row.name;
        EXPECT_EQ(error.hasDetail, row.detail != nullptr) << row.name;
        EXPECT_EQ(error.detail, row.detail ? row.detail : "") << row.name;
    }
}

// A loop block left open at a file's end: its "}" in the next file finds
// the loop stack emptied and must not read below it.
TEST_F(Loops, BlockOutlivesTheFile) {
    CompileOne("beginloop {", "");
    NewFile();
    zrfatalerror error = Fatal([&] { CompileOne("}", ""); });
    // After the error the depth is still 0, so the close stopped before popping below the empty
    // stack.
    EXPECT_EQ(error.message, "endloop without beginloop");
    EXPECT_EQ(g_State.loopDepth, 0);
}

TEST_F(Loops, WithDepthCrossed) {
    CompileOne("beginloop 3", "");
    // As a WITH opened inside the loop and left open would leave it.
    g_State.withDepth = 1;
    // With the WITH depth changed since the loop opened, the close fails with its own message and
    // no detail.
    zrfatalerror error = Fatal([&] { CompileOne("next", ""); });
    EXPECT_EQ(error.message, "with statement crosses a loop");
    EXPECT_FALSE(error.hasDetail);
}

// 998 loops may be open; the 999th is refused.
TEST_F(Loops, NestingBound) {
    // Each argumentless BEGINLOOP pushes one record, so 998 of them bring the depth to 998.
    for (int i = 0; i < 998; i++)
        CompileOne("beginloop", "");
    EXPECT_EQ(g_State.loopDepth, 998);
    zrfatalerror error = Fatal([&] { CompileOne("beginloop", ""); });
    EXPECT_EQ(error.message, "beginloops nested too deep");
}

// A WHILE record on top: the loop end refuses it before touching operands
// the WHILE never set.
TEST_F(Loops, EndLoopOnWhileRecord) {
    // A WHILE record with id 1 and default operands is written straight into slot 1.
    // CompileEndLoop then runs on it directly, with a 256-byte output from the fixture.
    g_State.loopDepth = 1;
    g_State.loopStack[1] = zrlooprecord();
    g_State.loopStack[1].isWhile = 1;
    g_State.loopStack[1].id = 1;
    UseOutput(256);
    zrfatalerror error = Fatal([&] { CompileEndLoop(&cursor_); });
    EXPECT_EQ(error.message, "endloop without beginloop");
}

// ---------------------------------------------------------------- header patterns

struct HeaderRow {
    const char *text;
    // Captures of patterns 1..4, by Python's re.search with IGNORECASE on
    // the same patterns; an empty list is no match.
    std::vector<std::string> captures[ZR_FOR_PATTERNS];
};

// Pattern 1 is "(name in collection)", 2 the same with a "{" after it, 3 three parts split at ";",
// and 4 three parts with a "{". The search is not anchored: "each (x in arr)" matches 1, and "f(1)
// (x in a)" takes "1) (x" as the name. Pattern 1 stops the collection at the first ")", while 2
// runs it to the ")" before the brace. Blanks and line ends around "in" are dropped and case is
// kept, but "inarr" has no separator.
TEST(LoopHeaders, PatternCaptures) {
    const HeaderRow rows[] = {
        {"(x in arr)", {{"x", "arr"}, {}, {}, {}}},
        {"(x in arr) {", {{"x", "arr"}, {"x", "arr", "{"}, {}, {}}},
        {"(i = 0; i < 3; i++) {",
         {{}, {}, {"i = 0", "i < 3", "i++"}, {"i = 0", "i < 3", "i++", "{"}}},
        {"(;;)", {{}, {}, {"", "", ""}, {}}},
        {"each (x in arr)", {{"x", "arr"}, {}, {}, {}}},
        {"(X IN Arr)", {{"X", "Arr"}, {}, {}, {}}},
        {"(x in\n arr)", {{"x", "arr"}, {}, {}, {}}},
        {"i 1 10", {{}, {}, {}, {}}},
        {"(x in f(a)) {", {{"x", "f(a"}, {"x", "f(a)", "{"}, {}, {}}},
        {"(a; b; c)  {", {{}, {}, {"a", "b", "c"}, {"a", "b", "c", "{"}}},
        {"(x in a;b)", {{"x", "a;b"}, {}, {}, {}}},
        {"(x\nin arr)", {{"x", "arr"}, {}, {}, {}}},
        {"(x in arr)\n{", {{"x", "arr"}, {"x", "arr", "{"}, {}, {}}},
        {"( x  in  arr )", {{"x", "arr"}, {}, {}, {}}},
        {"(x in arr", {{}, {}, {}, {}}},
        {"(a;b)", {{}, {}, {}, {}}},
        {"(x inarr)", {{}, {}, {}, {}}},
        {"(x\tIN\tarr)", {{"x", "arr"}, {}, {}, {}}},
        {"(a;b;c", {{}, {}, {}, {}}},
        {"(a;b;c) x {", {{}, {}, {"a", "b", "c"}, {}}},
        {"(x in a) ) {", {{"x", "a"}, {"x", "a)", "{"}, {}, {}}},
        {"f(1) (x in a)", {{"1) (x", "a"}, {}, {}, {}}},
    };
    for (const HeaderRow &row : rows) {
        for (int p = 0; p < ZR_FOR_PATTERNS; p++) {
            std::vector<zrtoken> args;
            // Each pattern is tried alone on the whole text; n is the number of captures, 0 when
            // it fails.
            int32_t n = RegexArgs(row.text, args, ForHeaderPatterns[p]);
            ASSERT_EQ(n, (int32_t)row.captures[p].size()) << row.text << " pattern " << p + 1;
            ASSERT_EQ(args.size(), row.captures[p].size());
            for (int32_t i = 0; i < n; i++) {
                EXPECT_EQ(args[i].text, row.captures[p][i]) << row.text << " pattern " << p + 1;
                // Every capture, empty ones included, comes back as text of kind TOKEN_STRING;
                // "(;;)" gives three empty captures.
                EXPECT_TRUE(args[i].hasText);
                EXPECT_EQ(args[i].kind, (uint32_t)TOKEN_STRING);
            }
        }
    }
}

// Random texts of 1 to maxPieces pieces, three in four after a "(", run
// through each pattern's steps and through PCRE2 itself: the same answer
// and the same captures. Returns how many texts each pattern matched.
std::vector<int> StepsAgainstTheRegularExpressions(const std::vector<std::string> &pieces,
                                                   unsigned seed, int texts, int maxPieces) {
    // The fixed seed gives the same texts on every run.
    std::mt19937 random(seed);
    std::vector<int> matched(ZR_FOR_PATTERNS, 0);
    for (int p = 0; p < ZR_FOR_PATTERNS; p++) {
        // The pattern text is compiled as a regular expression to compare against; if that fails,
        // the counts so far are returned.
        zrregex *re = RegexCompile(ForHeaderPatterns[p].pattern);
        EXPECT_NE(re, nullptr);
        if (!re)
            return matched;
        for (int i = 0; i < texts; i++) {
            // Three draws in four are nonzero, so three texts in four start with "(", and the rest
            // test the search for one further in.
            std::string text = random() % 4 ? "(" : "";
            int length = 1 + (int)(random() % (unsigned)maxPieces);
            for (int j = 0; j < length; j++)
                text += pieces[random() % pieces.size()];
            // There is room for 8 pairs: the whole match and up to 7 groups. A positive rc counts
            // the whole match as well, so the captures from the steps must number rc - 1, or 0
            // when nothing matched.
            int64_t pairs[2 * 8];
            int rc = RegexMatch(re, text.c_str(), (int64_t)text.size(), 0, pairs, 8);
            std::vector<zrtoken> args;
            int32_t n = RegexArgs(text.c_str(), args, ForHeaderPatterns[p]);
            SCOPED_TRACE("pattern " + std::to_string(p + 1) + ": " + text);
            EXPECT_EQ(n, rc > 0 ? rc - 1 : 0);
            // The first disagreement ends the run, so a single fault does not repeat for thousands
            // of texts.
            if (n != (rc > 0 ? rc - 1 : 0))
                return matched;
            for (int32_t g = 1; g <= n; g++) {
                // Every group of a matching pattern must have taken part.
                EXPECT_GE(pairs[2 * g], 0);
                EXPECT_EQ(
                    args[(size_t)g - 1].text,
                    text.substr((size_t)pairs[2 * g], (size_t)(pairs[2 * g + 1] - pairs[2 * g])));
            }
            matched[(size_t)p] += n > 0;
        }
    }
    return matched;
}

// The steps find what the regular expressions find, over random texts made
// of the bytes the patterns care about (short enough that PCRE2's own search
// ends).
TEST(LoopHeaders, StepsAgreeWithTheRegularExpressions) {
    // 20000 texts of up to 10 pieces, from seed 1217. The pieces include tabs, vertical tabs,
    // carriage returns, case variants of "in" and the separators the patterns look for.
    std::vector<int> matched = StepsAgainstTheRegularExpressions(
        {"(", ")", ";", "{", " ", "  ", "\t", "\n", "\r", "\v", " in ", "in", " IN\t", "\nIn ", "x",
         "ab", "}", ";;", ") {"},
        1217, 20000, 10);
    // Both answers occur often for every pattern.
    for (int p = 0; p < ZR_FOR_PATTERNS; p++) {
        // 500 and 19500 are 2.5 and 97.5 percent of the 20000 texts.
        EXPECT_GT(matched[(size_t)p], 500) << p + 1;
        EXPECT_LT(matched[(size_t)p], 19500) << p + 1;
    }
}

// The same over texts of a few hundred bytes, so that the search and the
// captures run across the blocks the matcher keeps its table in.
TEST(LoopHeaders, StepsAgreeOverLongTexts) {
    // Pieces of 70 blanks, letters or line ends, up to 12 to a text, give texts of several hundred
    // bytes.
    const std::string run(70, ' '), word(70, 'x'), lines(70, '\n');
    std::vector<int> matched = StepsAgainstTheRegularExpressions(
        {"(", ")", ";", ";", ") {", " in ", "\tIN ", " in x", "x", run, word, lines}, 3003, 3000,
        12);
    // 3000 texts from seed 3003; each pattern must match more than 100 and fewer than 2850 of
    // them.
    for (int p = 0; p < ZR_FOR_PATTERNS; p++) {
        EXPECT_GT(matched[(size_t)p], 100) << p + 1;
        EXPECT_LT(matched[(size_t)p], 2850) << p + 1;
    }
}

// What made the backtracking search run for minutes, with the answer it
// would have given: the blanks, lazy groups and separators of the
// patterns over a long line.
TEST(LoopHeaders, LongHostileHeaders) {
    // Each row gives the expected capture count for each pattern over runs of 200000 blanks.
    // Quotes mean nothing to pattern 3, so in the first row it splits at the quoted ";;" and finds
    // three parts. The last row matches patterns 1 and 2.
    const std::string blanks(200000, ' ');
    struct Row {
        std::string text;
        int32_t captures[ZR_FOR_PATTERNS];
    } rows[] = {
        {"(" + blanks + "\";;)x{\"", {0, 0, 3, 0}},
        {"(" + blanks + "x" + blanks + "in" + blanks, {0, 0, 0, 0}},
        {std::string(100000, '(') + " in " + std::string(100000, ';'), {0, 0, 0, 0}},
        {"(" + blanks + "x in y" + blanks + ")" + blanks + "{", {2, 3, 0, 0}},
    };
    for (const Row &row : rows) {
        for (int p = 0; p < ZR_FOR_PATTERNS; p++) {
            std::vector<zrtoken> args;
            EXPECT_EQ(RegexArgs(row.text.c_str(), args, ForHeaderPatterns[p]), row.captures[p])
                << p + 1;
        }
    }
    // The blanks around the captures are not part of them: pattern 2 gives "x", "y" and "{".
    std::vector<zrtoken> args;
    ASSERT_EQ(RegexArgs(rows[3].text.c_str(), args, ForHeaderPatterns[1]), 3);
    EXPECT_EQ(args[0].text, "x");
    EXPECT_EQ(args[1].text, "y");
    EXPECT_EQ(args[2].text, "{");
}

// ---------------------------------------------------------------- operands

TEST(LoopOperands, Numbers) {
    // SetLoopOperand reads the number from the token text whatever the token's kind. The double
    // keeps the full value, while intValue drops the fraction of "1.5" to 1 and clamps anything
    // outside int32 to INT32_MAX or INT32_MIN, as "2147483648" shows. A name or an expression is
    // no number and leaves zeros. present stays 0 here; TakeLoopOperand sets it.
    struct Row {
        const char *text;
        bool isNumber, isFloat;
        int32_t intValue;
        double value;
    } rows[] = {
        {"10", true, false, 10, 10.0},
        {"-2", true, false, -2, -2.0},
        {"1.5", true, true, 1, 1.5},
        {".5", true, true, 0, 0.5},
        {"99999999999999999999", true, false, INT32_MAX, 1e20},
        {"-99999999999999999999", true, false, INT32_MIN, -1e20},
        {"2147483648", true, false, INT32_MAX, 2147483648.0},
        {"n", false, false, 0, 0.0},
        {"(1 x add)", false, false, 0, 0.0},
    };
    for (const Row &row : rows) {
        zrloopoperand operand;
        SetLoopOperand(&operand, MakeToken(row.text, TOKEN_NUMBER));
        EXPECT_EQ(operand.present, 0u) << row.text;
        EXPECT_EQ(operand.isNumber, row.isNumber ? 1 : 0) << row.text;
        EXPECT_EQ(operand.isFloat, row.isFloat ? 1 : 0) << row.text;
        EXPECT_EQ(operand.intValue, row.intValue) << row.text;
        EXPECT_DOUBLE_EQ(operand.value, row.value) << row.text;
    }
}

TEST(LoopOperands, TakeMovesTheToken) {
    // TakeLoopOperand moves the token: the operand gets its text and number, and the source is
    // left as the empty token of kind TOKEN_STRING.
    zrloopoperand operand;
    zrtoken token = MakeNumberToken("7");
    TakeLoopOperand(&operand, &token);
    EXPECT_EQ(operand.present, 1u);
    EXPECT_EQ(operand.token.text, "7");
    EXPECT_EQ(operand.intValue, 7);
    EXPECT_FALSE(token.hasText);
    EXPECT_EQ(token.kind, (uint32_t)TOKEN_STRING);
    // The empty token: present, but no number.
    zrtoken empty = MakeEmptyToken();
    TakeLoopOperand(&operand, &empty);
    EXPECT_EQ(operand.present, 1u);
    EXPECT_FALSE(operand.token.hasText);
    EXPECT_EQ(operand.isNumber, 0);
}

} // namespace
