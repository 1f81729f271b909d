// Finding the block at the end of data or of a FILE, and digesting what it
// signs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/zrsig.h"
#include "tests/files/file_fixture.h"

namespace {

const std::string kBegin = "# Begin Morvenlith Signature\r\n";
const std::string kEnd = "# End Morvenlith Signature\r\n";
const std::string kBlock = kBegin + "QUJD\r\n" + kEnd;

std::string Pattern(size_t size) {
    std::string out(size, 0);
    uint32_t x = 12345;
    for (char &ch : out) {
        x = x * 1103515245u + 12345u;
        ch = char(x >> 24);
    }
    return out;
}

zrsigdigest DataDigest(const std::string &data) {
    zrsigdigest digest;
    ZR_SigDigest(&digest, reinterpret_cast<const uint8_t *>(data.data()), int64_t(data.size()), 0,
                 int64_t(data.size()));
    return digest;
}

using SigLocate = FileTest;

TEST_F(SigLocate, DataTable) {
    struct Case {
        const char *label;
        std::string data;
        int64_t signedLength;
        int64_t blockLength;
    } cases[] = {
        {"no block", "abc", 3, 0},
        {"empty", "", 0, 0},
        {"block at the end", "abc" + kBlock, 3, int64_t(kBlock.size())},
        {"block alone", kBlock, 0, int64_t(kBlock.size())},
        {"two blocks: the last one", "abc" + kBlock + kBlock, int64_t(3 + kBlock.size()),
         int64_t(kBlock.size())},
        {"bytes after the block stay in it", "abc" + kBlock + "\r\n", 3,
         int64_t(kBlock.size() + 2)},
    };
    for (const Case &c : cases) {
        // Exactly sized heap copies, so that a read past the end is caught.
        std::vector<uint8_t> bytes(c.data.begin(), c.data.end());
        std::vector<uint8_t> scratch(ZR_SIG_SCRATCH_SIZE);
        const uint8_t *data = bytes.data();
        int64_t length = int64_t(bytes.size());
        const uint8_t *block = nullptr;
        int64_t blockLength = 0;
        int64_t result = ZR_SigLocate(&data, &length, 0, &block, &blockLength, scratch.data(),
                                      int64_t(scratch.size()));
        EXPECT_EQ(result, c.signedLength) << c.label;
        EXPECT_EQ(length, c.signedLength) << c.label;
        EXPECT_EQ(data, bytes.data()) << c.label;
        EXPECT_EQ(blockLength, c.blockLength) << c.label;
        if (c.blockLength)
            EXPECT_EQ(block, bytes.data() + c.signedLength) << c.label;
        else
            EXPECT_EQ(block, nullptr) << c.label;
    }
}

TEST_F(SigLocate, GivenBlockIsNeitherSearchedNorSubtracted) {
    std::string text = "abc" + kBlock;
    const uint8_t *data = reinterpret_cast<const uint8_t *>(text.data());
    int64_t length = 3;
    const uint8_t *block = data + 3;
    int64_t blockLength = int64_t(kBlock.size());
    std::vector<uint8_t> scratch(ZR_SIG_SCRATCH_SIZE);
    EXPECT_EQ(ZR_SigLocate(&data, &length, 0, &block, &blockLength, scratch.data(),
                           int64_t(scratch.size())),
              3);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(block, data + 3);

    // The whole text given with a block: the length stays as given.
    length = int64_t(text.size());
    EXPECT_EQ(ZR_SigLocate(&data, &length, 0, &block, &blockLength, scratch.data(),
                           int64_t(scratch.size())),
              int64_t(text.size()));

    // With a FILE the size is the signed length, and the file is rewound.
    zrvalue file = MemoryFile(text, 0);
    ZR_FileSeek(file, 2, 0);
    length = 0;
    EXPECT_EQ(ZR_SigLocate(&data, &length, FileSigReader(file).get(), &block, &blockLength,
                           scratch.data(), int64_t(scratch.size())),
              int64_t(text.size()));
    EXPECT_EQ(ZR_FileTell(file), 0);
    ZR_ItemRelease(file);
}

TEST_F(SigLocate, FilesShortAndLong) {
    struct Case {
        const char *label;
        std::string content;
        int64_t signedLength;
    } cases[] = {
        {"short file with a block", "abc" + kBlock, 3},
        {"short file without", "abc", 3},
        {"empty file", "", 0},
        {"long file with a block", Pattern(40000) + kBlock, 40000},
        // The bytes after its End marker belong to the block.
        {"block starting 16384 bytes before the end",
         Pattern(1000) + kBlock + std::string(16384 - kBlock.size(), 'x'), 1000},
    };
    for (const Case &c : cases) {
        zrvalue file = MemoryFile(c.content, 0);
        ZR_FileSeek(file, 1, 0);
        std::vector<uint8_t> scratch(ZR_SIG_SCRATCH_SIZE);
        const uint8_t *data = nullptr;
        int64_t length = 0;
        const uint8_t *block = nullptr;
        int64_t blockLength = 0;
        int64_t result = ZR_SigLocate(&data, &length, FileSigReader(file).get(), &block,
                                      &blockLength, scratch.data(), int64_t(scratch.size()));
        EXPECT_EQ(result, c.signedLength) << c.label;
        EXPECT_EQ(ZR_FileTell(file), 0) << c.label;
        EXPECT_EQ(data, scratch.data()) << c.label;
        if (result != int64_t(c.content.size())) {
            EXPECT_EQ(blockLength, int64_t(c.content.size()) - result) << c.label;
            ASSERT_NE(block, nullptr) << c.label;
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(block), size_t(blockLength)),
                      c.content.substr(size_t(result)))
                << c.label;
        }
        ZR_ItemRelease(file);
    }
    // A block that ends 16385 bytes or more from the end is not looked for:
    // the last 16384 bytes hold only its tail.
    std::string distant = Pattern(100) + kBlock + std::string(16385 - kEnd.size(), 'y');
    zrvalue file = MemoryFile(distant, 0);
    std::vector<uint8_t> scratch(ZR_SIG_SCRATCH_SIZE);
    const uint8_t *data = nullptr;
    int64_t length = 0;
    const uint8_t *block = nullptr;
    int64_t blockLength = 0;
    EXPECT_EQ(ZR_SigLocate(&data, &length, FileSigReader(file).get(), &block, &blockLength,
                           scratch.data(), int64_t(scratch.size())),
              int64_t(distant.size()));
    EXPECT_EQ(block, nullptr);
    ZR_ItemRelease(file);
}

