// The compile driver: main's steps, the loop over the script names, the
// compile of one script into its listing.
#include "compiler/driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "compiler/args.h"
#include "compiler/commands.h"
#include "compiler/compilestate.h"
#include "compiler/control.h"
#include "compiler/diagnostics.h"
#include "compiler/dynarray.h"
#include "compiler/modular.h"
#include "compiler/output.h"
#include "compiler/source.h"
#include "compiler/statement.h"
#include "compiler/testing.h"
#include "compiler/writer.h"
#include "compiler/zrc.h"
#include "platform/crt.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"

#define LISTING_SIZE 8388608
// The listing is written out in parts of at least this many bytes, once the
// word cut has taken them.
#define LISTING_PART 1048576

std::string g_CurrentDirectory;

// After an open of path failed: a host path past the host's limit fails
// every open in that folder, so the run says so rather than trying another
// name or reporting the file missing.
static void CheckPathLength(const char *path) {
    if (GetLastError() == ERROR_FILENAME_EXCED_RANGE)
        ReportFatal("Path Too Long",
                    (std::string(path) + " (host paths hold at most 4095 bytes)").c_str());
}

// ---------------------------------------------------------------------------
// The _line record and the listing line
// ---------------------------------------------------------------------------

static bool EqualsNoCase(const char *a, const char *b) {
    return ZR_StrICmp(a, b) == 0;
}

std::string LineRecordPath(const char *sourceName, const char *currentDirectory) {
    std::string path;
    if ((!strchr(sourceName, '\\') && !strchr(sourceName, ':')) || sourceName[0] == '.') {
        path += currentDirectory;
        path += '\\';
    }
    path += sourceName;
    ZR_PathNormalize(&path[0]);
    path.resize(strlen(path.c_str()));

    size_t dot = path.rfind('.');
    if (dot != std::string::npos && EqualsNoCase(path.c_str() + dot, ".zrc"))
        path.resize(dot);
    if (path.find('.') == std::string::npos)
        path += ".zrs";

    const char *extension = ZR_PathExtension(path.c_str());
    if (extension && EqualsNoCase(extension, ".zrs") && !FileExists(path.c_str())) {
        path.resize((size_t)(extension - path.c_str()));
        path += ".qms";
    }
    return path;
}

int CommentTabCount(const char *lineStart, const char *lineEnd) {
    // A TAB counts 8 columns, any other byte 1.
    int width = lineEnd > lineStart ? (int)(lineEnd - lineStart) : 0;
    for (const char *p = lineStart; p < lineEnd; p++) {
        p = (const char *)memchr(p, '\t', (size_t)(lineEnd - p));
        if (!p)
            break;
        width += 7;
    }
    int tabs = 0;
    while (width < 80) {
        width += 8;
        tabs++;
    }
    return tabs;
}

// The path of the _line records depends only on the current source name,
// which changes at merge markers; it and its listing form (quoted where it
// must be) are worked out again only then. The cache keys itself on the
// source name, so no reset clears it.
struct zrlinepathcache {
    std::string sourceName;
    std::string path;
    std::string written;
    bool valid;
};
static zrlinepathcache s_LinePath;

static const zrlinepathcache &CurrentLinePath(void) {
    // The name as the splitter keeps it: compared by length first, with no
    // strlen of it per statement.
    const std::string &name = g_State.sourceName;
    if (!s_LinePath.valid || s_LinePath.sourceName != name) {
        s_LinePath.sourceName = name;
        s_LinePath.path = LineRecordPath(name.c_str(), g_CurrentDirectory.c_str());
        // The quoted form is at most twice the path and its two quotes.
        std::string written(2 * s_LinePath.path.size() + 3, '\0');
        char *cursor = &written[0];
        zroutput previous = SetOutputTarget({cursor, cursor + written.size(), "listing"});
        PutQuoted(&cursor, s_LinePath.path.c_str());
        SetOutputTarget(previous);
        written.resize((size_t)(cursor - written.data()));
        s_LinePath.written = std::move(written);
        s_LinePath.valid = true;
    }
    return s_LinePath;
}

