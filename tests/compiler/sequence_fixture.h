// Golden tables of statement sequences: each row compiles its statements in
// order, one file after another, each statement with the rest of its file as
// the following source text, and compares the code of every statement. The
// code of a row that forms whole files is also checked as a program: brackets
// pair up, every label it jumps to is defined exactly once (and none twice),
// and the compiled-script writer encodes it with every jump and label carrying
// its target.
#ifndef ZR_TESTS_COMPILER_SEQUENCE_FIXTURE_H
#define ZR_TESTS_COMPILER_SEQUENCE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/lexer.h"
#include "compiler/statement.h"
#include "compiler/testing.h"
#include "compiler/writer.h"
#include "compiler/zrc.h"
#include "runtime/zrruntime.h"
#include "tests/compiler/compiler_fixture.h"
#include "tests/support/scratch.h"

// One statement and the code it must give ("" for none).
struct SequenceStep {
    std::string statement;
    std::string code;
};

struct SequenceRow {
    const char *name;
    // The statements of each file; a new file renews the item store and the
    // per-file state, the run-wide state carries over.
    std::vector<std::vector<SequenceStep>> files;
    // Bare-variable mode ("scriptoptions noatvar") from the first statement.
    bool bare = false;
    // Each file's code is a whole program: run the program checks on it.
    bool whole = true;
};

// Brackets and braces outside quoted strings pair up and never close more
// than is open.
inline bool IsBracketBalanced(const std::string &code) {
    std::vector<char> open;
    char quote = 0;
    for (size_t i = 0; i < code.size(); i++) {
        char c = code[i];
        if (quote) {
            if (c == '\\')
                i++;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '{') {
            open.push_back(c);
        } else if (c == ')' || c == '}') {
            if (open.empty() || open.back() != (c == ')' ? '(' : '{'))
                return false;
            open.pop_back();
        }
    }
    return open.empty() && !quote;
}

// The listing cut into words the way the encoder cuts it: brackets are words
// of their own, a quoted string is one word (quotes kept), blanks separate.
inline std::vector<std::string> ListingWords(const std::string &code) {
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (!word.empty())
            words.push_back(word);
        word.clear();
    };
    for (size_t i = 0; i < code.size(); i++) {
        unsigned char c = (unsigned char)code[i];
        if (c == '"' || c == '\'') {
            flush();
            size_t end = i + 1;
            while (end < code.size() && code[end] != (char)c)
                end += code[end] == '\\' ? 2 : 1;
            word = code.substr(i, end + 1 - i);
            flush();
            i = end;
        } else if (c <= 32) {
            flush();
        } else if (c == '(' || c == ')' || c == '{' || c == '}') {
            flush();
            words.push_back(std::string(1, (char)c));
        } else {
            word += (char)c;
        }
    }
    flush();
    return words;
}

// Empty when every word the code jumps to (the word before _goto, _if,
// _ifnot, an idle jump, or goto/gosub inside a WHEN) is defined exactly once
// with _label and no label is defined twice; else what is wrong. Targets
// computed at run time (a bracketed read, a number) are not checked.
inline std::string CheckJumpLabels(const std::string &code) {
    static const char *const jumps[] = {"_goto",       "_if",     "_ifnot",
                                        "_idlegoto",   "_idleif", "_idleifnot",
                                        "_idleifless", "goto",    "gosub"};
    std::vector<std::string> words = ListingWords(code);
    std::map<std::string, int> defined;
    std::vector<std::string> targets;
    std::string problems;
    auto plain = [](const std::string &w) {
        return !w.empty() && w != "(" && w != ")" && w != "{" && w != "}" && w[0] != '"' &&
               w[0] != '\'' && !IsNumeric(w.c_str());
    };
    for (size_t i = 0; i < words.size(); i++) {
        if (words[i] == "_label") {
            if (i == 0 || !plain(words[i - 1]))
                problems += "_label without a name; ";
            else
                defined[words[i - 1]]++;
            continue;
        }
        for (const char *jump : jumps)
            if (words[i] == jump && i > 0 && plain(words[i - 1]))
                targets.push_back(words[i - 1]);
    }
    for (const auto &label : defined)
        if (label.second > 1)
            problems += label.first + " defined " + std::to_string(label.second) + " times; ";
    for (const std::string &target : targets)
        if (defined.find(target) == defined.end())
            problems += target + " jumped to, never defined; ";
    return problems;
}

// Empty when no generated timer (a "_" name before timerinit) is started
// twice in the code; else the names started more than once.
inline std::string CheckTimersDistinct(const std::string &code) {
    std::vector<std::string> words = ListingWords(code);
    std::map<std::string, int> started;
    for (size_t i = 1; i < words.size(); i++)
        if (words[i] == "timerinit" && words[i - 1][0] == '_')
            started[words[i - 1]]++;
    std::string problems;
    for (const auto &timer : started)
        if (timer.second > 1)
            problems += timer.first + " started " + std::to_string(timer.second) + " times; ";
    return problems;
}

class SequenceTest : public CompilerTest {
  protected:
    void SetUp() override {
        CompilerTest::SetUp();
        NewRun(false);
    }

    // A new run: a fresh store, the whole compile state, the atvar flag.
    void NewRun(bool bare) {
        ZR_ItemsInit(0);
        ResetCompilerRun();
        SetFatalCapture(true);
        SetCurrentSourceName("C:\\t\\unit.zrs");
        ResetCompilerState();
        g_State.atVarFlag = bare ? 0 : 1;
    }

    // The next file of the same run.
    void NewFile() {
        ZR_ItemsInit(0);
        ResetCompilerState();
    }

