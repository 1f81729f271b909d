// Signature blocks: a block of text at the end of a file that carries an RSA
// signature over the bytes before it.
#ifndef ZR_CRYPTO_ZRSIG_H
#define ZR_CRYPTO_ZRSIG_H

#include <cstdint>

#include "crypto/rsa/rsa.h"

#define ZR_SIG_BEGIN_MARKER "# Begin Morvenlith Signature\r\n"
#define ZR_SIG_BEGIN_LENGTH 30
#define ZR_SIG_END_MARKER "# End Morvenlith Signature\r\n"
#define ZR_SIG_END_LENGTH 28

// Room ZR_SigMake's output text needs, its NUL included.
#define ZR_SIG_TEXT_SIZE 10984
// Bytes at the end of a file searched for its block.
#define ZR_SIG_SCRATCH_SIZE 16384

// The digests and length of signed bytes, compared as one 56-byte record.
// length is the signed byte count, most significant byte first.
struct zrsigdigest {
    uint8_t sha256[32];
    uint8_t md5[16];
    uint8_t length[8];
};

// Where the signer and the verifier read a file's bytes from, when they are
// not given in memory: read takes up to count bytes from the current position
// into buffer and returns how many came (below 1 at the end or on failure);
// seek moves to offset from origin (0 start, 1 current position, 2 end) and
// returns the new position, or -1. Both get context. The file layer makes
// one over a FILE (ZR_FileSigReader).
struct zrsigreader {
    int64_t (*read)(void *context, void *buffer, int64_t count);
    int64_t (*seek)(void *context, int64_t offset, int32_t origin);
    void *context;
};

// Bytes from the last block's Begin marker to the end of the buffer, or -1
// when the buffer holds no End marker with a Begin marker before it.
int64_t ZR_SigFindBlock(const uint8_t *buffer, int64_t length);

// Finds the block at the end of the data or of the reader's file (a null
// reader: the data) unless *block is already given, and returns the signed
// length: the size without the block found. With a reader, *data points into
// scratch and the file is rewound to offset 0 afterwards.
int64_t ZR_SigLocate(const uint8_t **data, int64_t *length, const zrsigreader *reader,
                     const uint8_t **block, int64_t *blockLength, uint8_t *scratch,
                     int64_t scratchSize);

// SHA-256 and MD5 of the data (or of the reader's file from its current
// position) over signedLength bytes; the record's length field gets
// signedLength. A null record does nothing.
void ZR_SigDigest(zrsigdigest *digest, const uint8_t *data, int64_t length,
                  const zrsigreader *reader, int64_t signedLength);

// Writes the block that signs the data or the reader's file into output (room for
// ZR_SIG_TEXT_SIZE bytes) and returns its length; 0 with an empty text when
// there is nothing to sign, the comment is refused (ZR_SigCommentAllowed),
// the plaintext needs more RSA bytes than a verifier decodes, or the RSA
// step fails.
// With signedLength given, a block already at the end is left out of what
// is signed and the signed length is stored on success.
int64_t ZR_SigMake(const RsaPrivateKey *key, char *output, const uint8_t *data, int64_t length,
                   const zrsigreader *reader, const char *comment, uint64_t *signedLength);

// Reads the "bytes", "sha256" and "md5" entries of a plaintext into the
// record and returns the length read; 0 and nothing done for a null record.
uint64_t ZR_SigParseText(zrsigdigest *digest, const char *text, int64_t length);

// 0 when the signature verifies, 1 on a digest mismatch, -1 when malformed.
// reader reads the file to check, or is null to check data. A null key checks
// with the built-in public key. A key of 0 bits (one that could not be
// read) or whose public exponent is below 65537 verifies nothing (-1).
int32_t ZR_SigVerify(const RsaPublicKey *key, const uint8_t *data, int64_t length,
                     const zrsigreader *reader, const uint8_t *block, int64_t blockLength);

// Pieces of the plaintext writer. Each appends at end, keeps the text
// NUL-terminated and returns the new end.
char *ZR_SigAppendHeaderLine(char *end, uint32_t bits, const char *comment);
char *ZR_SigAppendHexField(char *end, const char *label, const uint8_t *bytes, int64_t count);
// Removes the leading "00" pairs of a hexadecimal text in place.
void ZR_HexStripLeadingZeros(char *hex);
// Copies source with its NUL; returns the address of the copied NUL.
char *ZR_StrCopyEnd(char *destination, const char *source);

// True when a comment may go into a plaintext: it holds neither marker nor
// any field label.
bool ZR_SigCommentAllowed(const char *comment);
// Reads the fixed tail ("Bytes:", "SHA256:", "MD5:" lines) that ends a
// plaintext without its End marker; false when it is absent or malformed.
bool ZR_SigReadTail(zrsigdigest *digest, const char *text, int64_t length);

#endif
