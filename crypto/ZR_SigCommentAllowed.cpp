// A comment goes into the signed plaintext as it is. The RSA blocks of a
// signature are not chained, so a comment that spells a marker or a field
// line could be cut or spliced into a block for other data; the signer
// refuses such comments rather than let a verifier tell them apart.
#include <cstring>

#include "crypto/zrsig.h"
#include "runtime/zrruntime.h"

namespace {

const char *const kFieldNames[] = {"bytes", "sha256", "md5"};

int LowerAscii(int ch) {
    return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch;
}

// True when text starts with name in any letter case, then blanks and a
// colon. The comment's NUL is a blank to ZR_IsBlankChar, so it stops the
// walk explicitly.
bool FieldLabelAt(const char *text, const char *name) {
    for (; *name; ++name, ++text)
        if (LowerAscii(static_cast<unsigned char>(*text)) != *name)
            return false;
    while (*text && *text != ':' && ZR_IsBlankChar(static_cast<unsigned char>(*text)))
        ++text;
    return *text == ':';
}

} // namespace

bool ZR_SigCommentAllowed(const char *comment) {
    if (!comment)
        return true;
    if (strstr(comment, "# Begin Morvenlith Signature") ||
        strstr(comment, "# End Morvenlith Signature"))
        return false;
    // Every offset, with no line state: a splice can start a block anywhere.
    for (const char *p = comment; *p; ++p)
        for (const char *name : kFieldNames)
            if (FieldLabelAt(p, name))
                return false;
    return true;
}
