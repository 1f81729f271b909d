// FILE items over the player's memory (MEMBUF) and over its special sources
// A, B and C: transfers, positions, sizes, closing, and what the opens do
// with such FILEs.
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "crypto/zrsig.h"
#include "file_fixture.h"

namespace {

// "hello\n" as one gzip member made by zlib itself.
std::string GzipOfHello() {
    const char text[] = "hello\n";
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    unsigned char out[128];
    s.next_in = (Bytef *)text;
    s.avail_in = 6;
    s.next_out = out;
    s.avail_out = sizeof out;
    deflate(&s, Z_FINISH);
    deflateEnd(&s);
    return std::string((const char *)out, sizeof out - s.avail_out);
}

uint64_t Address(const void *p) {
    return uint64_t(uintptr_t(p));
}

std::vector<std::string> HookNames() {
    std::vector<std::string> names;
    for (const RecordedCall &call : RecordedCalls())
        if (call.hook != "StubOwnerAttach" && call.hook != "StubOwnerDetach")
            names.push_back(call.hook);
    return names;
}

class SpecialFileTest : public FileTest {
  protected:
    // A MEMBUF item standing for memory: its first word is the address;
    // word 2 (its data item) is empty.
    zrvalue MemBuf(char *memory) {
        uint64_t words[3] = {Address(memory), 0, 0};
        return ZR_ItemAddUniq(words, sizeof words, ZR_TYPE_MEMBUF, 0);
    }

    // A FILE over a MEMBUF, set up as a player's creator would.
    zrvalue MemBufFile(char *memory, int64_t size) {
        zrvalue buffer = MemBuf(memory);
        zrvalue file = ZR_FileItemCreate(nullptr, nullptr, buffer, nullptr, 1, 1, 0, 0, 0);
        ZR_ItemRelease(buffer);
        zrfile *f = ZR_FileItemGet(file);
        f->inMemory = 1;
        f->sizeKnown = 1;
        f->size = size;
        return file;
    }

    // A FILE over one of the player's sources; the underlying is the
    // player's own word, which the layer only hands back to the hooks.
    static zrvalue SourceFile(char source, zrvalue underlying) {
        return ZR_FileItemCreate(nullptr, nullptr, underlying, nullptr, 1, 1, source == 'A',
                                 source == 'B', source == 'C');
    }
};

TEST_F(SpecialFileTest, MemBufReadsAndWritesThePlayersMemory) {
    char memory[64];
    memcpy(memory, "0123456789", 10);
    memset(memory + 10, '.', sizeof memory - 10);
    zrvalue file = MemBufFile(memory, 10);
    zrfile *f = ZR_FileItemGet(file);

    char buffer[16] = {};
    ZR_FileSeek(file, 6, 0);
    EXPECT_EQ(ZR_FileRead(file, buffer, 16), 4); // cut at the size
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(f->pos, 10);

    // Within the size: straight into the memory, no resize asked for.
    ZR_FileSeek(file, 2, 0);
    EXPECT_EQ(ZR_FileWrite(file, "ab", 2), 2);
    EXPECT_EQ(RecordedCount("StubMembufResize"), 0u);
    EXPECT_EQ(std::string(memory, 10), "01ab456789");

    // Beyond it: the player is asked for base + pos + n bytes first.
    ZR_FileSeek(file, 8, 0);
    EXPECT_EQ(ZR_FileWrite(file, "WXYZ", 4), 4);
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().hook, "StubMembufResize");
    EXPECT_EQ(calls.back().argument, 12u);
    EXPECT_EQ(std::string(memory, 13), "01ab4567WXYZ.");
    EXPECT_EQ(f->pos, 12);
    EXPECT_EQ(f->size, 12);

    // Truncating asks the player for the shorter length; the memory stays.
    ZR_FileSeek(file, 5, 0);
    EXPECT_TRUE(ZR_FileTruncate(file));
    calls = RecordedCalls();
    EXPECT_EQ(calls.back().hook, "StubMembufResize");
    EXPECT_EQ(calls.back().argument, 5u);
    EXPECT_EQ(f->size, 5);
    EXPECT_EQ(ZR_FileRead(file, buffer, 16), 0);

    ZR_ItemRelease(file);
}

// A MEMBUF that stands for no memory (address 0) transfers nothing.
TEST_F(SpecialFileTest, MemBufWithoutMemoryTransfersNothing) {
    zrvalue file = MemBufFile(nullptr, 8);
    char buffer[8];
    EXPECT_EQ(ZR_FileRead(file, buffer, 8), 0);
    EXPECT_EQ(ZR_FileWrite(file, "abc", 3), 0);
    EXPECT_EQ(ZR_FileItemGet(file)->pos, 0);
    ZR_ItemRelease(file);
}

