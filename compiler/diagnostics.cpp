// The run's diagnostics: the statement records and the fatal report with the
// listing it writes (their state is in g_State).
#include "compiler/diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "compiler/compilestate.h"
#include "compiler/dynarray.h"
#include "compiler/output.h"
#include "compiler/testing.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"

zrstmtrecord *StatementRecordAt(int32_t index) {
    int32_t first = g_State.recordTotal - g_State.recordCount;
    return index >= first && index < g_State.recordTotal ? &g_State.records[index - first]
                                                         : nullptr;
}

int32_t StatementRecordCount(void) {
    return g_State.recordTotal;
}

zrstmtrecord *NewestStatementRecord(void) {
    return StatementRecordAt(g_State.recordTotal - 1);
}

int32_t CurrentLineCounter(void) {
    return g_State.lineCounter;
}

void AppendStatementRecord(const char *text, uint32_t line) {
    if (g_State.recordCount == 2 * kStatementRecordsShown) {
        // The newer half moves to the front; the older half's text blocks go
        // to the back, where the next records reuse them.
        for (int32_t i = 0; i < kStatementRecordsShown; i++)
            std::swap(g_State.records[i], g_State.records[i + kStatementRecordsShown]);
        g_State.recordCount = kStatementRecordsShown;
    }
    zrstmtrecord *record = &g_State.records[g_State.recordCount];
    size_t length = strlen(text);
    if (!record->text || length >= record->capacity) {
        size_t capacity = length + 1 > 64 ? length + 1 : 64;
        char *grown = (char *)ZR_MemRealloc(record->text, capacity);
        if (!grown)
            FatalOutOfMemory();
        record->text = grown;
        record->capacity = capacity;
    }
    memcpy(record->text, text, length + 1);
    record->line = line;
    record->opened = 0;
    record->openDepth = 0;
    record->closed = 0;
    record->closeDepth = 0;
    g_State.recordCount++;
    g_State.recordTotal++;
}

void FatalOutOfMemory(void) {
    throw DynamicArray<char>::OutOfMemory;
}

void ExpandTabs(std::string &destination, const char *text, size_t limit) {
    size_t end = limit > SIZE_MAX - destination.size() ? SIZE_MAX : destination.size() + limit;
    for (const char *p = text; *p && destination.size() < end; p++) {
        if (*p == '\t')
            destination.append(8, ' ');
        else
            destination.push_back(*p);
    }
}

// ---------------------------------------------------------------------------
// The fatal report
// ---------------------------------------------------------------------------

// The detail up to its second line break and at most kFatalDetailChars
// bytes (a break is not cut in two); each break (with the CR, LF, TAB and blank run that starts
// there) becomes one CR LF. A detail may be a whole statement of hundreds of megabytes: the console
// gets what a reader can use of it.
std::string FatalDetailCopy(const char *detail) {
    std::string copy;
    if (!detail)
        return copy;
    int breaks = 0;
    const char *p = detail;
    while (*p && breaks < 2 && copy.size() < kFatalDetailChars) {
        if (*p == '\r' || *p == '\n') {
            while (*p == '\r' || *p == '\n' || *p == '\t' || *p == ' ')
                p++;
            if (copy.size() + 2 > kFatalDetailChars)
                break;
            copy += "\r\n";
            breaks++;
        } else {
            copy.push_back(*p++);
        }
    }
    return copy;
}

std::string FatalBoxText(const char *message, int32_t statementLine, const zrstmtrecord *records,
                         int32_t count) {
    std::string box;
    char head[64];
    if (statementLine > 0) {
        snprintf(head, sizeof head, "ZRCOMP Error at Line %d ", statementLine);
        box += head;
    } else {
        box += "ZRCOMP Error ";
    }
    box += message ? message : "";
    box += "\r\n";
    for (int32_t i = count > 32 ? count - 32 : 0; i < count; i++) {
        const zrstmtrecord &record = records[i];
        char marker[32];
        if (record.closed)
            snprintf(marker, sizeof marker, "CLOSE%2u  ", record.closeDepth + 1);
        else if (record.opened)
            snprintf(marker, sizeof marker, "OPEN %2u  ", record.openDepth + 1);
        else
            snprintf(marker, sizeof marker, "%17s", "");
        box += "\r\n";
        box += marker;
        // A statement is shown up to a bound, as the listing's comment
        // shows its start: 32 huge statements would fill gigabytes.
        size_t start = box.size();
        ExpandTabs(box, record.text ? record.text : "", kBoxStatementChars + 1);
        if (box.size() - start > kBoxStatementChars) {
            box.resize(start + kBoxStatementChars);
            box += " ...";
        }
    }
    if (box.size() > kBoxChars) {
        box.resize(kBoxChars);
        box += " ...";
    }
    return box;
}

std::string FatalBoxCaption(const std::string &detailCopy) {
    if (detailCopy.size() <= kBoxStatementChars)
        return detailCopy;
    return detailCopy.substr(0, kBoxStatementChars) + " ...";
}

std::string FatalConsoleText(const char *message, const std::string &detailCopy,
                             int32_t statementLine) {
    std::string text = "\n\nERROR ";
    if (statementLine > 0) {
        char head[32];
        snprintf(head, sizeof head, "at Line %d\n", statementLine);
        text += head;
    }
    text += message ? message : "";
    if (!detailCopy.empty()) {
        text += ": ";
        text += detailCopy;
    }
    text += "\n";
    return text;
}

static bool s_FatalCapture;

void SetFatalCapture(bool on) {
    s_FatalCapture = on;
}

void ReportFatal(const char *message, const char *detail) {
    std::string copy = FatalDetailCopy(detail);
    std::string console = FatalConsoleText(message, copy, g_State.statementLine);
    if (s_FatalCapture)
        throw zrfatalerror{message ? message : "", detail ? detail : "", detail != nullptr,
                           console};
    fputs(console.c_str(), stdout);
    fflush(stdout);

    std::string box =
        FatalBoxText(message, g_State.statementLine, g_State.records, g_State.recordCount);

    // A .log that cannot be written here is left as it is: the console has
    // the error already.
    if (g_State.listing && g_State.listingPath) {
        if (g_State.listingStream)
            ListingStreamFinish(g_State.listingStream, g_State.listingPath, g_State.listing);
        else
            WriteListing(g_State.listingPath, g_State.listing);
    }

    AbandonOpenOutputs();
    MessageBoxA(nullptr, box.c_str(), FatalBoxCaption(copy).c_str(), MB_OK);
    ZR_LocksFree();
    ZR_HeapDestroy();
    exit(1);
}
