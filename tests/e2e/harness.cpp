/*
 * Test helpers that run the compiler end to end in a scratch work folder under the test build's C:
 * root, and check what it leaves behind. A test calls ResetWorkFolder first, because every other
 * helper resolves its paths against WorkFolder. It then writes sources with WriteFile, runs the
 * compiler and reads outputs back. The builders produce the exact listing text the compiler must
 * write. The checkers run the compiled script through gzip -t (when a host gzip is configured) and
 * zrcdump, and compare the dump with the listing's _line records or with its labels and jumps.
 * ExpectScriptCompiles and ExpectSourceFatal chain all of this for the common cases.
 */
#include "harness.h"

#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

std::string TestCRoot() {
    return ZR_TEST_C_ROOT;
}

std::string WorkFolder() {
    return TestCRoot() + "/w";
}

void ResetWorkFolder() {
    std::error_code ec;
    fs::path work = WorkFolder();
    // Read-only files left by a test must not stop the clean-up; a link is
    // left alone, or the file it names outside the folder (a device) would
    // change.
    if (fs::exists(work))
        for (auto &entry : fs::recursive_directory_iterator(work))
            if (!entry.is_symlink(ec))
                MakeHostWritable(entry.path().string());
    // Removal errors go to ec and are ignored, but create_directories has no ec, so a folder that
    // cannot be made throws and fails the test.
    fs::remove_all(work, ec);
    fs::create_directories(work);
}

// Missing parent folders are made first, so a path like "ro/demo.zrs" works in a fresh folder. The
// binary mode keeps CR LF pairs byte for byte, and an existing file is truncated.
void WriteFile(const std::string &relative, const std::string &bytes) {
    fs::path path = fs::path(WorkFolder()) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

// Returns false only when the file cannot be opened, and *bytes is then left as it was.
bool ReadFile(const std::string &relative, std::string *bytes) {
    std::ifstream in(fs::path(WorkFolder()) / relative, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    *bytes = all.str();
    return true;
}

bool FileIsThere(const std::string &relative) {
    return fs::exists(fs::path(WorkFolder()) / relative);
}

std::string BoxFrame(const std::string &caption, const std::string &text) {
    return "--- message box ---\ncaption: " + caption + "\n" + text + "\n--- end ---\n";
}

// For example "a\r\n\x01" becomes "a<CR><LF>", a real newline, then "<01>". The real newline keeps
// multi-line output readable line by line in a failure message.
std::string Visible(const std::string &bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        if (c == '\r')
            shown += "<CR>";
        else if (c == '\n')
            shown += "<LF>\n";
        else if (c == '\t')
            shown += "<TAB>";
        else if (c < 32 || c > 126) {
            char hex[8];
            snprintf(hex, sizeof hex, "<%02X>", c);
            shown += hex;
        } else
            shown.push_back((char)c);
    }
    return shown;
}

const std::string CRLF = "\r\n";

std::string ListingLine(const std::string &quotedPath, int line, const std::string &code,
                        const std::string &source) {
    std::string text;
    if (!code.empty()) {
        text = quotedPath + " ";
        for (int limit : {10, 100, 1000, 10000})
            if (line < limit)
                text += " ";
        text += std::to_string(line) + " _line " + code;
    }
    int width = (int)text.size();
    while (width < 80) {
        text += "\t";
        width += 8;
    }
    return text + "\t; " + source + CRLF;
}

bool EndsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The item text as zrcdump prints it, with its \xHH escapes undone.
static std::string DumpText(const std::string &shown) {
    std::string text;
    for (size_t i = 0; i < shown.size(); i++) {
        if (shown[i] == '\\' && i + 3 < shown.size() && shown[i + 1] == 'x' &&
            isxdigit((unsigned char)shown[i + 2]) && isxdigit((unsigned char)shown[i + 3])) {
            text += (char)std::stoi(shown.substr(i + 2, 2), nullptr, 16);
            i += 3;
        } else {
            text += shown[i];
        }
    }
    return text;
}

// The (path, line) of every _line record that opens a listing line.
static std::vector<std::pair<std::string, long>> ListingLineRecords(const std::string &log) {
    std::vector<std::pair<std::string, long>> records;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::string path;
        size_t i = 0;
        if (!line.empty() && line[0] == '"') {
            for (i = 1; i < line.size() && line[i] != '"'; i++) {
                if (line[i] == '\\' && i + 1 < line.size())
                    i++;
                path += line[i];
            }
            // Steps past the closing quote.
            i++;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ';')
                path += line[i++];
        }
        size_t digits = line.find_first_not_of(' ', i);
        // At least one space must separate the path and the number.
        if (path.empty() || digits == std::string::npos || digits == i)
            continue;
        size_t end = line.find_first_not_of("0123456789", digits);
        if (end == digits || line.compare(end, 7, " _line ") != 0)
            continue;
        records.push_back({path, std::stol(line.substr(digits, end - digits))});
    }
    return records;
}

