#include <cstring>

#include "crypto/zrsig.h"
#include "platform/win32.h"

namespace {

const char *const kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

char *ZR_SigAppendHeaderLine(char *end, uint32_t bits, const char *comment) {
    SYSTEMTIME now;
    GetSystemTime(&now);
    // The clock's fields index the name tables; keep them inside.
    const char *weekday = kWeekdays[now.wDayOfWeek % 7];
    const char *month = kMonths[now.wMonth >= 1 && now.wMonth <= 12 ? now.wMonth - 1 : 0];
    end += wsprintfA(end, "# %d bits, %s %s %2d %02d:%02d:%02d %4d\r\n", int(bits), weekday, month,
                     int(now.wDay), int(now.wHour), int(now.wMinute), int(now.wSecond),
                     int(now.wYear));
    if (!comment || !*comment)
        return end;
    size_t length = strlen(comment);
    end = ZR_StrCopyEnd(end, comment);
    // A comment that runs into the "Bytes:" line would hide that label from
    // readers that take names anywhere.
    if (comment[length - 1] != '\n')
        end = ZR_StrCopyEnd(end, "\r\n");
    return end;
}
