// Test-only command line over the hashes, AES, RC4 and the RSA library, so
// that tests/crypto/openssl_interop.py can set them against python3 and the
// openssl command line:
//
//   cryptotool md5|sha1|sha256 FILE [SPLITS]     digest in hex; SPLITS like 3,64,65
//   cryptotool aes-enc|aes-dec KEYHEX FILE       the buffer call's result in hex
//   cryptotool rc4 KEYHEX FILE [CHUNK]           keystream applied in CHUNK-byte calls
//   cryptotool rsa-sign|rsa-recover|rsa-encrypt|rsa-decrypt|rsa-raw-pub|rsa-raw-priv
//              KEYFILE IN OUT [SEEDHEX]          one block; the pool is seeded with
//                                                SEEDHEX (else 256 bytes of /dev/urandom)
//
// Over key texts, the chunked operations and signature blocks:
//
//   cryptotool key-parse KEYTEXT pub|priv|both   bits and the fields read, in hex
//   cryptotool chunk-priv-enc|chunk-pub-enc|chunk-priv-dec|chunk-pub-dec
//              KEYTEXT IN OUT                    the chunked operation over the
//                                                whole file; KEYTEXT "-" is no key
//                                                (the built-in one); the pool is
//                                                seeded from the system
//   cryptotool sig-make KEYTEXT DATA OUT [options]
//              --file                            read DATA as a FILE, not memory
//              --comment-hex HEX                 the comment (default: none)
//              --signed-length                   pass the signed-length pointer
//              --time "YYYY-MM-DD HH:MM:SS"      UTC clock (default 2023-01-01 00:00:00)
//                                                prints the length returned (and
//                                                "signed N"); the text goes to OUT
//   cryptotool sig-verify KEYTEXT|- DATA [--file] [--block BLOCKFILE]
//                                                prints ZR_SigVerify's result
//
// A failing RSA operation prints "status 0x..." on standard error and exits
// with 2; usage errors exit with 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/rsa/rsa.h"
#include "crypto/zrcrypto.h"
#include "crypto/zrrsakey.h"
#include "crypto/zrsig.h"
#include "files/zrfile.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "tests/crypto/rsa/testkeys.h"

