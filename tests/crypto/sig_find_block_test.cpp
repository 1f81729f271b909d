/*
 * Checks ZR_SigFindBlock against a table of buffers and a few boundary calls. Each call must
 * return either -1 or the count of bytes from the Begin marker nearest before the last End marker
 * through the end of the given length, so bytes after that End marker count as part of the block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/zrsig.h"

namespace {

// The Begin marker is 30 bytes and the End marker 28; the expected counts below are built from
// these sizes.
const std::string kBegin = "# Begin Morvenlith Signature\r\n";
const std::string kEnd = "# End Morvenlith Signature\r\n";

struct FindCase {
    const char *label;
    std::string buffer;
    int64_t expected;
};

TEST(SigFindBlock, Table) {
    const std::string body = "QUJD\r\n";
    const FindCase cases[] = {
        {"empty", "", -1},
        {"shorter than the End marker", kEnd.substr(0, 27), -1},
        {"End marker alone", kEnd, -1},
        {"no markers", std::string(100, 'x'), -1},
        {"Begin without End", "data" + kBegin + body, -1},
        {"End before Begin", "data" + kEnd + kBegin, -1},
        {"block at the start", kBegin + body + kEnd, int64_t(30 + 6 + 28)},
        {"block after data", "data" + kBegin + body + kEnd, int64_t(30 + 6 + 28)},
        {"markers back to back", "ab" + kBegin + kEnd, 58},
        {"bytes after the End marker belong to the block", "d" + kBegin + kEnd + "tail", 62},
        {"the last End marker is taken", kBegin + kEnd + "x" + kEnd, 30 + 28 + 1 + 28},
        {"the Begin marker nearest the End marker", kBegin + "a" + kBegin + kEnd, 58},
    };
    for (const FindCase &c : cases) {
        // An exactly sized heap copy, so that a read past the end is caught.
        std::vector<uint8_t> bytes(c.buffer.begin(), c.buffer.end());
        // An empty vector may give a non-null data(), so null is passed explicitly with a length
        // of zero.
        uint8_t *data = bytes.empty() ? nullptr : bytes.data();
        EXPECT_EQ(ZR_SigFindBlock(data, int64_t(bytes.size())), c.expected) << c.label;
    }
}

TEST(SigFindBlock, NullBufferAndNegativeLength) {
    EXPECT_EQ(ZR_SigFindBlock(nullptr, 0), -1);
    std::string text = kBegin + kEnd;
    EXPECT_EQ(ZR_SigFindBlock(reinterpret_cast<const uint8_t *>(text.data()), -5), -1);
}

TEST(SigFindBlock, LengthLimitsTheSearch) {
    // The block lies beyond the given length, so it is not seen.
    std::string text = std::string(40, 'z') + kBegin + kEnd;
    const uint8_t *data = reinterpret_cast<const uint8_t *>(text.data());
    // 40 filler bytes plus 30 and 28 make 98 bytes, and the block is the last 58 of them.
    EXPECT_EQ(ZR_SigFindBlock(data, int64_t(text.size())), 58);
    EXPECT_EQ(ZR_SigFindBlock(data, int64_t(text.size()) - 1), -1);
}

} // namespace