    static std::string CompileOne(const std::string &statement, const std::string &following) {
        std::string text = statement;
        char *code = CompileStatement(&text[0], following.c_str());
        std::string result = code;
        ZR_MemFree(code);
        return result;
    }

    // Each statement compiled with the statements after it as following
    // source text (CR LF between lines, as the splitter leaves them).
    static std::vector<std::string> CompileFile(const std::vector<std::string> &statements) {
        std::vector<std::string> codes;
        for (size_t i = 0; i < statements.size(); i++) {
            std::string following;
            for (size_t j = i + 1; j < statements.size(); j++)
                following += "\r\n" + statements[j];
            codes.push_back(CompileOne(statements[i], following));
        }
        return codes;
    }

    // Writes code through the compiled-script writer into a scratch file and
    // reads the code words back: empty when it encodes and every label
    // definition and jump carries an item (its label name), else what is
    // wrong.
    std::string CheckEncodes(const std::string &code) {
        if (scratch_.empty())
            scratch_ = FreshTestFolder(ZR_TEST_SCRATCH);
        if (scratch_.empty())
            return "no scratch folder";
        std::string host = scratch_ + "/sequence.zrc";
        // The host path in program form: under C: (whose folder is "/") on
        // POSIX hosts; on Windows it is one already.
        std::string path = host.size() > 1 && host[1] == ':' ? host : "C:" + host;
        for (char &c : path)
            if (c == '/')
                c = '\\';
        std::vector<char> listing(code.begin(), code.end());
        listing.push_back(0);
        try {
            WriteZrc(listing.data(), path.c_str());
        } catch (const zrfatalerror &error) {
            return "encoder: " + error.message;
        }
        std::ifstream in(host, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string image = bytes.str();
        auto u32 = [&](size_t at) {
            const unsigned char *p = (const unsigned char *)image.data() + at;
            return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
        };
        if (image.size() < 20 || image.compare(0, 8, "ZRSCRIPT") != 0)
            return "no image";
        uint32_t n = u32(12);
        if (image.size() < 20 + 4 * (size_t)n)
            return "short image";
        size_t labels = 0, jumps = 0;
        for (const std::string &w : ListingWords(code)) {
            labels += w == "_label";
            jumps += w == "_goto" || w == "_if" || w == "_ifnot" || w == "_idlegoto" ||
                     w == "_idleif" || w == "_idleifnot" || w == "_idleifless";
        }
        size_t labelWords = 0, jumpWords = 0;
        std::string problems;
        for (uint32_t i = 0; i < n; i++) {
            zrcodeword w = u32(20 + 4 * (size_t)i);
            if (ZrcClass(w) != 1)
                continue;
            uint32_t op = ZrcOpcode(w);
            if (op == ZRC_OP_GOTO || op == ZRC_OP_IF || op == ZRC_OP_IFNOT ||
                op == ZRC_OP_IDLEGOTO || op == ZRC_OP_IDLEIF || op == ZRC_OP_IDLEIFNOT ||
                op == ZRC_OP_IDLEIFLESS)
                jumpWords++;
            if (op != ZRC_OP_LABEL)
                continue;
            labelWords++;
            if ((w & ZRC_INLINE) || (w & ZRC_OPERAND_MASK) == 0)
                problems += "label word without its name; ";
        }
        if (labelWords != labels)
            problems += "label words " + std::to_string(labelWords) + ", labels in the listing " +
                        std::to_string(labels) + "; ";
        if (jumpWords != jumps)
            problems += "jump words " + std::to_string(jumpWords) + ", jumps in the listing " +
                        std::to_string(jumps) + "; ";
        return problems;
    }

    // Compiles the row and compares every statement's code; then, for a
    // whole-file row, runs the program checks on each file's code.
    void ExpectSequence(const SequenceRow &row) {
        NewRun(row.bare);
        for (size_t f = 0; f < row.files.size(); f++) {
            if (f > 0)
                NewFile();
            std::vector<std::string> statements;
            for (const SequenceStep &step : row.files[f])
                statements.push_back(step.statement);
            std::vector<std::string> codes;
            try {
                codes = CompileFile(statements);
            } catch (const zrfatalerror &error) {
                ADD_FAILURE() << row.name << ": file " << f + 1 << " fatal " << error.console;
                return;
            }
            std::string whole;
            for (size_t i = 0; i < codes.size(); i++) {
                EXPECT_EQ(codes[i], row.files[f][i].code)
                    << row.name << ": file " << f + 1 << ", " << row.files[f][i].statement;
                if (!codes[i].empty())
                    whole += codes[i] + "\r\n";
            }
            EXPECT_EQ(OpenTailCount(), 0) << row.name;
            if (!row.whole)
                continue;
            EXPECT_TRUE(IsBracketBalanced(whole)) << row.name << ": " << whole;
            EXPECT_EQ(CheckJumpLabels(whole), "") << row.name << ": " << whole;
            EXPECT_EQ(CheckTimersDistinct(whole), "") << row.name << ": " << whole;
            EXPECT_EQ(CheckEncodes(whole), "") << row.name << ": " << whole;
        }
    }

    // Compiles the statements of one file; the last must end in a fatal
    // report, which is returned (a failure is recorded when none comes).
    zrfatalerror FatalAfter(const std::vector<std::string> &statements) {
        std::vector<std::string> before(statements.begin(), statements.end() - 1);
        try {
            CompileFile(before);
        } catch (const zrfatalerror &error) {
            ADD_FAILURE() << "fatal before the last statement: " << error.console;
            return error;
        }
        return Fatal([&] { CompileOne(statements.back(), ""); });
    }

    std::string scratch_;
};

#endif
