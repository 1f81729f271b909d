// The stand-ins of platform/testing.h over the real calls: the box, the
// clock, the heap's failure switch and counters, the generator and the lock
// trace. Each call passes straight to Windows while no stand-in is set.
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/shared.h"
#include "platform/testing.h"
#include "platform/win32.h"

// Set per executable, beside the C: setting: 1 writes the box to standard
// error in the frame of the other hosts (test builds), 0 shows the window.
extern const int PlatformBoxOnStandardError;

namespace {

// Each hook is an atomic, so a test can set or clear it on one thread while other threads read it.
// Every call loads it afresh, and null means the real Windows call runs.
std::atomic<PlatformMessageBoxWriter> g_messageBoxWriter{nullptr};
std::atomic<PlatformLockTrace> g_lockTrace{nullptr};
std::atomic<const PlatformFakeClock *> g_fakeClock{nullptr};
std::atomic<PlatformFakeRandom *> g_fakeRandom{nullptr};

// HeapSize reports failure as (SIZE_T)-1, which maps to 0 here so a failed query adds or removes
// no bytes from the count.
uint64_t BlockSize(HANDLE heap, LPCVOID mem) {
    SIZE_T size = HeapSize(heap, 0, mem);
    return size == (SIZE_T)-1 ? 0 : size;
}

} // namespace

void PlatformSetMessageBoxWriter(PlatformMessageBoxWriter writer) {
    g_messageBoxWriter.store(writer);
}

// A test writer wins over the standard-error frame, and the real window shows only when neither is
// set. A null caption or text is replaced before either writer sees it, and both return IDOK at
// once, as if OK were pressed.
int PlatformMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    PlatformMessageBoxWriter writer = g_messageBoxWriter.load();
    if (!writer && !PlatformBoxOnStandardError)
        return (MessageBoxA)(owner, text, caption, type);
    if (!caption)
        caption = "Error"; // the title Windows shows
    if (!text)
        text = "";
    if (writer) {
        writer(text, caption);
        return IDOK;
    }
    PlatformWriteBoxFrame(text, caption);
    return IDOK;
}

void PlatformSetLockTrace(PlatformLockTrace trace) {
    g_lockTrace.store(trace);
}

// The trace runs after entering and before leaving, so each trace call happens while the section
// is held.
void PlatformEnterCriticalSection(CRITICAL_SECTION *section) {
    (EnterCriticalSection)(section);
    if (PlatformLockTrace trace = g_lockTrace.load())
        trace(section, true);
}

void PlatformLeaveCriticalSection(CRITICAL_SECTION *section) {
    if (PlatformLockTrace trace = g_lockTrace.load())
        trace(section, false);
    (LeaveCriticalSection)(section);
}

void PlatformSetFakeClock(const PlatformFakeClock *clock) {
    g_fakeClock.store(clock);
}

// The fake values are read through the pointer on every call, so a test moves time by changing the
// struct's fields, which must stay alive while it is set.
BOOL PlatformQueryPerformanceFrequency(LARGE_INTEGER *frequency) {
    if (const PlatformFakeClock *fake = g_fakeClock.load()) {
        frequency->QuadPart = fake->frequency;
        return TRUE;
    }
    return (QueryPerformanceFrequency)(frequency);
}

BOOL PlatformQueryPerformanceCounter(LARGE_INTEGER *count) {
    if (const PlatformFakeClock *fake = g_fakeClock.load()) {
        count->QuadPart = fake->counter;
        return TRUE;
    }
    return (QueryPerformanceCounter)(count);
}

void PlatformGetLocalTime(SYSTEMTIME *time) {
    if (const PlatformFakeClock *fake = g_fakeClock.load()) {
        *time = fake->local;
        return;
    }
    (GetLocalTime)(time);
}

void PlatformGetSystemTime(SYSTEMTIME *time) {
    if (const PlatformFakeClock *fake = g_fakeClock.load()) {
        *time = fake->utc;
        return;
    }
    (GetSystemTime)(time);
}

// The failure switch is asked before the real call; when it fires nothing is allocated and the
// error is ERROR_NOT_ENOUGH_MEMORY. The count uses the size the heap reports, the same figure free
// and realloc later subtract.
LPVOID PlatformHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (PlatformHeapTakeFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    LPVOID mem = (HeapAlloc)(heap, flags, bytes);
    if (mem)
        PlatformHeapCountBytes(0, BlockSize(heap, mem));
    return mem;
}

