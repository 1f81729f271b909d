// File times as (date << 32) | time with decimal date and time numbers.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"

namespace {

// A null instance, or one without utc set, means local time.
bool UseUtc(const zrinstance *inst) {
    return inst && inst->utc;
}

} // namespace

// Uses the narrow name when given, otherwise the wide one. Any failed step returns 0.
int64_t ZR_FileGetTime(zrinstance *inst, const char *name, const uint16_t *wideName) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    BOOL ok = name       ? GetFileAttributesExA(name, GetFileExInfoStandard, &data)
              : wideName ? GetFileAttributesExW(reinterpret_cast<LPCWSTR>(wideName),
                                                GetFileExInfoStandard, &data)
                         : FALSE;
    if (!ok)
        return 0;
    FILETIME when = data.ftLastWriteTime;
    // The last write time is kept in UTC only when UseUtc is true. Otherwise it is turned into
    // local time first.
    if (!UseUtc(inst) && !FileTimeToLocalFileTime(&data.ftLastWriteTime, &when))
        return 0;
    SYSTEMTIME fields;
    if (!FileTimeToSystemTime(&when, &fields))
        return 0;
    // Combined in unsigned arithmetic: the bit pattern is the result.
    uint32_t date = fields.wYear * 10000u + fields.wMonth * 100u + fields.wDay;
    // For example, hour 13, minute 5 and second 9 give 130509. The date fills the high 32 bits and
    // stays below 2^31, so the results order by time as signed values.
    uint32_t time = fields.wHour * 10000u + fields.wMinute * 100u + fields.wSecond;
    return int64_t((uint64_t(date) << 32) | time);
}

int64_t ZR_FileGetTimeByItem(zrinstance *inst, zrvalue *slot) {
    if (ZR_SlotType(slot) == ZR_TYPE_BSTRING)
        return ZR_FileGetTime(inst, nullptr, ZR_TextItemWide(slot));
    return ZR_FileGetTime(inst, ZR_SlotTextNoInstance(slot), nullptr);
}

// Takes decimal numbers in the same form ZR_FileGetTime returns. Returns 0 on success and 1 on any
// failure.
int32_t ZR_FileSetTime(zrinstance *inst, const char *name, int32_t date, int32_t time) {
    // Checked before the file is opened, so a bad date leaves it untouched.
    SYSTEMTIME fields = {};
    // Fields are split by division, so time 130509 gives 13, 5 and 9. SystemTimeToFileTime then
    // rejects fields out of range, such as month 13.
    fields.wYear = WORD(date / 10000);
    fields.wMonth = WORD(date / 100 % 100);
    fields.wDay = WORD(date % 100);
    fields.wHour = WORD(time / 10000);
    fields.wMinute = WORD(time / 100 % 100);
    fields.wSecond = WORD(time % 100);
    FILETIME stamp;
    if (date < 0 || time < 0 || !SystemTimeToFileTime(&fields, &stamp))
        return 1;
    if (!UseUtc(inst)) {
        FILETIME local = stamp;
        // A local stamp is turned into UTC, the form SetFileTime takes.
        if (!LocalFileTimeToFileTime(&local, &stamp))
            return 1;
    }
    HANDLE file =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    // The one stamp is set as the creation, access and write times alike.
    BOOL ok = SetFileTime(file, &stamp, &stamp, &stamp);
    CloseHandle(file);
    return ok ? 0 : 1;
}