// Closing a MEMBUF FILE gives back its reference: the MEMBUF item goes with
// the FILE's, and the player's memory is not touched.
TEST_F(SpecialFileTest, MemBufFileHoldsOneReference) {
    char memory[4] = {'a', 'b', 'c', 'd'};
    zrvalue buffer = MemBuf(memory);
    zrvalue file = ZR_FileItemCreate(nullptr, nullptr, buffer, nullptr, 1, 0, 0, 0, 0);
    EXPECT_TRUE(ZR_FileClose(file));
    EXPECT_TRUE(ZR_IsMemBufItem(buffer)); // the caller's reference is left
    ZR_ItemRelease(buffer);
    EXPECT_FALSE(ZR_IsMemBufItem(buffer));
    ZR_ItemRelease(file);
    EXPECT_EQ(std::string(memory, 4), "abcd");
}

// Sources A and B: every transfer and seek goes to the player's hook with
// the count or the absolute target; nothing reaches an OS handle; the size
// does not cut a read of a source that is not in memory.
TEST_F(SpecialFileTest, SourcesAAndBGoThroughTheHooks) {
    for (char source : {'A', 'B'}) {
        SCOPED_TRACE(source);
        RecordingHooksReset();
        zrvalue file = SourceFile(source, 0x1234);
        zrfile *f = ZR_FileItemGet(file);
        f->sizeKnown = 1;
        f->size = 5;

        char buffer[16];
        RecordingHooksSetSpecialResult(7);
        EXPECT_EQ(ZR_FileRead(file, buffer, 10), 7);
        EXPECT_EQ(RecordedCalls().back().argument, 10u); // not cut to 5
        EXPECT_EQ(f->pos, 7);
        EXPECT_EQ(f->size, 7);

        RecordingHooksSetSpecialResult(3);
        EXPECT_EQ(ZR_FileWrite(file, "xyz", 3), 3);
        EXPECT_EQ(f->pos, 10);
        EXPECT_EQ(f->size, 10);

        // Origin 1 becomes a target from the start: 10 - 6 = 4.
        RecordingHooksSetSpecialResult(4);
        EXPECT_EQ(ZR_FileSeek(file, -6, 1), 4);
        EXPECT_EQ(RecordedCalls().back().argument, 4u);
        EXPECT_EQ(f->pos, 4);
        // Seeking to the position still asks the player.
        EXPECT_EQ(ZR_FileSeek(file, 4, 0), 4);
        // A seek the player refuses leaves the position.
        RecordingHooksSetSpecialResult(-1);
        EXPECT_EQ(ZR_FileSeek(file, 2, 0), -1);
        EXPECT_EQ(f->pos, 4);

        // Truncation changes no underlying, only the record's size.
        EXPECT_TRUE(ZR_FileTruncate(file));
        EXPECT_EQ(f->size, 4);

        std::string hook = std::string("StubSpecial");
        std::vector<std::string> expected = {hook + "ReadAB", hook + "WriteAB", hook + "SeekAB",
                                             hook + "SeekAB", hook + "SeekAB"};
        EXPECT_EQ(HookNames(), expected);

        // Without an owner nothing is closed on the player's side.
        EXPECT_TRUE(ZR_FileClose(file));
        EXPECT_EQ(f->sourceA + f->sourceB, 0);
        EXPECT_EQ(RecordedCount("StubSpecialCloseA") + RecordedCount("StubSpecialCloseB"), 0u);
        ZR_ItemRelease(file);
    }
}

// A source FILE that is in memory is cut at its size and positioned by the
// record alone.
TEST_F(SpecialFileTest, SourceInMemoryIsCutAtItsSize) {
    zrvalue file = SourceFile('A', 0x1234);
    zrfile *f = ZR_FileItemGet(file);
    f->inMemory = 1;
    f->sizeKnown = 1;
    f->size = 5;
    RecordingHooksSetSpecialResult(5);
    char buffer[16];
    EXPECT_EQ(ZR_FileRead(file, buffer, 10), 5);
    EXPECT_EQ(RecordedCalls().back().argument, 5u);
    EXPECT_EQ(ZR_FileRead(file, buffer, 10), 0);
    EXPECT_EQ(ZR_FileSeek(file, 2, 0), 2);
    EXPECT_EQ(RecordedCount("StubSpecialSeekAB"), 0u);
    ZR_ItemRelease(file);
}

