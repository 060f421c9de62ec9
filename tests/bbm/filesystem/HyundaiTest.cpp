// The reserved-block layout 218: table pages byte for byte against the
// worked cases, the redirections from the top of the reserved area, the
// table blocks that fail a socket, the devices and pages it refuses, and a
// listed block without a replacement, which gets no entry.
#include <gtest/gtest.h>

#include <vector>

#include "BBMgr_HyundaiTelecom.h"
#include "NandHammingEcc.h"
#include "SchemeFixture.h"

namespace {

// Runs scheme 218 through its public calls: sockets are powered up with given bad-block lists,
// then the served table pages, the logical-to-device mapping, the program flags and the fail
// reports are compared with worked values. On 1024 blocks the table sits in 1022 and 1023, and
// replacements are handed out downward from 1021. PowerUp has to follow BuildInitialized, because
// its lists, one per socket index, decide both the table and the mapping.
typedef std::vector<u8> Bytes;
typedef std::array<u32, MAX_SOCKETS> Four;

constexpr u32 kHyundai = 218;

Bytes Slice(const Bytes& page, size_t from, size_t bytes) { return Bytes(page.begin() + long(from), page.begin() + long(from + bytes)); }

class Hyundai : public bbmtest::SchemeFixture {
protected:
    // Copies one socket's page out while the window is still alive, since a served pointer may
    // lead into it. The caller picks a socket that is served a page.
    Bytes Table(u32 block, int socket) {
        auto w = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, 0, mode, data, w->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        return Bytes(data[socket], data[socket] + PageBytes());
    }
};

TEST_F(Hyundai, WorkedTablePages) {
    // The head holds 0x81 0x7E, a 16-bit count, then pairs of bad block and replacement, low byte
    // first. For {5} the pair 05 00 FD 03 sends block 5 to 0x03FD = 1021. With {5, 1021} the count
    // is 2 but one pair follows: 1021 is itself bad, so 5 goes to 1020.
    struct Case {
        std::vector<u32> bad;
        Bytes head;
        u32 block, target;
    } cases[] = {
        {{}, {0x81, 0x7E, 0x00, 0x00}, 1022, 1022},
        {{5}, {0x81, 0x7E, 0x01, 0x00, 0x05, 0x00, 0xFD, 0x03}, 5, 1021},
        {{5, 1021}, {0x81, 0x7E, 0x02, 0x00, 0x05, 0x00, 0xFC, 0x03}, 5, 1020},
        {{1002}, {0x81, 0x7E, 0x01, 0x00, 0xEA, 0x03, 0xFD, 0x03}, 1002, 1021},
    };
    for (const Case& c : cases) {
        BuildInitialized(kHyundai);
        ASSERT_FALSE(PowerUp({{}, c.bad}));
        EXPECT_TRUE(NewSocketFailReports().empty());
        for (u32 copy : {1022u, 1023u}) {
            const Bytes page = Table(copy, 1);
            EXPECT_EQ(Slice(page, 0, c.head.size()), c.head);
            EXPECT_EQ(Slice(page, c.head.size(), 2048 - c.head.size()), Bytes(2048 - c.head.size(), 0xFF));
            // EccGen3 leaves its result in ecc_gen, so it must run on this very page before the
            // comparison. The ranges checked, 6 + 3 + 55 bytes, cover the whole 64-byte spare
            // area.
            EccGen3(page.data(), true);
            EXPECT_EQ(Slice(page, 2048 + 6, 3), (Bytes{ecc_gen[0], ecc_gen[1], ecc_gen[2]}));
            EXPECT_EQ(Slice(page, 2048, 6), Bytes(6, 0xFF));
            EXPECT_EQ(Slice(page, 2048 + 9, 55), Bytes(55, 0xFF));
        }
        EXPECT_EQ(Translate(c.block)[1], c.target);
        // Socket 0 has an empty list, so the block stays in place there while socket 1 is
        // redirected.
        EXPECT_EQ(Translate(c.block)[0], c.block);
        EXPECT_EQ(Translate(1022), (Four{1022, 1022, 1022, 1022}));
        EXPECT_EQ(Translate(1023), (Four{1023, 1023, 1023, 1023}));
    }
}

// A listed reserved block receives no replacement: it is not written as an
// entry {1021, 0}, and its logical block does not go to block 0.
TEST_F(Hyundai, ListedBlockWithoutReplacementHasNoEntry) {
    BuildInitialized(kHyundai);
    ASSERT_FALSE(PowerUp({{5, 1021}}));
    const Bytes page = Table(1022, 0);
    // Block 5 has its pair in bytes 4 to 7; a pair for 1021 would start at byte 8.
    EXPECT_EQ(Slice(page, 8, 4), Bytes(4, 0xFF));
    EXPECT_EQ(Translate(1021)[0], kNoBlock);
}

TEST_F(Hyundai, RbaIsNotProgrammedAndTheTableBlocksAre) {
    Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
    BuildInitialized(kHyundai);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1001));
    for (u32 b : {1002u, 1010u, 1021u}) EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1022));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1023));
}

TEST_F(Hyundai, BadTableBlockFailsThatSocket) {
    BuildInitialized(kHyundai);
    ASSERT_FALSE(PowerUp({{}, {}, {}, {1023}}));
    EXPECT_EQ(EventLogLines("Not enough blocks for bad block table area 1023 on DUT1 \n"), 1);
    const auto fails = NewSocketFailReports();
    // List index 3 is the socket the log calls DUT1, and its mask bit is 1 << 3.
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x8);
}

// 20 listed user blocks against 19 candidates: the last goes nowhere and
// the socket fails.
TEST_F(Hyundai, ReservedAreaRunningOutFailsThatSocket) {
    BuildInitialized(kHyundai);
    std::vector<u32> users;
    for (u32 b = 100; b < 120; ++b) users.push_back(b);
    ASSERT_FALSE(PowerUp({users}));
    // Block 100 takes 1021, so block 118, the nineteenth, takes 1021 - 18 = 1003, the last
    // candidate.
    EXPECT_EQ(Translate(118)[0], 1003u);
    EXPECT_EQ(Translate(119)[0], kNoBlock);
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x1);
}

TEST_F(Hyundai, TwoThousandBlocksAndTheRefusedLayouts) {
    geometry.devBlocks = geometry.imgBlocks = 2048;
    BuildInitialized(kHyundai);
    ASSERT_FALSE(PowerUp({{5}}));
    // The layout is measured from the device end: the first replacement is 2048 - 3 = 2045.
    EXPECT_EQ(Translate(5)[0], 2045u);
    EXPECT_EQ(Translate(2046)[0], 2046u);

    struct Case {
        u32 devBlocks, mainWords, spareWords;
    } cases[] = {{512, 2048, 64}, {1024, 512, 16}, {1024, 4096, 128}};
    for (const Case& c : cases) {
        geometry.devBlocks = geometry.imgBlocks = c.devBlocks;
        geometry.mainWords = c.mainWords;
        geometry.spareWords = c.spareWords;
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        Build(kHyundai);
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 552u) << c.devBlocks << " " << c.mainWords;
        // The flag of the top block is still set, so the refusal came before the layout cleared
        // it.
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, c.devBlocks - 1));
    }
}

}  // namespace
