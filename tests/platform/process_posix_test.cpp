// Processes over the POSIX layer: starting without a shell, redirection,
// waiting and the layer's process handles, with the probe copied into the
// scratch drive C: under POSIX modes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "platform_fixture.h"

namespace {

// Adds croot_/B, seen by the program as C:\B, to hold probe copies and the logs children write.
class ProcessTest : public PlatformFolderTest {
  protected:
    void SetUp() override {
        PlatformFolderTest::SetUp();
        bin_ = croot_ + "/B";
        MakeFolder(bin_);
    }

    // A copy of the probe under the given name in C:\B.
    void InstallProbe(const std::string &name, mode_t mode = 0755) {
        // The probe's bytes are copied, then the mode set; a mode without execute bits, such as
        // 0644, gives a file that exists but may not run.
        WriteHost(bin_ + "/" + name, ReadHost(ZR_SPAWN_PROBE));
        ASSERT_EQ(0, chmod((bin_ + "/" + name).c_str(), mode));
    }

    // Starts the line; on success waits and closes both handles.
    BOOL Run(const std::string &line, DWORD *error) {
        // CreateProcessA may write into its command line, so the text goes into a writable,
        // terminated buffer.
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // These startup flags and NORMAL_PRIORITY_CLASS must be accepted, unlike the flag 0x10
        // refused in RefusedFormsRunNothingAndCreateNothing.
        startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
        startup.wShowWindow = SW_MINIMIZE;
        PROCESS_INFORMATION info{};
        SetLastError(0);
        BOOL ok = CreateProcessA(nullptr, text.data(), nullptr, nullptr, TRUE,
                                 NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &info);
        *error = GetLastError();
        if (ok) {
            EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, INFINITE));
            EXPECT_TRUE(CloseHandle(info.hProcess));
            EXPECT_TRUE(CloseHandle(info.hThread));
        }
        return ok;
    }

    // Gives the rest of each line that starts with prefix, so "arg:/c" with "arg:" gives "/c";
    // other lines are skipped.
    static std::vector<std::string> Lines(const std::string &text, const char *prefix) {
        std::vector<std::string> out;
        std::istringstream in(text);
        std::string line;
        size_t n = strlen(prefix);
        while (std::getline(in, line))
            if (line.compare(0, n, prefix) == 0)
                out.push_back(line.substr(n));
        return out;
    }

    // lstat counts a link as present even when it points nowhere.
    bool HostExists(const std::string &path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    std::string bin_;
};

// Words split only on blanks, with quotes grouping "a b" and ">x", and $( ), backticks, ';' and
// '*' reach the child unchanged; only the last unquoted '>' redirects. The child's folder is w,
// and no p or x appears there, so no shell ran.
TEST_F(ProcessTest, ArgumentsReachTheChildAsWrittenWithoutAShell) {
    InstallProbe("probe");
    DWORD error;
    ASSERT_TRUE(Run("cmd /c c:\\B\\probe /c /coff /Foc:\\B\\s.obj \"a b\" \">x\" $(touch p) "
                    ";ls `id` *.obj >c:\\B\\out.log",
                    &error));
    std::string out = ReadHost(bin_ + "/out.log");
    std::vector<std::string> expected = {"c:\\B\\probe", "/c",   "/coff",   "/Foc:\\B\\s.obj",
                                         "a b",          ">x",   "$(touch", "p)",
                                         ";ls",          "`id`", "*.obj"};
    EXPECT_EQ(expected, Lines(out, "arg:"));
    EXPECT_EQ(std::vector<std::string>{work_}, Lines(out, "cwd:"));
    EXPECT_FALSE(HostExists(work_ + "/p"));
    EXPECT_FALSE(HostExists(work_ + "/x"));
}