TEST_F(SigLocate, OnlyTheBytesReadAreSearched) {
    // The FILE claims 200 bytes but its memory holds 100, so the read comes
    // back short. The scratch still holds a block from earlier use past
    // those 100 bytes; it must not be taken for the file's.
    zrvalue file = MemoryFile(std::string(100, 'x'), 0);
    ZR_FileItemGet(file)->size = 200;
    std::vector<uint8_t> scratch(ZR_SIG_SCRATCH_SIZE, 'z');
    memcpy(scratch.data() + 200 - kBlock.size(), kBlock.data(), kBlock.size());
    const uint8_t *data = nullptr;
    int64_t length = 0;
    const uint8_t *block = nullptr;
    int64_t blockLength = 0;
    EXPECT_EQ(ZR_SigLocate(&data, &length, FileSigReader(file).get(), &block, &blockLength,
                           scratch.data(), int64_t(scratch.size())),
              200);
    EXPECT_EQ(length, 100);
    EXPECT_EQ(block, nullptr);
    ZR_ItemRelease(file);
}

using SigDigestFile = FileTest;

TEST_F(SigDigestFile, FileAndMemoryAgree) {
    const std::string content = Pattern(100 * 1024);
    const int64_t lengths[] = {0, 1, 16383, 16384, 16385, 50000, 100 * 1024};
    for (int64_t n : lengths) {
        zrvalue file = MemoryFile(content, 0);
        zrsigdigest fromFile;
        ZR_SigDigest(&fromFile, nullptr, 0, FileSigReader(file).get(), n);
        zrsigdigest fromData = DataDigest(content.substr(0, size_t(n)));
        EXPECT_EQ(memcmp(&fromFile, &fromData, sizeof fromFile), 0) << n;
        EXPECT_EQ(ZR_FileTell(file), n) << n;
        ZR_ItemRelease(file);
    }
}

TEST_F(SigDigestFile, ReadsFromTheCurrentPositionAndStopsAtTheEnd) {
    zrvalue file = MemoryFile("xyabc", 0);
    ZR_FileSeek(file, 2, 0);
    zrsigdigest fromFile;
    ZR_SigDigest(&fromFile, nullptr, 0, FileSigReader(file).get(), 3);
    zrsigdigest abc = DataDigest("abc");
    EXPECT_EQ(memcmp(&fromFile, &abc, sizeof abc), 0);

    // More asked than the file holds: what was read is hashed, and the
    // length field still holds the count asked for.
    ZR_FileSeek(file, 2, 0);
    ZR_SigDigest(&fromFile, nullptr, 0, FileSigReader(file).get(), 1000000);
    EXPECT_EQ(memcmp(fromFile.sha256, abc.sha256, 32), 0);
    EXPECT_EQ(fromFile.length[5], 0x0f);
    EXPECT_EQ(fromFile.length[6], 0x42);
    EXPECT_EQ(fromFile.length[7], 0x40);

    // Nothing left to read ends the loop at once.
    ZR_SigDigest(&fromFile, nullptr, 0, FileSigReader(file).get(), 1000000);
    zrsigdigest empty = DataDigest("");
    EXPECT_EQ(memcmp(fromFile.md5, empty.md5, 16), 0);
    ZR_ItemRelease(file);
}

} // namespace
