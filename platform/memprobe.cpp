// IsBadStringPtrA without signal handlers: the kernel copies each piece of
// the text into a private pipe, and reports EFAULT for a piece it cannot
// read. Pieces never cross a page, so a readable page before an unreadable
// one is read in full.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/win32.h"

namespace {

const uintptr_t kPage = 4096;

// Writes the piece into the pipe and reads it back into out; false when the
// kernel could not read the piece.
bool CopyPiece(int fds[2], const char *p, size_t n, char *out) {
    ssize_t w;
    do
        w = write(fds[1], p, n);
    while (w < 0 && errno == EINTR);
    if (w != ssize_t(n))
        return false;
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fds[0], out + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

} // namespace

BOOL IsBadStringPtrA(LPCSTR text, uintptr_t maxBytes) {
    if (!text)
        return TRUE;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return TRUE;
    char piece[kPage];
    BOOL bad = FALSE;
    uintptr_t done = 0;
    while (done < maxBytes) {
        uintptr_t address = uintptr_t(text) + done;
        size_t n = size_t(kPage - address % kPage);
        if (n > maxBytes - done)
            n = size_t(maxBytes - done);
        if (!CopyPiece(fds, text + done, n, piece)) {
            bad = TRUE;
            break;
        }
        if (memchr(piece, 0, n))
            break;
        done += n;
    }
    close(fds[0]);
    close(fds[1]);
    return bad;
}