static void WriteLineRecord(char **cursor, int32_t line) {
    PutStr(cursor, CurrentLinePath().written.c_str());
    PutSpace(cursor);
    for (int32_t limit : {10, 100, 1000, 10000})
        if (line < limit)
            PutSpace(cursor);
    PutIntWord(cursor, line);
    EmitCommandIdx(cursor, CMD_LINE);
}

static void WriteSourceComment(char **cursor, const char *lineStart, const char *statement) {
    for (int tabs = CommentTabCount(lineStart, *cursor); tabs > 0; tabs--)
        PutChar(cursor, '\t');
    PutStr(cursor, "\t; ");
    char shown[129];
    size_t n = 0;
    for (; statement[n] && n < 128; n++) {
        unsigned char c = (unsigned char)statement[n];
        shown[n] = c < 32 || c > 127 ? ' ' : (char)c;
    }
    shown[n] = 0;
    PutStr(cursor, shown);
}

// ---------------------------------------------------------------------------
// CompileFile, CompileAll, main
// ---------------------------------------------------------------------------

// The .zrc, written after the .log, must not land on it through a link.
static void CheckOutputsApart(const char *logPath, const char *zrcPath) {
    if (SameFile(logPath, zrcPath))
        ReportFatal("Output Overwrites Output", logPath);
}

static std::string SourceDirectory(const char *sourcePath) {
    const char *end = strrchr(sourcePath, '\\');
    if (!end)
        end = strrchr(sourcePath, ':');
    return end ? std::string(sourcePath, (size_t)(end - sourcePath) + 1) : std::string();
}

// Frees the file's item store when memory that cannot be had unwinds
// through CompileFile (the fatal report ends the process instead).
struct zrfilestoreguard {
    bool armed;
    ~zrfilestoreguard() {
        if (armed)
            ZR_ItemsFree();
    }
};

// The store of a file keeps its texts until it is dropped (see
// ZR_ItemsKeepTexts); other stores of the process free theirs as usual.
struct zrkepttextsguard {
    zrkepttextsguard() { ZR_ItemsKeepTexts(1); }
    ~zrkepttextsguard() { ZR_ItemsKeepTexts(0); }
};

// Names the file's listing stream to the fatal report while it is there.
struct zrlistingstreamguard {
    explicit zrlistingstreamguard(zrlistingstream *stream) { g_State.listingStream = stream; }
    ~zrlistingstreamguard() { g_State.listingStream = nullptr; }
};

