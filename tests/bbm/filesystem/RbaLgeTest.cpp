// The fixed reserved-block layout 275 on a 2048-block device: the table
// page byte for byte, the redirections from the device top, the table
// blocks, the filler page's BCH-4 code, the sockets it cannot serve and the
// refusal of this 1024-block device.
#include <gtest/gtest.h>

#include <vector>

#include "BBMgr_RBA_LGE25.h"
#include "ByteOrder.h"
#include "SchemeFixture.h"

namespace {

// Tests two reserved-block layouts, 275 on a 2048-block device and 277 on the default one, by
// powering up with bad-block lists and reading the table pages back as bytes and little-endian
// words. In both, bad blocks are redirected downwards from the top of the device and page 0 of a
// table block holds each socket's own table, while later pages carry a filler common to all
// sockets. Geometry is set before the build, and tables are read only after power-up.
typedef std::vector<u8> Bytes;
typedef std::array<u32, MAX_SOCKETS> Four;

constexpr u32 kLge25 = 275;

// The code of a sector of zeros with nine 0xFF spare bytes.
const Bytes kZeroSectorParity = {0xEE, 0x94, 0x23, 0x4B, 0xA3, 0x78, 0x19};

Bytes Slice(const Bytes& page, size_t from, size_t bytes) { return Bytes(page.begin() + long(from), page.begin() + long(from + bytes)); }

class RbaLge25 : public bbmtest::SchemeFixture {
protected:
    // The image is 1976 user blocks, 0-1975, followed by two logical blocks for the table copies,
    // 1976 and 1977.
    RbaLge25() {
        geometry.devBlocks = 2048;
        geometry.imgBlocks = 1978;
    }
    // Copies a page for every socket, so PageDataGet must fill all four pointers in shared mode
    // too. The mode is handed back instead of checked, because table and filler pages differ in
    // it.
    std::vector<Bytes> Pages(u32 block, u32 page, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        auto w = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w->info);
        if (modeOut) *modeOut = mode;
        std::vector<Bytes> out;
        for (int s = 0; s < MAX_SOCKETS; ++s) out.push_back(Bytes(data[s], data[s] + PageBytes()));
        return out;
    }
    // Reads the first copy of the table, through its logical number, wherever the socket's bad
    // blocks have put it.
    Bytes Table(int socket) { return Pages(1976, 0)[size_t(socket)]; }
    static u32 Word(const Bytes& page, size_t at) { return ByteOrder::GetLe32(page.data() + at); }
};

TEST_F(RbaLge25, NoBadBlocksTablePageByteForByte) {
    Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
    BuildInitialized(kLge25);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1978u);
    EXPECT_EQ(Translate(1975), (Four{1975, 1975, 1975, 1975}));
    EXPECT_EQ(Translate(1976), (Four{1976, 1976, 1976, 1976}));
    // The two copies approach each other from both ends of 1976-1983: the first takes the lowest
    // good block, the second the highest.
    EXPECT_EQ(Translate(1977), (Four{1983, 1983, 1983, 1983}));
    BadBlockMgr::DATA_MODE_E mode;
    const auto tables = Pages(1977, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const Bytes page = tables[0];
    // Four fixed bytes, the count 0, then the next free replacement, 2047 = 0x07FF, low byte
    // first.
    EXPECT_EQ(Slice(page, 0, 12), (Bytes{0xA7, 0xA5, 0x92, 0x81, 0, 0, 0, 0, 0xFF, 0x07, 0x00, 0x00}));
    EXPECT_EQ(Slice(page, 12, 2048 - 12), Bytes(2048 - 12, 0x00));
    EXPECT_EQ(Slice(page, 2048, 9), Bytes(9, 0xFF));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1976));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1977));
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1978));
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 2047));
}

TEST_F(RbaLge25, FillerPageCarriesTheWorkedCode) {
    BuildInitialized(kLge25);
    ASSERT_FALSE(PowerUp({}));
    BadBlockMgr::DATA_MODE_E mode;
    const Bytes filler = Pages(1976, 5, &mode)[2];
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(Slice(filler, 0, 2048), Bytes(2048, 0x00));
    // The spare area is four pieces of 16 bytes, one for each 512-byte sector: nine 0xFF and seven
    // code bytes.
    for (size_t chunk = 0; chunk < 4; ++chunk) {
        EXPECT_EQ(Slice(filler, 2048 + 16 * chunk, 9), Bytes(9, 0xFF));
        EXPECT_EQ(Slice(filler, 2048 + 16 * chunk + 9, 7), kZeroSectorParity) << chunk;
    }
}

