// The reader the signer and the verifier take a file's bytes through.
#include "crypto/zrsig.h"
#include "files/zrfile.h"

namespace {

int64_t ReadFileBytes(void *context, void *buffer, int64_t count) {
    return ZR_FileRead(*static_cast<zrvalue *>(context), buffer, count);
}

int64_t SeekFile(void *context, int64_t offset, int32_t origin) {
    return ZR_FileSeek(*static_cast<zrvalue *>(context), offset, origin);
}

} // namespace

void ZR_FileSigReader(zrsigreader *reader, zrvalue *file) {
    reader->read = ReadFileBytes;
    reader->seek = SeekFile;
    reader->context = file;
}