namespace {

// Byte buffers for files, keys and results throughout the tool.
typedef std::vector<uint8_t> Bytes;

// Reads the whole file in binary, so CR LF pairs and zero bytes stay as they are; false only when
// the file cannot be opened.
bool ReadFile(const char *path, Bytes *out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    out->assign(s.begin(), s.end());
    return true;
}

bool WriteFile(const char *path, const uint8_t *data, size_t length) {
    FILE *f = fopen(path, "wb");
    if (f == nullptr)
        return false;
    bool ok = fwrite(data, 1, length, f) == length;
    // fclose runs even after a short write; both must succeed for true.
    return fclose(f) == 0 && ok;
}

// Exit code 1 marks a usage error, apart from the 2 that a failing RSA status gives.
int Usage() {
    fprintf(
        stderr,
        "usage: cryptotool md5|sha1|sha256 FILE [SPLITS]\n"
        "       cryptotool aes-enc|aes-dec KEYHEX FILE\n"
        "       cryptotool rc4 KEYHEX FILE [CHUNK]\n"
        "       cryptotool rsa-sign|rsa-recover|rsa-encrypt|rsa-decrypt|rsa-raw-pub|rsa-raw-priv "
        "KEYFILE IN OUT [SEEDHEX]\n"
        "       cryptotool key-parse KEYTEXT pub|priv|both\n"
        "       cryptotool chunk-priv-enc|chunk-pub-enc|chunk-priv-dec|chunk-pub-dec KEYTEXT IN "
        "OUT\n"
        "       cryptotool sig-make KEYTEXT DATA OUT [--file] [--comment-hex HEX] [--signed-length]"
        " [--time \"YYYY-MM-DD HH:MM:SS\"]\n"
        "       cryptotool sig-verify KEYTEXT|- DATA [--file] [--block BLOCKFILE]\n");
    return 1;
}

// Feeds the data in pieces cut at the given offsets, so a test can check that split updates give
// the same digest as one call.
template <class Context, size_t N>
std::string Digest(const Bytes &data, const std::vector<size_t> &splits, void (*init)(Context *),
                   void (*update)(Context *, const uint8_t *, uint32_t),
                   void (*final)(Context *, uint8_t *)) {
    Context context;
    init(&context);
    size_t at = 0;
    for (size_t split : splits) {
        // Offsets that go backwards or past the end are skipped. With 100 bytes and splits
        // 3,64,65, the updates take 3, 61, 1 and then the last 35 bytes; splits 10,5 give 10 and
        // then 90.
        if (split < at || split > data.size())
            continue;
        update(&context, data.data() + at, (uint32_t)(split - at));
        at = split;
    }
    // The remainder always goes in a last update, which may hold zero bytes.
    update(&context, data.data() + at, (uint32_t)(data.size() - at));
    uint8_t digest[N];
    final(&context, digest);
    return testkeys::ToHex(digest, N);
}

int Hash(const std::string &command, const Bytes &data, const char *splitText) {
    std::vector<size_t> splits;
    if (splitText != nullptr) {
        std::istringstream in(splitText);
        std::string part;
        // strtoull turns a non-numeric part into 0, which becomes a split of no bytes.
        while (std::getline(in, part, ','))
            splits.push_back((size_t)strtoull(part.c_str(), nullptr, 10));
    }
    std::string hex;
    // Only md5, sha1 and sha256 reach here, so anything not md5 or sha1 is sha256.
    if (command == "md5")
        hex = Digest<zrmd5, 16>(data, splits, ZR_Md5Init, ZR_Md5Update, ZR_Md5Final);
    else if (command == "sha1")
        hex = Digest<zrsha1, 20>(data, splits, ZR_Sha1Init, ZR_Sha1Update, ZR_Sha1Final);
    else
        hex = Digest<zrsha256, 32>(data, splits, ZR_Sha256Init, ZR_Sha256Update, ZR_Sha256Final);
    printf("%s\n", hex.c_str());
    return 0;
}

int Aes(const std::string &command, const Bytes &key, Bytes data) {
    zraes context;
    // The key length goes in bits, so 16 key bytes become 128; a nonzero return rejects the size.
    if (ZR_AesSetKey(&context, key.data(), (uint32_t)key.size() * 8) != 0) {
        fprintf(stderr, "bad AES key size\n");
        return 1;
    }
    // The buffer call works in place on this copy of the data, which is then printed in hex.
    if (command == "aes-enc")
        ZR_AesEncryptBuffer(&context, data.data(), (int32_t)data.size());
    else
        ZR_AesDecryptBuffer(&context, data.data(), (int32_t)data.size());
    printf("%s\n", testkeys::ToHex(data).c_str());
    return 0;
}

int Rc4(const Bytes &key, Bytes data, const char *chunkText) {
    zrrc4 context;
    // The context is zeroed before the key is set.
    memset(&context, 0, sizeof context);
    if (ZR_Rc4SetKey(&context, key.data(), (uint32_t)key.size()) != 0) {
        fprintf(stderr, "empty RC4 key\n");
        return 1;
    }
    // With no CHUNK, the whole data goes in one call; 0 becomes 1 so the loop always advances.
    size_t chunk = chunkText != nullptr ? (size_t)strtoull(chunkText, nullptr, 10) : data.size();
    if (chunk == 0)
        chunk = 1;
    // Ten bytes with CHUNK 4 make calls of 4, 4 and 2; the keystream carries across calls, so the
    // hex should match one call over all the data.
    for (size_t at = 0; at < data.size(); at += chunk) {
        size_t n = data.size() - at < chunk ? data.size() - at : chunk;
        ZR_Rc4Crypt(&context, data.data() + at, (uint32_t)n);
    }
    printf("%s\n", testkeys::ToHex(data).c_str());
    return 0;
}

bool SeedPool(RandomPool *pool, const char *seedHex) {
    Bytes seed;
    if (seedHex != nullptr) {
        // A given seed makes the pool's output the same on every run, so padded results can be
        // compared with fixed ones.
        seed = testkeys::FromHex(seedHex);
    } else {
        seed.resize(256);
        FILE *f = fopen("/dev/urandom", "rb");
        if (f == nullptr || fread(seed.data(), 1, seed.size(), f) != seed.size()) {
            if (f != nullptr)
                fclose(f);
            return false;
        }
        fclose(f);
    }
    // The pool is reset before it is mixed, so only this seed and its zero top-up feed it.
    RandomPoolInit(pool);
    RandomPoolMix(pool, seed.data(), (uint32_t)seed.size());
    uint32_t needed = 0;
    RandomPoolBytesNeeded(&needed, pool);
    if (needed != 0) { // a short seed is topped up with zero bytes
        Bytes zeros(needed, 0);
        RandomPoolMix(pool, zeros.data(), needed);
    }
    return true;
}

int Rsa(const std::string &command, const char *keyFile, const char *inFile, const char *outFile,
        const char *seedHex) {
    Bytes keyText, input;
    if (!ReadFile(keyFile, &keyText) || !ReadFile(inFile, &input)) {
        fprintf(stderr, "cannot read the key or the input\n");
        return 1;
    }
    // The key records live in static storage, so each run of Rsa overwrites the previous records.
    static RsaPrivateKey priv;
    static RsaPublicKey pub;
    int fields = testkeys::ParsePrivateKey(std::string(keyText.begin(), keyText.end()), &priv);
    bool isPublic =
        command == "rsa-recover" || command == "rsa-encrypt" || command == "rsa-raw-pub";
    // The count of fields ParsePrivateKey read: a public operation accepts two, a private one
    // needs eight.
    if (fields < (isPublic ? 2 : 8)) {
        fprintf(stderr, "unusable key file\n");
        return 1;
    }
    // The public record is derived from the private one, so one key file serves all six
    // operations.
    testkeys::PublicOf(priv, &pub);
    RandomPool pool;
    if (!SeedPool(&pool, seedHex)) {
        fprintf(stderr, "no seed\n");
        return 1;
    }
    uint8_t out[RSA_MAX_BYTES];
    uint64_t length = 0;
    RsaError status;
    if (command == "rsa-sign")
        status = RsaPrivateEncryptBlock(out, &length, input.data(), input.size(), &priv);
    else if (command == "rsa-recover")
        status = RsaPublicDecryptBlock(out, &length, input.data(), input.size(), &pub);
    else if (command == "rsa-encrypt")
        status = RsaPublicEncryptBlock(out, &length, input.data(), input.size(), &pub, &pool);
    else if (command == "rsa-decrypt")
        status = RsaPrivateDecryptBlock(out, &length, input.data(), input.size(), &priv, &pool);
    else if (command == "rsa-raw-pub")
        status = RsaPublicRaw(out, &length, input.data(), input.size(), &pub);
    else
        status = RsaPrivateRaw(out, &length, input.data(), input.size(), &priv, &pool);
    // The pool is wiped whatever the status was.
    RandomPoolWipe(&pool);
    // A failing status is printed in hex and gives exit 2, which the script tells apart from usage
    // and file errors.
    if (status != 0) {
        fprintf(stderr, "status 0x%x\n", status);
        return 2;
    }
    if (!WriteFile(outFile, out, length)) {
        fprintf(stderr, "cannot write %s\n", outFile);
        return 1;
    }
    return 0;
}

// ---- Key texts, chunked operations, signature blocks ----------------------

// A field in hex without its leading zero bytes ("00" for zero).
std::string FieldHex(const uint8_t *field, size_t size) {
    // Leading zero bytes are skipped: a field 00 00 01 02 prints as 0102, and an all-zero field
    // prints as 00.
    size_t at = 0;
    while (at < size && field[at] == 0)
        at++;
    return at == size ? std::string("00") : testkeys::ToHex(field + at, size - at);
}

bool ReadText(const char *path, std::string *text) {
    Bytes bytes;
    if (!ReadFile(path, &bytes))
        return false;
    text->assign(bytes.begin(), bytes.end());
    return true;
}

int KeyParse(const char *keyFile, const std::string &records) {
    std::string text;
    if (!ReadText(keyFile, &text) || (records != "pub" && records != "priv" && records != "both"))
        return Usage();
    static RsaPublicKey pub;
    static RsaPrivateKey priv;
    // Zeroing first makes any field the parser did not fill print as 00.
    memset(&pub, 0, sizeof pub);
    memset(&priv, 0, sizeof priv);
    // A record that is not asked for is passed as null, so the parser's handling of an absent
    // record is what gets tested.
    bool withPublic = records != "priv", withPrivate = records != "pub";
    uint32_t bits = ZR_RsaKeyParseText(withPublic ? &pub : nullptr, withPrivate ? &priv : nullptr,
                                       text.data(), (int64_t)text.size());
    printf("bits %u\n", bits);
    if (withPublic) {
        printf("public.bits %u\n", pub.bits);
        printf("public.modulus %s\n", FieldHex(pub.modulus, sizeof pub.modulus).c_str());
        printf("public.exponent %s\n", FieldHex(pub.exponent, sizeof pub.exponent).c_str());
    }
    if (withPrivate) {
        const struct {
            const char *name;
            const uint8_t *field;
            size_t size;
        } fields[] = {
            {"modulus", priv.modulus, sizeof priv.modulus},
            {"publicexponent", priv.publicExponent, sizeof priv.publicExponent},
            {"privateexponent", priv.privateExponent, sizeof priv.privateExponent},
            {"prime1", priv.prime1, sizeof priv.prime1},
            {"prime2", priv.prime2, sizeof priv.prime2},
            {"exponent1", priv.exponent1, sizeof priv.exponent1},
            {"exponent2", priv.exponent2, sizeof priv.exponent2},
            {"coefficient", priv.coefficient, sizeof priv.coefficient},
        };
        printf("private.bits %u\n", priv.bits);
        for (const auto &f : fields)
            printf("private.%s %s\n", f.name, FieldHex(f.field, f.size).c_str());
    }
    return 0;
}

int Chunked(const std::string &command, const char *keyFile, const char *inFile,
            const char *outFile) {
    static RsaPublicKey pub;
    static RsaPrivateKey priv;
    memset(&pub, 0, sizeof pub);
    memset(&priv, 0, sizeof priv);
    // "-" sends a null public record to the public operations; the private operations then get the
    // zeroed private record.
    bool noKey = strcmp(keyFile, "-") == 0;
    std::string text;
    Bytes input;
    if ((!noKey && !ReadText(keyFile, &text)) || !ReadFile(inFile, &input)) {
        fprintf(stderr, "cannot read the key or the input\n");
        return 1;
    }
    if (!noKey)
        ZR_RsaKeyParseText(&pub, &priv, text.data(), (int64_t)text.size());
    // Room for any result: a k-byte block carries k - 11 bytes with
    // 12 <= k <= 512, so n bytes take at most 12 n bytes plus one last block;
    // deciphering only shrinks.
    Bytes out(input.size() * 12 + RSA_MAX_BYTES);
    // The chunked call reports the number of bytes it wrote in total.
    uint64_t total = 0;
    RandomPool pool;
    // The pool is seeded from the system, so padded output differs from run to run.
    ZR_RandomSeed(&pool);
    // Empty input is passed as a null pointer with length 0.
    const uint8_t *in = input.empty() ? nullptr : input.data();
    int64_t length = (int64_t)input.size();
    RsaError status;
    if (command == "chunk-priv-enc")
        status = ZR_RsaPrivateEncrypt(out.data(), &total, in, length, &priv);
    else if (command == "chunk-pub-enc")
        status = ZR_RsaPublicEncrypt(out.data(), &total, in, length, noKey ? nullptr : &pub, &pool);
    else if (command == "chunk-priv-dec")
        status = ZR_RsaPrivateDecrypt(out.data(), &total, in, length, &priv, &pool);
    else
        status = ZR_RsaPublicDecrypt(out.data(), &total, in, length, noKey ? nullptr : &pub);
    RandomPoolWipe(&pool);
    if (status != 0) {
        fprintf(stderr, "status 0x%x\n", status);
        return 2;
    }
    // The reported length is checked against the buffer before anything is written.
    if (total > out.size() || !WriteFile(outFile, out.data(), (size_t)total)) {
        fprintf(stderr, "cannot write %s\n", outFile);
        return 1;
    }
    return 0;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so February ends it and a leap day is its last day.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = (unsigned)(y - era * 400);
    unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Tracing 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 −
    // 719468 = 0.
    return era * 146097 + (int64_t)doe - 719468;
}

bool FixClock(const char *when, PlatformFakeClock *clock) {
    unsigned year, month, day, hour, minute, second;
    // The year range is the one a SYSTEMTIME can convert to a file time; a day of 31 is accepted
    // in any month.
    if (sscanf(when, "%u-%u-%u %u:%u:%u", &year, &month, &day, &hour, &minute, &second) != 6 ||
        month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 ||
        year < 1601 || year > 30827)
        return false;
    memset(clock, 0, sizeof *clock);
    clock->frequency = 1000;
    SYSTEMTIME &t = clock->utc;
    t.wYear = (WORD)year;
    t.wMonth = (WORD)month;
    t.wDay = (WORD)day;
    t.wHour = (WORD)hour;
    t.wMinute = (WORD)minute;
    t.wSecond = (WORD)second;
    int64_t days = DaysFromCivil(year, month, day);
    // For 2023-01-01, days is 19358, 19358 % 7 = 3 and (3 + 7 + 4) % 7 = 0, which is Sunday in
    // SYSTEMTIME.
    t.wDayOfWeek = (WORD)(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    // Local time equals UTC, so the block header does not depend on the host's time zone.
    clock->local = t;
    PlatformSetFakeClock(clock);
    return true;
}

// The file layer takes program paths: a host path under "/" is Z:'s.
std::string ProgramPath(const char *hostPath) {
    char *full = realpath(hostPath, nullptr);
    // When realpath fails, for example on a missing file, the path is used as given.
    std::string path = full != nullptr ? full : hostPath;
    free(full);
    for (char &c : path) {
        if (c == '/')
            c = '\\';
    }
    // /tmp/a.bin becomes Z:\tmp\a.bin.
    return "Z:" + path;
}

// An OS handle over the file for reading, or 0.
zrvalue OpenForReading(const char *hostPath) {
    uint64_t handle = ZR_FileOsOpen(ProgramPath(hostPath).c_str(), 1, 0);
    // Failure is reported as 0, because FileReader reads 0 as no file.
    if (handle == (uint64_t)(uintptr_t)INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot open %s\n", hostPath);
        return 0;
    }
    return handle;
}

// The signature code's reader over *file, or null for no file (the data in
// memory is signed or checked).
const zrsigreader *FileReader(zrvalue *file) {
    // Static storage keeps the returned pointer valid after the call; the reader holds the address
    // of *file, so the caller's variable must stay in place until the signature call returns.
    static zrsigreader reader;
    if (*file == 0)
        return nullptr;
    ZR_FileSigReader(&reader, file);
    return &reader;
}

int SigMake(int argc, char **argv) {
    const char *keyFile = argv[2], *dataFile = argv[3], *outFile = argv[4];
    bool asFile = false, withSignedLength = false;
    bool hasComment = false;
    std::string comment;
    const char *when = "2023-01-01 00:00:00";
    // Options start after OUT. An option that needs a value but comes last falls to Usage, as does
    // any unknown word.
    for (int i = 5; i < argc; i++) {
        std::string option = argv[i];
        if (option == "--file") {
            asFile = true;
        } else if (option == "--signed-length") {
            withSignedLength = true;
        } else if (option == "--comment-hex" && i + 1 < argc) {
            Bytes bytes = testkeys::FromHex(argv[++i]);
            comment.assign(bytes.begin(), bytes.end());
            // An empty --comment-hex gives an empty comment, while no option passes a null one.
            hasComment = true;
        } else if (option == "--time" && i + 1 < argc) {
            when = argv[++i];
        } else {
            return Usage();
        }
    }
    static RsaPrivateKey priv;
    memset(&priv, 0, sizeof priv);
    std::string text;
    Bytes data;
    if (!ReadText(keyFile, &text) || (!asFile && !ReadFile(dataFile, &data))) {
        fprintf(stderr, "cannot read the key or the data\n");
        return 1;
    }
    // Only the private record is asked for; a key that fails to parse leaves it zeroed, and
    // ZR_SigMake gets to refuse it.
    ZR_RsaKeyParseText(nullptr, &priv, text.data(), (int64_t)text.size());
    static PlatformFakeClock clock;
    // The fake clock is set before the block is made and cleared after it, so the header time is
    // the one given.
    if (!FixClock(when, &clock)) {
        fprintf(stderr, "unusable time %s\n", when);
        return 1;
    }
    zrvalue file = 0;
    if (asFile && (file = OpenForReading(dataFile)) == 0)
        return 1;
    // Without the signed-length pointer the caller states the signed length:
    // the whole file.
    int64_t length = (int64_t)data.size();
    // With --file, the length is the file's size, taken from the end position of a stream opened
    // at its end.
    if (asFile) {
        std::ifstream in(dataFile, std::ios::binary | std::ios::ate);
        if (!in) {
            ZR_FileClose(file);
            return 1;
        }
        length = (int64_t)in.tellg();
    }
    static char output[ZR_SIG_TEXT_SIZE];
    uint64_t signedLength = 0;
    // Data of no bytes still needs an address: a null one means "nothing to sign".
    static const uint8_t empty[1] = {0};
    // With --file, the data pointer is null and the bytes come through the reader.
    const uint8_t *bytes = asFile ? nullptr : (data.empty() ? empty : data.data());
    int64_t made = ZR_SigMake(&priv, output, bytes, length, FileReader(&file),
                              hasComment ? comment.c_str() : nullptr,
                              withSignedLength ? &signedLength : nullptr);
    if (file != 0)
        ZR_FileClose(file);
    PlatformSetFakeClock(nullptr);
    printf("%lld\n", (long long)made);
    if (withSignedLength)
        printf("signed %llu\n", (unsigned long long)signedLength);
    // The length is printed even when negative; the text is written only when 0 <= made < the
    // buffer size.
    if (made < 0 || (size_t)made >= sizeof output ||
        !WriteFile(outFile, (const uint8_t *)output, (size_t)made)) {
        fprintf(stderr, "cannot write %s\n", outFile);
        return 1;
    }
    return 0;
}

int SigVerify(int argc, char **argv) {
    const char *keyFile = argv[2], *dataFile = argv[3];
    bool asFile = false;
    const char *blockFile = nullptr;
    // Options start after DATA.
    for (int i = 4; i < argc; i++) {
        std::string option = argv[i];
        if (option == "--file")
            asFile = true;
        else if (option == "--block" && i + 1 < argc)
            blockFile = argv[++i];
        else
            return Usage();
    }
    static RsaPublicKey pub;
    memset(&pub, 0, sizeof pub);
    bool noKey = strcmp(keyFile, "-") == 0;
    std::string text;
    Bytes data, block;
    if ((!noKey && !ReadText(keyFile, &text)) || (!asFile && !ReadFile(dataFile, &data)) ||
        (blockFile != nullptr && !ReadFile(blockFile, &block))) {
        fprintf(stderr, "cannot read the key, the data or the block\n");
        return 1;
    }
    if (!noKey)
        ZR_RsaKeyParseText(&pub, nullptr, text.data(), (int64_t)text.size());
    zrvalue file = 0;
    if (asFile && (file = OpenForReading(dataFile)) == 0)
        return 1;
    // Without --block, a null block lets the verifier find the block inside the data itself.
    int32_t result = ZR_SigVerify(
        noKey ? nullptr : &pub, asFile ? nullptr : data.data(), asFile ? 0 : (int64_t)data.size(),
        FileReader(&file), blockFile != nullptr ? block.data() : nullptr, (int64_t)block.size());
    if (file != 0)
        ZR_FileClose(file);
    // The result goes to standard output with exit 0, so the script reads any verdict as plain
    // text.
    printf("%d\n", result);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // Every command needs at least a verb and one argument; each branch below checks its own
    // further count.
    if (argc < 3)
        return Usage();
    std::string command = argv[1];
    if (command == "md5" || command == "sha1" || command == "sha256") {
        Bytes data;
        if (!ReadFile(argv[2], &data))
            return Usage();
        return Hash(command, data, argc > 3 ? argv[3] : nullptr);
    }
    if ((command == "aes-enc" || command == "aes-dec" || command == "rc4") && argc >= 4) {
        Bytes data;
        if (!ReadFile(argv[3], &data))
            return Usage();
        Bytes key = testkeys::FromHex(argv[2]);
        if (command == "rc4")
            return Rc4(key, data, argc > 4 ? argv[4] : nullptr);
        return Aes(command, key, data);
    }
    // A word starting with rsa- that is not one of the six falls through to Usage.
    if (command.rfind("rsa-", 0) == 0 && argc >= 5) {
        const char *known[] = {"rsa-sign",    "rsa-recover", "rsa-encrypt",
                               "rsa-decrypt", "rsa-raw-pub", "rsa-raw-priv"};
        for (const char *k : known) {
            if (command == k)
                return Rsa(command, argv[2], argv[3], argv[4], argc > 5 ? argv[5] : nullptr);
        }
    }
    if (command == "key-parse" && argc >= 4)
        return KeyParse(argv[2], argv[3]);
    if ((command == "chunk-priv-enc" || command == "chunk-pub-enc" || command == "chunk-priv-dec" ||
         command == "chunk-pub-dec") &&
        argc >= 5)
        return Chunked(command, argv[2], argv[3], argv[4]);
    if (command == "sig-make" && argc >= 5)
        return SigMake(argc, argv);
    if (command == "sig-verify" && argc >= 4)
        return SigVerify(argc, argv);
    return Usage();
}