TEST_F(RbaLge25, WorkedRedirections) {
    struct Case {
        std::vector<u32> bad;
        // The count need not match the entries: {5, 2047} counts 2 with one entry, as 2047 is only
        // passed over as a replacement, and {1976} counts 0 with one entry.
        u32 count, nextFree;
        std::vector<std::pair<u32, u32>> entries;
        u32 primary, duplicate;
    } cases[] = {
        {{5}, 1, 2046, {{5, 2047}}, 1976, 1983},
        {{5, 2047}, 2, 2045, {{5, 2046}}, 1976, 1983},
        {{1976}, 0, 2046, {{1976, 2047}}, 1977, 1983},  // only user blocks are counted
        {{5, 1983}, 1, 2045, {{5, 2047}, {1983, 2046}}, 1976, 1982},
    };
    for (const Case& c : cases) {
        BuildInitialized(kLge25);
        ASSERT_FALSE(PowerUp({{}, c.bad}));
        const Bytes page = Table(1);
        EXPECT_EQ(Word(page, 4), c.count);
        EXPECT_EQ(Word(page, 8), c.nextFree);
        // Entries follow the three header words, eight bytes each: the bad block, then its
        // replacement.
        size_t at = 12;
        for (const auto& e : c.entries) {
            EXPECT_EQ(Word(page, at), e.first);
            EXPECT_EQ(Word(page, at + 4), e.second);
            // Bad blocks in the table range get entries as well, but logical 1976 and 1977
            // translate to the table copies, so Translate can't confirm those entries.
            if (e.first < 1976) {
                EXPECT_EQ(Translate(e.first)[1], e.second);
            }
            at += 8;
        }
        EXPECT_EQ(Slice(page, at, 2048 - at), Bytes(2048 - at, 0x00));
        EXPECT_EQ(Translate(1976)[1], c.primary);
        EXPECT_EQ(Translate(1977)[1], c.duplicate);
        EXPECT_EQ(Word(Table(0), 4), 0u);
    }
}

TEST_F(RbaLge25, SecondPowerUpWithFewerBadBlocksRewritesTheTable) {
    BuildInitialized(kLge25);
    ASSERT_FALSE(PowerUp({{5, 7}}));
    // The same scheme powers up again without a rebuild. The first run put 7 -> 2046 at byte 20;
    // now 7 comes first and gets 2047, and the old second entry must be gone.
    ASSERT_FALSE(PowerUp({{7}}));
    const Bytes page = Table(0);
    EXPECT_EQ(Word(page, 12), 7u);
    EXPECT_EQ(Word(page, 16), 2047u);
    EXPECT_EQ(Slice(page, 20, 2048 - 20), Bytes(2048 - 20, 0x00));
}

// A socket without a good block for a table copy is failed and the others
// go on, where an error would have ended the job for every socket.
TEST_F(RbaLge25, NoGoodTableBlockFailsThatSocketOnly) {
    BuildInitialized(kLge25);
    // Only 1983 is left good in the table range, which is not enough for two copies.
    ASSERT_FALSE(PowerUp({{}, {}, {1976, 1977, 1978, 1979, 1980, 1981, 1982}}));
    EXPECT_EQ(EventLogLines("No good block for the bad-block table on DUT2 \n"), 1);
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x4);
    // The failed socket's table goes nowhere, while the mask 0x4 names socket index 2, called DUT2
    // in the log.
    EXPECT_EQ(Translate(1976)[2], kNoBlock);
    EXPECT_EQ(Translate(1976)[0], 1976u);
}

TEST_F(RbaLge25, BadBlockZeroFailsThatSocket) {
    BuildInitialized(kLge25);
    // The result is left unchecked; the test rests on the log line and the fail report.
    PowerUp({{}, {0}});
    EXPECT_EQ(EventLogLines("0 block is bad block on DUT3 \n"), 1);
    bool socketFailed = false;
    // Accepts several reports, as long as one of them names socket 1 alone.
    for (const auto& f : NewSocketFailReports()) socketFailed |= f.mask == 0x2;
    EXPECT_TRUE(socketFailed);
}

TEST_F(RbaLge25, ThisDeviceIsRefusedBeforeAnyFlagChanges) {
    geometry = bbmtest::Geometry();
    Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
    Build(kLge25);
    const auto e = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(e.code, 552u);
    // Stops at the first changed flag, since one is enough to show that the refusal came too late.
    for (u32 b = 0; b < 1024; ++b) ASSERT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
}

}  // namespace

