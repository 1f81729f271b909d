// The run's diagnostics: the statement records, the line counters, and the
// fatal report with the listing it writes.
#include "compiler/diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "compiler/dynarray.h"
#include "compiler/output.h"
#include "compiler/testing.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"

int32_t g_LineCounter;
int32_t g_StatementLine;
char *g_Listing;
const char *g_ListingPath;

// Statement records: only the newest ones are kept, which are all the error
// box shows. They sit in a window of twice that many; when it is full the
// newer half moves to its front, so the records kept stay in one run.
static const int32_t kRecordsShown = 32;
static zrstmtrecord s_Records[2 * kRecordsShown];
static int32_t s_RecordCount; // records kept in the window
static int32_t s_RecordTotal; // records appended in the run

zrstmtrecord *StatementRecordAt(int32_t index) {
    int32_t first = s_RecordTotal - s_RecordCount;
    return index >= first && index < s_RecordTotal ? &s_Records[index - first] : nullptr;
}

int32_t StatementRecordCount(void) {
    return s_RecordTotal;
}

zrstmtrecord *NewestStatementRecord(void) {
    return StatementRecordAt(s_RecordTotal - 1);
}

int32_t CurrentLineCounter(void) {
    return g_LineCounter;
}

void AppendStatementRecord(const char *text, uint32_t line) {
    if (s_RecordCount == 2 * kRecordsShown) {
        // The newer half moves to the front; the older half's text blocks go
        // to the back, where the next records reuse them.
        for (int32_t i = 0; i < kRecordsShown; i++)
            std::swap(s_Records[i], s_Records[i + kRecordsShown]);
        s_RecordCount = kRecordsShown;
    }
    zrstmtrecord *record = &s_Records[s_RecordCount];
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
    s_RecordCount++;
    s_RecordTotal++;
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

// The detail up to its second line break; each break (with the CR, LF, TAB
// and blank run that starts there) becomes one CR LF.
std::string FatalDetailCopy(const char *detail) {
    std::string copy;
    if (!detail)
        return copy;
    int breaks = 0;
    const char *p = detail;
    while (*p && breaks < 2) {
        if (*p == '\r' || *p == '\n') {
            while (*p == '\r' || *p == '\n' || *p == '\t' || *p == ' ')
                p++;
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

void ResetDiagnosticsRun(void) {
    for (zrstmtrecord &record : s_Records) {
        ZR_MemFree(record.text);
        record = zrstmtrecord{};
    }
    s_RecordCount = 0;
    s_RecordTotal = 0;
    g_LineCounter = 0;
    g_StatementLine = 0;
    if (g_Listing) {
        ZR_MemFree(g_Listing);
        g_Listing = nullptr;
    }
    g_ListingPath = nullptr;
}

void ReportFatal(const char *message, const char *detail) {
    std::string copy = FatalDetailCopy(detail);
    std::string console = FatalConsoleText(message, copy, g_StatementLine);
    if (s_FatalCapture)
        throw zrfatalerror{message ? message : "", detail ? detail : "", detail != nullptr,
                           console};
    fputs(console.c_str(), stdout);
    fflush(stdout);

    std::string box = FatalBoxText(message, g_StatementLine, s_Records, s_RecordCount);

    // A .log that cannot be written here is left as it is: the console has
    // the error already.
    if (g_Listing && g_ListingPath)
        WriteListing(g_ListingPath, g_Listing);

    AbandonOpenOutputs();
    MessageBoxA(nullptr, box.c_str(), FatalBoxCaption(copy).c_str(), MB_OK);
    ZR_LocksFree();
    ZR_HeapDestroy();
    exit(1);
}