// Dump lines after the first are read. A "#N" line stores item N's text, with the surrounding
// quote pair cut off. A line, line+tail or line+tail+tail word must follow a "ref #N" line. The
// records keep the dump's order and are compared in order with the listing's.
std::string CheckCompiledScript(const std::string &zrcRelative, const std::string &log) {
    std::string host = WorkFolder() + "/" + zrcRelative;
    // The host's gzip, where the tests can run it (not from a Windows
    // build: the decoder below still reads the stream).
    if (*ZR_TEST_GZIP) {
        ProgramRun gzipTest = RunProgram({ZR_TEST_GZIP, "-t", host});
        if (gzipTest.exitCode != 0)
            return "gzip -t: " + gzipTest.out;
    }
    ProgramRun dump = RunProgram({ZR_ZRCDUMP, host});
    if (dump.exitCode != 0)
        return "zrcdump: " + dump.out;

    std::vector<std::string> lines;
    std::istringstream in(dump.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::map<long, std::string> items;
    std::vector<std::pair<std::string, long>> records;
    for (size_t i = 1; i < lines.size(); i++) {
        const std::string &line = lines[i];
        if (line[0] == '#') {
            size_t space = line.find(' ');
            items[std::stol(line.substr(1, space - 1))] =
                DumpText(line.substr(space + 2, line.size() - space - 3));
            continue;
        }
        size_t space = line.find(' ');
        std::string name = line.substr(0, space);
        if (name != "line" && name != "line+tail" && name != "line+tail+tail")
            continue;
        if (lines[i - 1].compare(0, 5, "ref #") != 0)
            return "no path before: " + line;
        records.push_back({lines[i - 1].substr(5), std::stol(line.substr(space + 1))});
    }
    // The item number becomes the item's text; a number with no item gives an empty path, which
    // then fails the comparison.
    for (auto &record : records)
        record.first = items[std::stol(record.first)];
    std::vector<std::pair<std::string, long>> expected = ListingLineRecords(log);
    // The message lists both sides as path:line, listing first, e.g. "listing C:\w\demo.zrs:1 /
    // compiled".
    if (records != expected) {
        std::string text = "line records differ: listing";
        for (auto &e : expected)
            text += " " + e.first + ":" + std::to_string(e.second);
        text += " / compiled";
        for (auto &e : records)
            text += " " + e.first + ":" + std::to_string(e.second);
        return text;
    }
    return "";
}

void PrintTo(const SourceFatalCase &c, std::ostream *os) {
    *os << c.name;
}

void ExpectSourceFatal(const SourceFatalCase &c) {
    ResetWorkFolder();
    WriteFile("demo.zrs", c.source);
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 1);
    std::string end = "\n\nERROR at Line " + std::to_string(c.line) + "\n" + c.text + "\n";
    EXPECT_TRUE(EndsWith(r.out, end)) << Visible(r.out.substr(0, 300));
    EXPECT_FALSE(FileIsThere("demo.zrc"));
}

// The listing escapes the backslashes, so Quoted("a.zrs") gives "C:\\w\\a.zrs" with its quotes.
std::string Quoted(const std::string &name) {
    return "\"C:\\\\w\\\\" + name + "\"";
}

// A match counts only when it is preceded by a space or the start, and followed by a space, TAB or
// the end. So "_if" inside "_ifnot" is not counted.
static size_t CountWord(const std::string &text, const std::string &word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool startOk = at == 0 || text[at - 1] == ' ';
        size_t end = at + word.size();
        bool endOk = end == text.size() || text[end] == ' ' || text[end] == '\t';
        n += startOk && endOk;
    }
    return n;
}

// Only the first two words of each dump line are read. A jump target must start with '#' and name
// a defined label, and the problems are joined with "; ".
std::string CheckJumps(const std::string &zrcRelative, const std::string &log) {
    ProgramRun dump = RunProgram({ZR_ZRCDUMP, WorkFolder() + "/" + zrcRelative});
    if (dump.exitCode != 0)
        return "zrcdump: " + dump.out;
    std::map<std::string, int> labels;
    std::vector<std::string> targets;
    std::istringstream in(dump.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string op, operand;
        words >> op >> operand;
        if (op == "label")
            labels[operand]++;
        else if (op == "goto" || op == "if" || op == "ifnot")
            targets.push_back(operand);
    }
    std::string problems;
    size_t defined = 0;
    for (const auto &label : labels) {
        defined += (size_t)label.second;
        if (label.second != 1)
            problems += label.first + " defined " + std::to_string(label.second) + " times; ";
    }
    for (const std::string &target : targets)
        if (target.empty() || target[0] != '#' || !labels.count(target))
            problems += "jump to " + target + " without label; ";
    // The dump's label total counts duplicates too, so a label defined twice is also a count
    // mismatch.
    if (defined != CountWord(log, "_label"))
        problems += "labels in the script " + std::to_string(defined) + ", in the listing " +
                    std::to_string(CountWord(log, "_label")) + "; ";
    if (targets.size() !=
        CountWord(log, "_goto") + CountWord(log, "_if") + CountWord(log, "_ifnot"))
        problems += "jump count differs from the listing; ";
    return problems;
}

std::string ScriptListing(const std::string &name, const std::vector<ScriptLine> &lines) {
    // The header names the .zrc, and the lines are numbered from 1 in order.
    std::string log = "; " + name + ".zrc" + CRLF;
    for (size_t i = 0; i < lines.size(); i++)
        log += ListingLine(Quoted(name + ".zrs"), (int)i + 1, lines[i].code, lines[i].source);
    return log;
}

std::string ScriptSource(const std::vector<ScriptLine> &lines) {
    std::string source;
    for (const ScriptLine &line : lines)
        source += line.source + "\r\n";
    return source;
}

void ExpectScriptCompiles(const std::vector<ScriptLine> &lines) {
    ResetWorkFolder();
    WriteFile("demo.zrs", ScriptSource(lines));
    RunResult r = RunCompiler({"demo"});
    // ASSERT rather than EXPECT: without a successful run there is no log to read.
    ASSERT_EQ(r.exitCode, 0) << Visible(r.out);
    std::string log;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    EXPECT_EQ(Visible(log), Visible(ScriptListing("demo", lines)));
    EXPECT_EQ(CheckCompiledScript("demo.zrc", log), "");
}