void CompileFile(const char *sourcePath, const char *zrcPath, const char *logPath, bool lastFile,
                 bool processEnds) {
    g_State.listingPath = logPath;
    // Each file numbers its items from the command names on. Its store is
    // filled as it compiles and dropped whole after the image is built.
    zrkepttextsguard keptTexts;
    ZR_ItemsInit(0);
    // The store may hold the texts of the word cut (made below): they go
    // after it, whichever way the function is left.
    zrwordstream words;
    zrfilestoreguard storeGuard{true};
    ResetCompilerState();
    g_State.lineCounter = 0;
    g_State.statementLine = 0;

    printf("\nReading \"%s\"\n", sourcePath);
    // Both names come from the same argument, so the text compare is exact.
    if (ZR_StrICmp(sourcePath, zrcPath) == 0 || ZR_StrICmp(sourcePath, logPath) == 0)
        ReportFatal("Output Overwrites Source", sourcePath);

    std::string sourceDirectory = SourceDirectory(sourcePath);
    bool device = false;
    FILE *file = OpenInputFile(sourcePath, &device);
    if (device)
        ReportFatal("Source Is A Device", sourcePath);
    if (!file) {
        CheckPathLength(sourcePath);
        ReportFatal("Failure Opening", sourcePath);
    }
    char *source = nullptr;
    int64_t sourceLength = 0;
    std::vector<std::string> merged;
    LoadSource(file, sourcePath, sourceDirectory.c_str(), &source, &sourceLength, &merged);
    // Before anything is written: no output may be a file read, whatever
    // names or links lead to it.
    // Each file is examined once for all of these checks.
    merged.insert(merged.begin(), sourcePath);
    zrfileidentity outputs[2];
    bool known[2] = {FileIdentity(logPath, &outputs[0]), FileIdentity(zrcPath, &outputs[1])};
    for (const std::string &read : merged) {
        zrfileidentity id;
        if (!FileIdentity(read.c_str(), &id))
            continue;
        for (int o = 0; o < 2; o++)
            if (known[o] && id == outputs[o])
                ReportFatal("Output Overwrites Source", read.c_str());
    }
    if (known[0] && known[1] && StillOneFile(logPath, outputs[0], outputs[1]))
        ReportFatal("Output Overwrites Output", logPath);

    g_State.listing = (char *)ZR_MemAlloc(LISTING_SIZE + 1);
    if (!g_State.listing)
        FatalOutOfMemory();
    SetOutputTarget({g_State.listing, g_State.listing + LISTING_SIZE, "listing"});
    char *cursor = g_State.listing;
    PutStr(&cursor, "; ");
    PutStr(&cursor, zrcPath);
    PutStr(&cursor, "\r\n");

    SetCurrentSourceName(sourcePath);
    g_State.lineCounter = 1;

    // The words of the listing are cut as its lines are written; the image
    // is built from them once the listing is out. What the cut has taken
    // goes out to the .log in parts, and the buffer's room is used again:
    // the listing's limit stays that of all its bytes.
    size_t cutTaken = 0;
    zrlistingstream listingOut;
    zrlistingstreamguard listingGuard{&listingOut};
    size_t writtenOut = 0;
    char *position = source;
    int32_t firstLine = 0;
    // The statement and its code are the splitter's and the compiler's own
    // texts, used again for the next statement: no heap block per statement.
    while (char *statement = GetNextStatementShared(&position, &firstLine, &g_State.lineCounter)) {
        g_State.statementLine = firstLine;
        AppendStatementRecord(statement, (uint32_t)g_State.lineCounter);

        const char *code = CompileStatementShared(statement, position);
        char *lineStart = cursor;
        if (!g_State.noLineRecords && *code) {
            WriteLineRecord(&cursor, firstLine);
            if (cutTaken == size_t(lineStart - g_State.listing))
                cutTaken += words.CutRecord(lineStart, size_t(cursor - lineStart),
                                            CurrentLinePath().written.size());
        }
        if (OpenTailCount() > 0)
            ReportFatal("Tail without command", nullptr);
        PutStr(&cursor, code);
        if (*statement)
            WriteSourceComment(&cursor, lineStart, statement);
        PutStr(&cursor, "\r\n");
        cutTaken += words.Cut(g_State.listing + cutTaken,
                              size_t(cursor - g_State.listing) - cutTaken, false);
        if (cutTaken >= LISTING_PART &&
            ListingStreamWrite(&listingOut, logPath, g_State.listing, cutTaken)) {
            // The rest moves to the front; the bytes after it are zero again,
            // as a listing is read up to its first zero byte.
            size_t rest = size_t(cursor - g_State.listing) - cutTaken;
            memmove(g_State.listing, g_State.listing + cutTaken, rest);
            memset(g_State.listing + rest, 0, cutTaken);
            writtenOut += cutTaken;
            cursor = g_State.listing + rest;
            cutTaken = 0;
            SetOutputTarget(
                {g_State.listing, g_State.listing + (LISTING_SIZE - writtenOut), "listing"});
        }

        if (firstLine % 50 == 1) {
            printf("Line %d\r", firstLine);
            fflush(stdout);
        }
    }

    CheckFileEnd();
    if (lastFile)
        CheckRunEnd();
    ZR_MemFree(source);
    words.Cut(g_State.listing + cutTaken, size_t(cursor - g_State.listing) - cutTaken, true);
    printf("\nWriting \"%s\"\n", logPath);
    fflush(stdout);
    if (!ListingStreamFinish(&listingOut, logPath, g_State.listing))
        ReportFatal("Failure Writing", logPath);

    // Once the .log is out a later error must not write it again, and the
    // image needs only the words cut from it.
    ZR_MemFree(g_State.listing);
    g_State.listing = nullptr;
    printf("Writing \"%s\"\n", zrcPath);
    fflush(stdout);
    // A link that named no file before may name the .log now.
    CheckOutputsApart(logPath, zrcPath);
    // The image is built in memory and its gzip stream goes to a temporary
    // file, which replaces the .zrc only when it is complete.
    zroutfile output;
    if (!BeginOutput(zrcPath, &output))
        ReportFatal("Failure Writing", zrcPath);
    size_t imageSize = 0;
    const uint8_t *image = BuildZrcImageFromWords(&words, &imageSize, zrcPath);
    storeGuard.armed = false;
    // The texts go after the store that may hold them.
    if (!processEnds) {
        ZR_ItemsFree();
        words.ReleaseTexts();
    }

    // Deflated in memory and written once; a file that cannot take it fails
    // before the compressing step is reported, as when the image itself was
    // written first.
    std::vector<uint8_t> member;
    bool compressed = GzipImage(image, imageSize, &member);
    words.tokens.Clear();
    if (!compressed || !WriteFileBytes(output.Target(), member))
        ReportFatal("Failure Writing", zrcPath);
    std::vector<uint8_t>().swap(member);
    printf("Compressing \"%s\"\n", zrcPath);
    fflush(stdout);
    if (!CommitOutput(&output))
        ReportFatal("Failure Writing", zrcPath);
    printf("Done\n");
    fflush(stdout);
}

