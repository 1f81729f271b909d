// Processes: the "cmd /c PROG ARGS >LOG" form taken apart and run without a
// shell, waiting for the child, and its handles.
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/internal.h"

extern char **environ;

namespace {

// One started child; its process and thread handles share the record.
struct zrchild {
    pid_t pid;
    bool waited;
    int references;
};

pthread_mutex_t g_childLock = PTHREAD_MUTEX_INITIALIZER;

bool IsFullPath(const std::string &path) {
    return path.size() >= 3 &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
           path[1] == ':' && path[2] == '\\';
}

// The host file a program word names: the name as given, else with ".exe".
// False with the last error set (2 when neither exists, 5 for a folder or a
// file that may not run).
bool ResolveProgram(const std::string &program, std::string *host) {
    if (!IsFullPath(program)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    for (const char *suffix : {"", ".exe"}) {
        zrhostpath path;
        std::string name = program + suffix;
        if (!PlatformToHost(name.c_str(), &path)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        if (!PlatformResolveExisting(path, host))
            continue;
        struct stat st;
        if (stat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode) ||
            access(host->c_str(), X_OK) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        return true;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
}

DWORD SpawnError(int error) {
    if (error == ENOEXEC)
        return ERROR_BAD_EXE_FORMAT;
    return PlatformErrorFromErrno(error);
}

BOOL Refuse(DWORD code) {
    SetLastError(code);
    return FALSE;
}

bool LookUpChild(HANDLE handle, zrchild **child) {
    zrhandleentry entry;
    if (!PlatformHandleGet(handle, ZR_HANDLE_PROCESS, &entry) &&
        !PlatformHandleGet(handle, ZR_HANDLE_THREAD, &entry))
        return false;
    *child = static_cast<zrchild *>(entry.object);
    return true;
}

} // namespace

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                    LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
    // Every descriptor of the layer is close-on-exec, so inheritance grants
    // the child nothing beyond its standard streams.
    (void)inheritHandles;
    if (!commandLine || !startupInfo || !processInformation)
        return Refuse(ERROR_INVALID_PARAMETER);
    if (applicationName || processAttributes || threadAttributes || environment ||
        currentDirectory || (creationFlags != 0 && creationFlags != NORMAL_PRIORITY_CLASS))
        return Refuse(ERROR_NOT_SUPPORTED);
    zrcommandline parsed;
    if (!PlatformParseCommandLine(commandLine, &parsed))
        return Refuse(ERROR_NOT_SUPPORTED);

    // As the interpreter does it: the output file first, then the program.
    int outputFd = -1;
    if (parsed.redirected) {
        outputFd = PlatformOpenFile(parsed.output.c_str(), false, true, CREATE_ALWAYS, 0);
        if (outputFd < 0)
            return FALSE;
    }
    std::string host;
    if (!ResolveProgram(parsed.program, &host)) {
        if (outputFd >= 0)
            close(outputFd);
        return FALSE;
    }

    std::vector<char *> argv;
    for (std::string &word : parsed.argv)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    // Descriptors that did not come from the layer (a test runner's, say)
    // must not reach the child either.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    fflush(stdout);
    fflush(stderr);
    pid_t pid = 0;
    int error = posix_spawn(&pid, host.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (outputFd >= 0)
        close(outputFd);
    if (error != 0)
        return Refuse(SpawnError(error));

    zrchild *child = new zrchild{pid, false, 2};
    processInformation->hProcess = PlatformHandleAdd(ZR_HANDLE_PROCESS, -1, child);
    processInformation->hThread = PlatformHandleAdd(ZR_HANDLE_THREAD, -1, child);
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    zrchild *child;
    if (!LookUpChild(handle, &child)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (milliseconds != INFINITE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    pthread_mutex_lock(&g_childLock);
    while (!child->waited) {
        int status;
        pid_t done = waitpid(child->pid, &status, 0);
        if (done == child->pid || (done < 0 && errno == ECHILD))
            child->waited = true;
        else if (done < 0 && errno != EINTR) {
            int error = errno;
            pthread_mutex_unlock(&g_childLock);
            SetLastError(PlatformErrorFromErrno(error));
            return WAIT_FAILED;
        }
    }
    pthread_mutex_unlock(&g_childLock);
    return WAIT_OBJECT_0;
}

bool PlatformCloseProcessHandle(HANDLE handle) {
    zrhandleentry entry;
    if (!PlatformHandleTake(handle, ZR_HANDLE_PROCESS, &entry) &&
        !PlatformHandleTake(handle, ZR_HANDLE_THREAD, &entry))
        return false;
    zrchild *child = static_cast<zrchild *>(entry.object);
    pthread_mutex_lock(&g_childLock);
    bool last = --child->references == 0;
    pthread_mutex_unlock(&g_childLock);
    // A child not waited for keeps running; closing never blocks.
    if (last)
        delete child;
    return true;
}
