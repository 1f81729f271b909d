// The gzip step of the compiled script: the whole image is deflated in one
// call and framed as one gzip member, written through the file layer.
#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "compiler/zrc.h"
#include "files/zrfile.h"
#include "runtime/zrruntime.h"

namespace {

// Deflate level of the compiled script: as small as zlib's best on these
// images and many times faster.
const int kLevel = 6;

void PutU32(std::vector<uint8_t> *out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++)
        (*out)[at + i] = uint8_t(value >> (8 * i));
}

} // namespace

bool GzipImage(const void *bytes, uint64_t size, std::vector<uint8_t> *member) {
    if (size > 0xFFFFFFFFu || (size && !bytes))
        return false;
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(kLevel);
    if (!compressor)
        return false;
    // No mtime, no name, "NTFS" as the system: the header our gzip writer
    // writes.
    const uint8_t header[10] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0x0B};
    // The bound is far above what the image deflates to: the scratch stays
    // uninitialised so that only the pages written are ever touched.
    size_t bound = libdeflate_deflate_compress_bound(compressor, size_t(size));
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[bound]);
    size_t deflated =
        scratch ? libdeflate_deflate_compress(compressor, bytes, size_t(size), scratch.get(), bound)
                : 0;
    libdeflate_free_compressor(compressor);
    if (deflated == 0)
        return false;
    member->assign(sizeof header + deflated + 8, 0);
    memcpy(member->data(), header, sizeof header);
    memcpy(member->data() + sizeof header, scratch.get(), deflated);
    size_t end = sizeof header + deflated;
    PutU32(member, end, libdeflate_crc32(0, bytes, size_t(size)));
    PutU32(member, end + 4, uint32_t(size));
    return true;
}

bool WriteFileBytes(const char *path, const std::vector<uint8_t> &bytes) {
    // The write open drops "disk:" whole, so the stream replaces exactly
    // the file the image went to, whatever prefix the path itself carries.
    std::string name = std::string("disk:") + path;
    zrvalue file = ZR_FileOpenWrite(nullptr, name.c_str());
    if (file == 0)
        return false;
    int64_t length = int64_t(bytes.size());
    bool ok = ZR_FileWrite(file, bytes.data(), length) == length;
    ok = ZR_FileClose(file) && ok;
    ZR_ItemRelease(file);
    return ok;
}

bool GzipFile(const char *path, const void *bytes, uint64_t size) {
    std::vector<uint8_t> member;
    return GzipImage(bytes, size, &member) && WriteFileBytes(path, member);
}
