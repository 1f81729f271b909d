// The primitives against outside implementations on this machine: python3's
// hashlib and the openssl command line, on random data with a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/zrcrypto.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"
#include "vectors.h"

namespace {

// A command's arguments followed by more.
std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string> &more) {
    // first is taken by value, so the caller's vector is not changed.
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

std::vector<uint8_t> RandomBytes(std::mt19937 &random, size_t n) {
    std::vector<uint8_t> bytes(n);
    // Each byte is the low 8 bits of one generator output, so a given seed always yields the same
    // bytes.
    for (uint8_t &b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Sorted cut points inside [0, size].
std::vector<size_t> RandomCuts(std::mt19937 &random, size_t size, int count) {
    std::vector<size_t> cuts;
    for (int i = 0; i < count; ++i)
        cuts.push_back(size == 0 ? 0 : random() % (size + 1));
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// "md5 sha1 sha256" in hex for the data, hashed in pieces between the cuts.
std::string OurDigests(const std::vector<uint8_t> &data, const std::vector<size_t> &cuts) {
    zrmd5 md5;
    zrsha1 sha1;
    zrsha256 sha256;
    ZR_Md5Init(&md5);
    ZR_Sha1Init(&sha1);
    ZR_Sha256Init(&sha256);
    size_t done = 0;
    std::vector<size_t> ends = cuts;
    // The final end covers the tail after the last cut. With size 0 every piece is empty.
    ends.push_back(data.size());
    for (size_t end : ends) {
        ZR_Md5Update(&md5, data.data() + done, uint32_t(end - done));
        ZR_Sha1Update(&sha1, data.data() + done, uint32_t(end - done));
        ZR_Sha256Update(&sha256, data.data() + done, uint32_t(end - done));
        done = end;
    }
    uint8_t a[16], b[20], c[32];
    ZR_Md5Final(&md5, a);
    ZR_Sha1Final(&sha1, b);
    ZR_Sha256Final(&sha256, c);
    // Three hex digests separated by blanks, the same layout as the line printed by the Python
    // script.
    return ToHex(a, 16) + " " + ToHex(b, 20) + " " + ToHex(c, 32);
}

class LiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A new folder for each test; an empty path means it could not be made.
        folder_ = FreshTestFolder(ZR_TEST_SCRATCH);
        ASSERT_FALSE(folder_.empty());
    }
    std::string File(const std::string &name) const { return folder_ + "/" + name; }

    std::string folder_;
};

TEST_F(LiveTest, HashesMatchPythonHashlib) {
    std::mt19937 random(20261216);
    std::vector<std::vector<uint8_t>> messages;
    // Lengths 0 through 300 cross several 64-byte block boundaries, including the padding edge at
    // 55 and 56 bytes. One extra 1 MiB message brings the total to 302.
    for (size_t length = 0; length <= 300; ++length)
        messages.push_back(RandomBytes(random, length));
    messages.push_back(RandomBytes(random, 1 << 20));
    // All messages go into one file. The lengths file lets the script slice them apart again in
    // the same order.
    std::vector<uint8_t> all;
    std::string lengths;
    for (const auto &m : messages) {
        all.insert(all.end(), m.begin(), m.end());
        lengths += std::to_string(m.size()) + "\n";
    }
    ASSERT_TRUE(WriteBytes(File("messages.bin"), all));
    ASSERT_TRUE(
        WriteBytes(File("lengths.txt"), std::vector<uint8_t>(lengths.begin(), lengths.end())));
    std::string script = "import hashlib,sys\n"
                         "data=open(sys.argv[1],'rb').read()\n"
                         "at=0\n"
                         "for n in map(int,open(sys.argv[2]).read().split()):\n"
                         "    m=data[at:at+n]; at+=n\n"
                         "    "
                         "print(hashlib.md5(m).hexdigest(),hashlib.sha1(m).hexdigest(),hashlib."
                         "sha256(m).hexdigest())\n";
    ASSERT_TRUE(WriteBytes(File("digests.py"), std::vector<uint8_t>(script.begin(), script.end())));
    std::istringstream theirs(
        Capture({"python3", File("digests.py"), File("messages.bin"), File("lengths.txt")}));
    size_t checked = 0;
    for (const auto &m : messages) {
        std::string line;
        // If python3 is missing or stops early, this fails the test instead of comparing against
        // nothing.
        ASSERT_TRUE(std::getline(theirs, line)) << "python3 gave " << checked << " lines";
        // One to three cuts per message, drawn from the generator after all messages were made.
        // Because the draws depend on that order, the seed fixes the cuts too.
        EXPECT_EQ(line, OurDigests(m, RandomCuts(random, m.size(), 1 + int(random() % 3))))
            << m.size();
        ++checked;
    }
    EXPECT_EQ(messages.size(), checked);
}

TEST_F(LiveTest, HashesMatchOpensslDgst) {
    std::mt19937 random(7);
    // The extra 37 bytes keep the length off a multiple of 64, so the final block is partial.
    std::vector<uint8_t> data = RandomBytes(random, (1 << 20) + 37);
    ASSERT_TRUE(WriteBytes(File("data.bin"), data));
    std::string ours = OurDigests(data, RandomCuts(random, data.size(), 5));
    std::string theirs;
    for (const char *name : {"md5", "sha1", "sha256"}) {
        std::string line =
            Capture({"openssl", "dgst", std::string("-") + name, "-r", File("data.bin")});
        // With -r, openssl prints "digest *file", so only the text before the first blank is kept.
        // The digests are joined in the same md5, sha1, sha256 order as OurDigests.
        theirs += (theirs.empty() ? "" : " ") + line.substr(0, line.find(' '));
    }
    EXPECT_EQ(theirs, ours);
}

TEST_F(LiveTest, AesBuffersMatchOpensslEcb) {
    std::mt19937 random(4101);
    for (uint32_t bits : {128u, 192u, 256u}) {
        for (int round = 0; round < 3; ++round) {
            std::vector<uint8_t> key = RandomBytes(random, bits / 8);
            // A whole number of 16-byte blocks, 16 to 1024 bytes, since -nopad refuses any other
            // length.
            std::vector<uint8_t> plain = RandomBytes(random, 16 * (1 + random() % 64));
            zraes context;
            ASSERT_EQ(0, ZR_AesSetKey(&context, key.data(), bits));
            std::vector<uint8_t> ours = plain;
            ZR_AesEncryptBuffer(&context, ours.data(), int32_t(ours.size()));
            ASSERT_TRUE(WriteBytes(File("plain.bin"), plain));
            ASSERT_TRUE(WriteBytes(File("ours.bin"), ours));
            const std::vector<std::string> cipher = {
                "openssl", "enc", "-aes-" + std::to_string(bits) + "-ecb",
                "-nopad",  "-K",  ToHex(key)};
            // Capture's output is ignored; the ciphertext is read back from the output file.
            Capture(Joined(cipher, {"-in", File("plain.bin"), "-out", File("theirs.bin")}));
            std::vector<uint8_t> theirs = ReadBytes(File("theirs.bin"));
            EXPECT_EQ(ToHex(theirs), ToHex(ours)) << bits << " bits, " << plain.size() << " bytes";
            // Each side decrypts the other's ciphertext.
            Capture(Joined(cipher, {"-d", "-in", File("ours.bin"), "-out", File("back.bin")}));
            EXPECT_EQ(ToHex(plain), ToHex(ReadBytes(File("back.bin")))) << bits;
            // Decrypts openssl's ciphertext in place and must recover the plaintext.
            ZR_AesDecryptBuffer(&context, theirs.data(), int32_t(theirs.size()));
            EXPECT_EQ(ToHex(plain), ToHex(theirs)) << bits;
        }
    }
}

TEST_F(LiveTest, Rc4MatchesOpenssl) {
    std::mt19937 random(6229);
    for (int round = 0; round < 3; ++round) {
        std::vector<uint8_t> key = RandomBytes(random, 16);
        std::vector<uint8_t> plain = RandomBytes(random, 1000 + random() % 3000);
        zrrc4 context;
        ASSERT_EQ(0, ZR_Rc4SetKey(&context, key.data(), 16));
        std::vector<uint8_t> ours = plain;
        // Chunks of 1 to 300 bytes. The keystream must continue across calls to match openssl's
        // single pass over the whole file.
        for (size_t at = 0; at < ours.size();) {
            size_t chunk = std::min<size_t>(1 + random() % 300, ours.size() - at);
            ZR_Rc4Crypt(&context, ours.data() + at, uint32_t(chunk));
            at += chunk;
        }
        ASSERT_TRUE(WriteBytes(File("plain.bin"), plain));
        // RC4 is asked for through openssl's legacy provider, with the default provider also
        // listed.
        Capture({"openssl", "enc", "-rc4", "-K", ToHex(key), "-provider", "legacy", "-provider",
                 "default", "-in", File("plain.bin"), "-out", File("theirs.bin")});
        EXPECT_EQ(ToHex(ReadBytes(File("theirs.bin"))), ToHex(ours)) << round;
    }
}

} // namespace
