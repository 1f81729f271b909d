// RC4 against RFC 6229 and the keystream's persistence between calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "crypto/zrcrypto.h"
#include "vectors.h"

namespace {

// Copies each char of the string as one byte, so embedded zero bytes (as in std::string(16, '\0'))
// are kept and the length is text.size().
std::vector<uint8_t> Bytes(const std::string &text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Each offset is reached by running the keystream over zero bytes in chunks
// of the given size, so the state must carry over from call to call.
TEST(Rc4, Rfc6229KeystreamInChunks) {
    // Each vector file paired with the key length its KEY fields must decode to: 5, 16 and 32
    // bytes.
    struct {
        const char *file;
        size_t keyBytes;
    } const files[] = {
        {"rc4/rfc-6229-40.txt", 5}, {"rc4/rfc-6229-128.txt", 16}, {"rc4/rfc-6229-256.txt", 32}};
    for (const auto &f : files) {
        std::vector<zrvectorrecord> records = ReadVectorFile(f.file);
        // A short or misread file stops the test here rather than passing with fewer checks; the
        // 36 records must then fall under exactly two distinct KEY strings.
        ASSERT_EQ(36u, records.size()) << f.file;
        // Groups the records by their KEY hex text, so each key is set once and its keystream is
        // generated once per chunk size for all of its offsets.
        std::map<std::string, std::vector<const zrvectorrecord *>> byKey;
        for (const zrvectorrecord &record : records)
            byKey[record.fields.at("KEY")].push_back(&record);
        ASSERT_EQ(2u, byKey.size()) << f.file;
        for (const auto &entry : byKey) {
            std::vector<uint8_t> key = FromHex(entry.first);
            ASSERT_EQ(f.keyBytes, key.size());
            // end becomes one past the last keystream byte any record needs: the largest OFFSET
            // plus its 16 bytes. For a largest offset of 4096 that is 4112 bytes.
            size_t end = 0;
            for (const zrvectorrecord *record : entry.second)
                end = std::max<size_t>(end, std::stoul(record->fields.at("OFFSET")) + 16);
            // Chunks of 1 and 7 bytes cross every 16-byte record boundary at different points, and
            // 4096 covers whole records at once; the last chunk is clipped to end - at.
            for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}}) {
                zrrc4 context;
                ASSERT_EQ(0, ZR_Rc4SetKey(&context, key.data(), uint32_t(key.size())));
                // The buffer starts as zeros, so crypting it in place leaves the bare keystream to
                // compare against.
                std::vector<uint8_t> stream(end, 0);
                for (size_t at = 0; at < end; at += chunk)
                    ZR_Rc4Crypt(&context, stream.data() + at, uint32_t(std::min(chunk, end - at)));
                for (const zrvectorrecord *record : entry.second) {
                    size_t offset = std::stoul(record->fields.at("OFFSET"));
                    std::vector<uint8_t> plain = FromHex(record->fields.at("PLAINTEXT"));
                    std::vector<uint8_t> expected = FromHex(record->fields.at("CIPHERTEXT"));
                    for (size_t i = 0; i < 16; ++i)
                        expected[i] ^= plain[i]; // the keystream itself
                    // Both sides go through ToHex, so a mismatch prints readable hex together with
                    // the file, record line and chunk size.
                    EXPECT_EQ(ToHex(expected), ToHex(stream.data() + offset, 16))
                        << f.file << ":" << record->line << " chunk " << chunk;
                }
            }
        }
    }
}