// The parent keeps w's held.txt open twice, through a handle and a FILE, yet the child must report
// only descriptors 0, 1 and 2; sorting ignores their order.
TEST_F(ProcessTest, ChildSeesOnlyItsStandardStreams) {
    InstallProbe("probe");
    WriteHost(work_ + "/held.txt", "held");
    HANDLE held =
        CreateFileA("C:\\w\\held.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    FILE *also = PlatformFopen("C:\\w\\held.txt", "rb");
    DWORD error;
    ASSERT_TRUE(Run("cmd /c c:\\B\\probe > c:\\B\\fds.log", &error));
    std::vector<std::string> fds = Lines(ReadHost(bin_ + "/fds.log"), "fd:");
    std::sort(fds.begin(), fds.end());
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2"}), fds);
    CloseHandle(held);
    if (also)
        fclose(also);
}

// The old log is longer than anything the probe writes and full of NUL bytes, so any NUL left
// shows it was not truncated.
TEST_F(ProcessTest, RedirectionTruncatesALongerOldFile) {
    InstallProbe("probe");
    // NUL bytes, which no argument or folder the probe reports can hold.
    WriteHost(bin_ + "/out.log", std::string(100000, '\0'));
    DWORD error;
    ASSERT_TRUE(Run("cmd /c c:\\B\\probe >C:\\b\\OUT.LOG", &error));
    std::string out = ReadHost(bin_ + "/out.log");
    EXPECT_EQ(std::string::npos, out.find('\0'));
    EXPECT_EQ(0u, out.find("arg:c:\\B\\probe\n"));
    // The redirection names C:\b\OUT.LOG, differing in case from out.log; only one log in the
    // listing shows it reached the existing file.
    EXPECT_EQ((std::vector<std::string>{"out.log", "probe"}), HostNames(bin_));
}

TEST_F(ProcessTest, HandlesWaitsAndForeignValues) {
    InstallProbe("probe");
    char line[] = "cmd /c c:\\B\\probe >c:\\B\\h.log";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &info));
    // Both handles must be nonzero multiples of four and distinct, while the process and thread
    // ids are the same number.
    uintptr_t process = reinterpret_cast<uintptr_t>(info.hProcess);
    uintptr_t thread = reinterpret_cast<uintptr_t>(info.hThread);
    EXPECT_TRUE(process != 0 && process % 4 == 0);
    EXPECT_TRUE(thread != 0 && thread % 4 == 0);
    EXPECT_NE(process, thread);
    EXPECT_NE(0u, info.dwProcessId);
    EXPECT_EQ(info.dwProcessId, info.dwThreadId);

    // A wait with a zero timeout fails with ERROR_NOT_SUPPORTED; waits without a limit succeed,
    // may be repeated, and the thread handle stays waitable after the process handle is closed.
    SetLastError(0);
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(info.hProcess, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hThread, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, INFINITE));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hThread, INFINITE));
    EXPECT_TRUE(CloseHandle(info.hThread));

    // Closed handles, the values 0, 3 and 4000 and even a file handle all fail a wait with
    // ERROR_INVALID_HANDLE.
    SetLastError(0);
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(info.hProcess, INFINITE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_FALSE(CloseHandle(info.hThread));
    for (uintptr_t value : {uintptr_t{0}, uintptr_t{3}, uintptr_t{4000}}) {
        SetLastError(0);
        EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(reinterpret_cast<HANDLE>(value), INFINITE));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    }
    HANDLE file = CreateFileA("C:\\B\\h.log", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    SetLastError(0);
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(file, INFINITE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_TRUE(CloseHandle(file));
}

// Given as c:\B\ml, the program is found as ml.exe, and the child sees the name as written.
TEST_F(ProcessTest, ProgramIsLookedForInItsOwnFolderOnly) {
    InstallProbe("ml.exe");
    DWORD error;
    ASSERT_TRUE(Run("cmd /c c:\\B\\ml >c:\\B\\a.log", &error));
    EXPECT_EQ(0u, ReadHost(bin_ + "/a.log").find("arg:c:\\B\\ml\n"));

    // The name as given comes first: a plain file ml.exe that may not run
    // is never tried while ml exists.
    InstallProbe("ml");
    // ml.exe loses its execute bits, so the start below succeeds only if the existing ml is tried
    // first.
    ASSERT_EQ(0, chmod((bin_ + "/ml.exe").c_str(), 0644));
    ASSERT_TRUE(Run("cmd /c C:\\b\\ML >c:\\B\\b.log", &error));
    EXPECT_EQ(0u, ReadHost(bin_ + "/b.log").find("arg:C:\\b\\ML\n"));

    // Nothing is searched: neither the current directory nor a path.
    InstallProbe("../w/ml");
    // A copy named ml is now in w, the current folder, yet "ml", "ml.exe" and even the rooted
    // "\B\ml", which names the existing C:\B\ml, fail with ERROR_FILE_NOT_FOUND.
    for (const char *line : {"cmd /c ml /c", "cmd /c \\B\\ml", "cmd /c ml.exe"}) {
        EXPECT_FALSE(Run(line, &error)) << line;
        EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error) << line;
    }
}

