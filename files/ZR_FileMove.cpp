// Thin wrappers over the layer's move and delete: the layer already refuses
// to replace an existing entry and to delete read-only files.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"

int32_t ZR_FileMove(zrinstance *inst, const char *from, const char *to) {
    (void)inst;
    return MoveFileA(from, to);
}

int32_t ZR_FileDelete(zrinstance *inst, const char *name) {
    (void)inst;
    return DeleteFileA(name);
}