namespace {

constexpr u32 kLge14 = 277;

// The filler chunk: six 0xFF and the code of a zero sector.
const Bytes kFillerChunk = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x83, 0x5D,
                            0x1B, 0xFB, 0xF9, 0xE3, 0xC5, 0x0A, 0xD1, 0xCA};

// Keeps the fixture's default geometry of 1024 blocks, unlike the class for 275, and reads one
// socket's page at a time.
class RbaLge14 : public bbmtest::SchemeFixture {
protected:
    Bytes Page(u32 block, u32 page, int socket, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        auto w = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w->info);
        if (modeOut) *modeOut = mode;
        return Bytes(data[socket], data[socket] + PageBytes());
    }
    static u32 Word(const Bytes& page, size_t at) { return ByteOrder::GetLe32(page.data() + at); }
};

TEST_F(RbaLge14, NoBadBlocksShiftedByOneAndTheTableOnBlock0) {
    Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
    BuildInitialized(kLge14);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 960u);
    // Device block 0 holds the table, so user blocks 0-958 move up by one and the table is
    // addressed as logical 959, the last of the 960.
    EXPECT_EQ(Translate(0), (Four{1, 1, 1, 1}));
    EXPECT_EQ(Translate(958), (Four{959, 959, 959, 959}));
    EXPECT_EQ(Translate(959), (Four{0, 0, 0, 0}));
    BadBlockMgr::DATA_MODE_E mode;
    const Bytes table = Page(959, 0, 3, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    // The next free replacement is 1023 = 0x03FF, the top of this smaller device.
    EXPECT_EQ(Slice(table, 0, 12), (Bytes{0xA6, 0xA5, 0x92, 0x81, 0, 0, 0, 0, 0xFF, 0x03, 0x00, 0x00}));
    EXPECT_EQ(Slice(table, 12, 500), Bytes(500, 0x00));
    const Bytes filler = Page(959, 1, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    for (size_t i = 0; i < 4; ++i) {
        // Here the 16 spare bytes follow each 512-byte sector directly, so sector i starts at 528
        // * i and not at 512 * i.
        EXPECT_EQ(Slice(filler, 528 * i, 512), Bytes(512, 0x00));
        EXPECT_EQ(Slice(filler, 528 * i + 512, 16), kFillerChunk) << i;
    }
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 959));
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 960));
}

TEST_F(RbaLge14, BadBlock5AndATableIntoSector1) {
    BuildInitialized(kLge14);
    ASSERT_FALSE(PowerUp({{}, {5}}));
    // Logical 4 would lie on device 5 because of the shift by one; the table below names the
    // device block, 5.
    EXPECT_EQ(Translate(4)[1], 1023u);
    const Bytes table = Page(959, 0, 1);
    EXPECT_EQ(Word(table, 4), 1u);
    EXPECT_EQ(Word(table, 8), 1022u);
    EXPECT_EQ(Word(table, 12), 5u);
    EXPECT_EQ(Word(table, 16), 1023u);

    // The limit has to allow the 64 bad blocks used next, and it takes effect with the rebuild.
    geometry.maxBad = 64;
    BuildInitialized(kLge14);
    std::vector<u32> bad;
    for (u32 b = 100; b < 164; ++b) bad.push_back(b);  // 64 entries: 524 table bytes
    ASSERT_FALSE(PowerUp({bad}));
    const Bytes big = Page(959, 0, 0);
    // Entry 62 starts at table byte 508: its replacement word (table bytes
    // 512-515) opens sector 1, after sector 0's spare chunk.
    EXPECT_EQ(Word(big, 508), 162u);
    // Page byte 528 is table byte 512. Replacements count down from 1023, so entry 62 gets 961.
    EXPECT_EQ(Word(big, 528), 1023u - 62);
    // Entry 63 starts at table byte 516, moved on by the 16 spare bytes.
    EXPECT_EQ(Word(big, 532), 163u);
}

TEST_F(RbaLge14, BadBlock0FailsThatSocketAndSmallDevicesAreRefused) {
    BuildInitialized(kLge14);
    PowerUp({{}, {}, {0}});
    EXPECT_EQ(EventLogLines("0 block is bad block on DUT2 \n"), 1);
    // The layout needs more than the 960 blocks of the image, as replacements come from above
    // them.
    geometry.devBlocks = geometry.imgBlocks = 960;
    Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
    Build(kLge14);
    EXPECT_EQ(Raised([&] { Scheme()->Initialize(); }).code, 552u);
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 959));
}

}  // namespace
