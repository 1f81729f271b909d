// The memory a gzip open takes, as the system counts it: the resident peak
// of a child process that does nothing but the open, against a child that
// does nothing at all. The heap's own byte counter cannot see what the C
// library copies when it grows a block.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "files/zrfile.h"
#include "open_fixture.h"

namespace {

// The resident peak in KB of a forked child that runs work and exits with
// its result (0 for success); -1 when the child failed.
long ChildPeakKb(const std::function<bool()> &work) {
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    struct rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// Several members of zeros, each compressed to a fraction of a megabyte: the
// content grows past what the last member's trailer states, so the buffer
// that holds it grows several times, by a quarter each time. Growing must
// neither copy it (the old and the new block at once: 1.6 to 2 times the
// content) nor touch the room it has not filled yet (up to 1.25 times): the
// resident peak stays within an eighth over the content, plus 16 MB for the
// inflater and the test program's own slack.
TEST_F(OpenTest, ResidentPeakOfSeveralMembersStaysNearTheContent) {
    if (!*ZR_TEST_GZIP)
        GTEST_SKIP() << kNeedsHostShell;
    const long memberMb = 96;
    Shell("head -c " + std::to_string(memberMb << 20) +
          " /dev/zero | gzip -1 -c > zeros.gz && cat zeros.gz zeros.gz zeros.gz > three.gz && "
          "cat zeros.gz zeros.gz > two.gz");
    struct Row {
        const char *name;
        long members;
    } const rows[] = {{"zeros.gz", 1}, {"two.gz", 2}, {"three.gz", 3}};

    long idle = ChildPeakKb([] { return true; });
    ASSERT_GT(idle, 0);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const long contentKb = row.members * memberMb * 1024;
        long peak = ChildPeakKb([&] {
            uint32_t code = 0;
            zrvalue file = ZR_FileOpenChecked(nullptr, row.name, nullptr, ZR_FileKindData, &code);
            zrfile *record = ZR_FileItemGet(file);
            return record != nullptr && record->size == int64_t(contentKb) * 1024;
        });
        ASSERT_GT(peak, 0) << "the open failed or gave another size";
        EXPECT_LE(peak - idle, contentKb + contentKb / 8 + 16 * 1024)
            << "content " << contentKb << " KB";
    }
}

} // namespace