// The argument with its extension replaced by (or, without one, followed by)
// the given one.
static std::string WithExtension(const char *argument, const char *extension) {
    std::string name = argument;
    const char *dot = ZR_PathExtension(argument);
    if (dot)
        name.resize((size_t)(dot - argument));
    return name + extension;
}

// Set while CompilerMain runs: the process ends with the run.
static bool s_RunEndsProcess;

void CompileAll(int argc, char **argv, uint8_t modular) {
    MarkCommandUsed(0);
    if (modular)
        PrepareModularBuild();
    for (int i = 1; i < argc; i++) {
        const char *argument = argv[i];
        std::string source = argument;
        if (!ZR_PathExtension(argument)) {
            source = WithExtension(argument, ".zrs");
            if (!FileExists(source.c_str())) {
                CheckPathLength(source.c_str());
                source = WithExtension(argument, ".qms");
            }
        }
        std::string zrc = WithExtension(argument, ".zrc");
        std::string log = WithExtension(argument, ".log");
        // The modular build runs on after the last file.
        bool last = i + 1 == argc;
        CompileFile(source.c_str(), zrc.c_str(), log.c_str(), last,
                    last && !modular && s_RunEndsProcess);
    }
    if (modular)
        BuildModularPlayer();
}

static std::string ReadCurrentDirectory(void) {
    std::string directory(8191, '\0');
    DWORD n = GetCurrentDirectoryA((DWORD)directory.size(), &directory[0]);
    if (n >= directory.size()) {
        // Too small: n is the size needed, with the zero byte.
        directory.assign(n, '\0');
        n = GetCurrentDirectoryA((DWORD)directory.size(), &directory[0]);
        if (n >= directory.size())
            n = 0;
    }
    // A folder whose name holds a backslash has no path here: every name
    // relative to it would lead elsewhere.
    if (n == 0 && GetLastError() == ERROR_INVALID_NAME)
        ReportFatal("Invalid Current Folder", "a folder name in its path holds a backslash");
    if (n == 0)
        return ".";
    directory.resize(n);
    return directory;
}

int CompilerMain(int argc, char **argv) {
    try {
        g_CurrentDirectory = ReadCurrentDirectory();
        ExpandArguments(&argc, &argv);

        int kept = 1;
        uint8_t modular = 0;
        for (int i = 1; i < argc; i++) {
            if (ZR_StrICmp(argv[i], "--modular") == 0 || ZR_StrICmp(argv[i], "-m") == 0)
                modular = 1;
            else
                argv[kept++] = argv[i];
        }
        argc = argc > 0 ? kept : 0;

#ifndef ZR_FREE_AT_EXIT
        s_RunEndsProcess = true;
#endif
        CompileAll(argc, argv, modular);
        ZR_LocksFree();
        // A store left for the process end goes with it, and the heap
        // holding it too: freeing them block by block would only cost time.
        if (!ZR_Items.table)
            ZR_HeapDestroy();
        fflush(stdout);
        return 0;
    } catch (DynamicArray<char>::exception) {
    } catch (const std::bad_alloc &) {
    }
    AbandonOpenOutputs();
    fflush(stdout);
    fputs("Out of memory\n", stderr);
    return 3;
}