// A null block returns null without an error code or a real call. The old size is read before the
// call, since the block may move; a failed realloc leaves the count alone.
LPVOID PlatformHeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
    if (!mem)
        return nullptr;
    if (PlatformHeapTakeFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    uint64_t oldSize = BlockSize(heap, mem);
    LPVOID moved = (HeapReAlloc)(heap, flags, mem, bytes);
    if (moved)
        PlatformHeapCountBytes(oldSize, BlockSize(heap, moved));
    return moved;
}

// The size must be read before the block is freed, since HeapSize cannot be asked afterwards.
BOOL PlatformHeapFree(HANDLE heap, DWORD flags, LPVOID mem) {
    if (!mem)
        return TRUE;
    PlatformHeapCountBytes(BlockSize(heap, mem), 0);
    return (HeapFree)(heap, flags, mem);
}

// Busy entries are summed under the heap lock, and the sum leaves the count only if the destroy
// succeeds. With live blocks of 16 and 48 bytes, held is 64 and the count goes from 64 to 0. A
// null heap or a failed lock leaves held at 0.
BOOL PlatformHeapDestroy(HANDLE heap) {
    // What the heap still holds leaves the count with it.
    uint64_t held = 0;
    PROCESS_HEAP_ENTRY entry{};
    if (heap && HeapLock(heap)) {
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                held += entry.cbData;
        HeapUnlock(heap);
    }
    BOOL done = (HeapDestroy)(heap);
    if (done)
        PlatformHeapCountBytes(held, 0);
    return done;
}

void PlatformSetFakeRandom(PlatformFakeRandom *source) {
    g_fakeRandom.store(source);
}

// The fake serves only a null algorithm with BCRYPT_USE_SYSTEM_PREFERRED_RNG and a non-null
// buffer, or a length of 0; every other call goes to the real generator. Requested grows even when
// the fake fails. Byte i takes pattern[i % patternLength], so with three pattern bytes p0 p1 p2 a
// 5-byte request gets p0 p1 p2 p0 p1.
NTSTATUS PlatformBCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG length,
                                 ULONG flags) {
    PlatformFakeRandom *fake = g_fakeRandom.load();
    if (!fake || algorithm != nullptr || flags != BCRYPT_USE_SYSTEM_PREFERRED_RNG ||
        (buffer == nullptr && length != 0))
        return (BCryptGenRandom)(algorithm, buffer, length, flags);
    fake->requested += length;
    if (fake->fail)
        return STATUS_UNSUCCESSFUL;
    for (ULONG i = 0; i < length; i++)
        buffer[i] = fake->patternLength ? fake->pattern[i % fake->patternLength] : 0;
    return STATUS_SUCCESS;
}

bool PlatformProgramHostPath(std::string *path) {
    char buffer[MAX_PATH + 1];
    // A result equal to the buffer size means the name was cut short, so it is refused like a
    // failure (0).
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer)
        return false;
    path->assign(buffer, n);
    return true;
}

// The folders before the last backslash are compared after lowering both, so "C:\Tools\app.exe"
// matches a running "c:\tools\host.exe".
bool PlatformPlaceProgramPath(const std::string &programPath, std::string *why) {
    // The drives are real: the path's folder must be the program's own.
    std::string self;
    size_t slash = programPath.rfind('\\');
    if (programPath.size() < 3 || programPath[1] != ':' || slash == std::string::npos) {
        *why = "the program name is no full path";
        return false;
    }
    if (!PlatformProgramHostPath(&self) || self.rfind('\\') == std::string::npos) {
        *why = "cannot locate the running program";
        return false;
    }
    std::string folder = programPath.substr(0, slash);
    self.resize(self.rfind('\\'));
    CharLowerBuffA(&folder[0], DWORD(folder.size()));
    CharLowerBuffA(&self[0], DWORD(self.size()));
    if (folder != self) {
        *why = "the program name does not match where the program lies";
        return false;
    }
    return true;
}

void PlatformBinaryStandardOutput(void) {
    // Flushing first writes what is already buffered under the earlier mode before the switch.
    fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}