TEST(Rc4, KnownTexts) {
    struct {
        std::string key;
        std::string plain;
        const char *cipher;
    } const cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"\x01\x02\x03\x04\x05", std::string(16, '\0'), "b2396305f03dc027ccc3524a0a1118a8"},
    };
    for (const auto &c : cases) {
        zrrc4 context;
        std::vector<uint8_t> key = Bytes(c.key), data = Bytes(c.plain);
        ASSERT_EQ(0, ZR_Rc4SetKey(&context, key.data(), uint32_t(key.size())));
        // Keying must set ready to 1; the unkeyed-context test below depends on this flag being 0
        // there.
        EXPECT_EQ(1, context.ready);
        ZR_Rc4Crypt(&context, data.data(), uint32_t(data.size()));
        EXPECT_EQ(c.cipher, ToHex(data)) << c.key;
    }
}

TEST(Rc4, CallsContinueOneKeystreamAndRekeyingRestarts) {
    std::vector<uint8_t> key = Bytes("secret key");
    std::vector<uint8_t> plain = Bytes("twelve bytes");
    zrrc4 whole, split;
    ZR_Rc4SetKey(&whole, key.data(), uint32_t(key.size()));
    ZR_Rc4SetKey(&split, key.data(), uint32_t(key.size()));
    std::vector<uint8_t> a = plain, b = plain;
    ZR_Rc4Crypt(&whole, a.data(), 12);
    ZR_Rc4Crypt(&split, b.data(), 5);
    // A zero-length call between the two parts must neither advance nor disturb the keystream.
    ZR_Rc4Crypt(&split, b.data() + 5, 0);
    ZR_Rc4Crypt(&split, b.data() + 5, 7);
    EXPECT_EQ(ToHex(a), ToHex(b));
    EXPECT_NE(ToHex(plain), ToHex(a));
    // Comparing the whole structs shows that 5 + 0 + 7 bytes leave exactly the same state as 12 at
    // once, not just the same output.
    EXPECT_EQ(0, memcmp(&whole, &split, sizeof whole));
    // Setting the same key again restarts the keystream, and XOR with it a second time turns the
    // ciphertext in a back into the plaintext.
    ZR_Rc4SetKey(&whole, key.data(), uint32_t(key.size()));
    ZR_Rc4Crypt(&whole, a.data(), 12);
    EXPECT_EQ(ToHex(plain), ToHex(a));
}

TEST(Rc4, UnkeyedContextChangesNothing) {
    zrrc4 context;
    // With every byte zero, ready is 0, and crypting must leave the data as it was.
    memset(&context, 0, sizeof context);
    std::vector<uint8_t> data = Bytes("left alone");
    ZR_Rc4Crypt(&context, data.data(), uint32_t(data.size()));
    EXPECT_EQ("left alone", std::string(data.begin(), data.end()));
}

// An empty key is refused before any key byte is read (a null key would
// crash otherwise) and the context, keyed or not, stays as it was.
TEST(Rc4, EmptyKeyIsRefused) {
    zrrc4 context, before;
    // Filling the context with 0xA5 means any byte the refused call writes would show up in the
    // memcmp.
    memset(&context, 0xA5, sizeof context);
    memcpy(&before, &context, sizeof context);
    EXPECT_EQ(1, ZR_Rc4SetKey(&context, nullptr, 0));
    EXPECT_EQ(0, memcmp(&before, &context, sizeof context));

    std::vector<uint8_t> key = Bytes("Key");
    // The key "Key" with "Plai" then "ntext" splits the first known text into two parts, so the
    // refused rekey between them must not restart or shift the keystream.
    ZR_Rc4SetKey(&context, key.data(), 3);
    std::vector<uint8_t> first = Bytes("Plai");
    ZR_Rc4Crypt(&context, first.data(), 4);
    memcpy(&before, &context, sizeof context);
    EXPECT_EQ(1, ZR_Rc4SetKey(&context, nullptr, 0));
    EXPECT_EQ(0, memcmp(&before, &context, sizeof context));
    std::vector<uint8_t> rest = Bytes("ntext");
    ZR_Rc4Crypt(&context, rest.data(), 5);
    EXPECT_EQ("bbf316e8d940af0ad3", ToHex(first) + ToHex(rest));
}

} // namespace