// The redirection is opened although the program is missing: an old log is emptied and a new one
// is created.
TEST_F(ProcessTest, MissingProgramStillEmptiesTheLog) {
    WriteHost(bin_ + "/n.log", "stale text");
    DWORD error;
    EXPECT_FALSE(Run("cmd /c c:\\B\\nosuch >c:\\B\\n.log", &error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error);
    EXPECT_EQ("", ReadHost(bin_ + "/n.log"));
    EXPECT_FALSE(Run("cmd /c c:\\B\\nosuch >c:\\B\\fresh.log", &error));
    EXPECT_TRUE(HostExists(bin_ + "/fresh.log"));
}

// Each refused line must fail with ERROR_NOT_SUPPORTED, and the listing afterwards holding only
// probe shows neither ran nor any log was created.
TEST_F(ProcessTest, RefusedFormsRunNothingAndCreateNothing) {
    InstallProbe("probe");
    std::string touch = " touch=" + bin_ + "/ran";
    const std::string tails[] = {
        " a & del x", " | more", " <in", " >>c:\\B\\r.log", " >c:\\B\\r.log >c:\\B\\s.log",
        " %PATH%"};
    for (const std::string &tail : tails) {
        std::string line = "cmd /c c:\\B\\probe" + touch + tail + " >c:\\B\\r.log";
        // Tails that bring their own '>' are used without the added redirection, so ">>" and the
        // doubled redirection are each tested alone.
        if (tail.find('>') != std::string::npos)
            line = "cmd /c c:\\B\\probe" + touch + tail;
        DWORD error;
        EXPECT_FALSE(Run(line, &error)) << line;
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), error) << line;
    }
    EXPECT_EQ(std::vector<std::string>{"probe"}, HostNames(bin_));

    // A line without the "cmd /c" prefix is refused the same way.
    std::string plain = "c:\\B\\probe" + touch;
    DWORD error;
    EXPECT_FALSE(Run(plain, &error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), error);

    // Arguments outside the accepted set.
    std::string line = "cmd /c c:\\B\\probe" + touch;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // An application name, the creation flag 0x10 or a current directory is each enough to refuse
    // the call.
    struct Call {
        const char *application;
        DWORD flags;
        const char *directory;
    } calls[] = {{"c:\\B\\probe", 0, nullptr}, {nullptr, 0x10, nullptr}, {nullptr, 0, "c:\\B"}};
    for (const Call &call : calls) {
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        PROCESS_INFORMATION info{};
        SetLastError(0);
        EXPECT_FALSE(CreateProcessA(call.application, text.data(), nullptr, nullptr, FALSE,
                                    call.flags, nullptr, call.directory, &startup, &info));
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
    }
    EXPECT_EQ(std::vector<std::string>{"probe"}, HostNames(bin_));
}

// A read-only log fails the start with ERROR_ACCESS_DENIED before the probe runs, so the log keeps
// its text and ran never appears.
TEST_F(ProcessTest, ReadOnlyLogFolderAndPlainFileStopTheStart) {
    InstallProbe("probe");
    std::string touch = " touch=" + bin_ + "/ran";
    WriteHost(bin_ + "/ro.log", "kept");
    ASSERT_EQ(0, chmod((bin_ + "/ro.log").c_str(), 0444));
    DWORD error;
    EXPECT_FALSE(Run("cmd /c c:\\B\\probe" + touch + " >c:\\B\\ro.log", &error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), error);
    EXPECT_EQ("kept", ReadHost(bin_ + "/ro.log"));
    EXPECT_FALSE(HostExists(bin_ + "/ran"));

    MakeFolder(bin_ + "/dir");
    InstallProbe("plain", 0644);
    // A folder or a file without execute bits named as the program gives ERROR_ACCESS_DENIED,
    // unlike the ERROR_FILE_NOT_FOUND of a missing one.
    for (const char *program : {"c:\\B\\dir", "c:\\B\\plain"}) {
        EXPECT_FALSE(Run(std::string("cmd /c ") + program, &error)) << program;
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), error) << program;
    }
}

} // namespace