// The player's own close of sources A and B runs only when the owning
// instance still has that underlying open.
TEST_F(SpecialFileTest, SourcesAAndBCloseOnTheOwnersSide) {
    struct Row {
        char source;
        zrvalue instanceA, instanceB;
        const char *closeHook; // null: none
    } rows[] = {
        {'A', 0x1234, 0, "StubSpecialCloseA"},
        {'A', 0x9999, 0x1234, nullptr},
        {'B', 0, 0x1234, "StubSpecialCloseB"},
        {'B', 0x1234, 0x9999, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(1, row.source) + (row.closeHook ? " closes" : " stays"));
        RecordingHooksReset();
        zrinstance instance{};
        instance.specialSourceA = row.instanceA;
        instance.specialSourceB = row.instanceB;
        zrvalue file = SourceFile(row.source, 0x1234);
        zrfile *f = ZR_FileItemGet(file);
        f->owner[0] = Address(&instance);
        EXPECT_TRUE(ZR_FileClose(file));
        EXPECT_TRUE(ZR_FileClose(file)); // once only
        size_t closes = RecordedCount("StubSpecialCloseA") + RecordedCount("StubSpecialCloseB");
        if (row.closeHook) {
            EXPECT_EQ(closes, 1u);
            EXPECT_EQ(RecordedCount(row.closeHook), 1u);
            EXPECT_EQ(RecordedCalls().back().argument, Address(&instance));
        } else {
            EXPECT_EQ(closes, 0u);
        }
        EXPECT_EQ(f->underlying, 0u);
        ZR_ItemRelease(file);
    }
}

// Source C: the player keeps the position, so a write moves neither pos
// nor size, and truncation leaves the size alone; its close always runs.
TEST_F(SpecialFileTest, SourceCKeepsItsOwnPosition) {
    zrinstance owner{};
    zrvalue file = SourceFile('C', 0x5678);
    zrfile *f = ZR_FileItemGet(file);
    f->owner[0] = Address(&owner);
    f->sizeKnown = 1;
    f->size = 3;
    f->pos = 1;

    char buffer[8];
    RecordingHooksSetSpecialResult(6);
    EXPECT_EQ(ZR_FileRead(file, buffer, 8), 6);
    EXPECT_EQ(f->pos, 7);
    EXPECT_EQ(f->size, 7);
    RecordingHooksSetSpecialResult(2);
    EXPECT_EQ(ZR_FileWrite(file, "ab", 2), 2);
    EXPECT_EQ(f->pos, 7);
    EXPECT_EQ(f->size, 7);
    RecordingHooksSetSpecialResult(2);
    EXPECT_EQ(ZR_FileSeek(file, 2, 0), 2);
    EXPECT_EQ(RecordedCalls().back().argument, 2u);
    EXPECT_TRUE(ZR_FileTruncate(file));
    EXPECT_EQ(f->pos, 2);
    EXPECT_EQ(f->size, 7);

    EXPECT_EQ(HookNames(), (std::vector<std::string>{"StubSpecialReadC", "StubSpecialWriteC",
                                                     "StubSpecialSeekC"}));
    EXPECT_TRUE(ZR_FileClose(file));
    EXPECT_TRUE(ZR_FileClose(file));
    EXPECT_EQ(RecordedCount("StubSpecialCloseC"), 1u);
    EXPECT_EQ(f->sourceC, 0);
    ZR_ItemRelease(file);
}

// The checked open hands a FILE from the player's sources on as it came:
// one marked as a special source is never decompressed, the same FILE
// without the mark is.
TEST_F(SpecialFileTest, CheckedOpenLeavesSourceFilesUndecoded) {
    std::string gz = GzipOfHello();
    for (bool special : {true, false}) {
        SCOPED_TRACE(special ? "source A" : "plain");
        zrvalue data = ZR_ItemAddUniq(gz.data(), int64_t(gz.size()), ZR_TYPE_FILEDATA, 0);
        zrvalue made = ZR_FileItemCreate(nullptr, nullptr, data, nullptr, 1, 0, special, 0, 0);
        ZR_ItemRelease(data);
        zrfile *f = ZR_FileItemGet(made);
        f->inMemory = 1;
        f->sizeKnown = 1;
        f->size = int64_t(gz.size());

        RecordingHooksSetSource4Result(made);
        uint32_t error = 0;
        zrvalue file = ZR_FileOpenChecked(nullptr, "player.gz", nullptr, ZR_FileKindData, &error);
        ASSERT_EQ(file, made);
        EXPECT_EQ(error, 0u);
        std::vector<char> buffer(gz.size() + 1);
        int64_t n = ZR_FileRead(file, buffer.data(), int64_t(buffer.size()));
        EXPECT_EQ(std::string(buffer.data(), size_t(n > 0 ? n : 0)), special ? gz : "hello\n");
        ZR_ItemRelease(file);
    }
}

// A value from the player's sources that is no FILE comes back unchanged
// with code 9; a signed open refuses it.
TEST_F(SpecialFileTest, CheckedOpenOfAValueThatIsNoFile) {
    uint32_t error = 0;
    RecordingHooksSetSource4Result(0x4321);
    EXPECT_EQ(ZR_FileOpenChecked(nullptr, "player.dat", nullptr, ZR_FileKindData, &error), 0x4321u);
    EXPECT_EQ(error, 9u);

    RsaPublicKey key{};
    key.bits = 2048;
    error = 0;
    RecordingHooksSetSource4Result(0x4321);
    EXPECT_EQ(ZR_FileOpenChecked(nullptr, "player.dat", &key, ZR_FileKindData, &error), 0u);
    EXPECT_EQ(error, 9u);
}

} // namespace
