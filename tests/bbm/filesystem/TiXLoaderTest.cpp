// Scheme 141: two boot images on the good blocks from their start blocks,
// then a FlashFX 3.0 partition whose header page counts blocks within the
// partition. Header bytes and map entries against the worked examples, the
// boot maps around bad blocks, the sockets it cannot serve and the layouts
// it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBMgr_TI_XL_FFX3.h"
#include "ByteOrder.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

constexpr u32 kTi = 141;

// Tests change host settings and the geometry first, then build and initialize, then call PowerUp
// with one bad block list per socket index; sockets without a list have no bad blocks. Boot and
// partition placement is checked with Translate, and the block map through Header and Entry, which
// show the state left by the latest PowerUp.
class TiXLoader : public bbmtest::SchemeFixture {
protected:
    BBMgr_TI_XL_FFX3& Ti() { return *static_cast<BBMgr_TI_XL_FFX3*>(Scheme()); }

    // Asks for page 0 of a header copy by its logical number, m_BMPIndex for copy 0 and the next
    // one for copy 1. The window spans image block 0 only, as the header is made by the scheme and
    // isn't taken from the image. The page is returned as a copy, so later calls can't change it.
    Bytes Header(u32 copy, int socket = 0) {
        auto w = ImageWindow(0, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(Ti().m_BMPIndex + copy, 0, mode, data, w->info);
        return Bytes(data[socket], data[socket] + PageBytes());
    }
    // Map entries are 32-bit little-endian words from byte 32 of copy 0, so entry 2 is at byte 40.
    // Entry k describes device block 1023 - k: entry 0 is block 1023, entry 2 is block 1021.
    u32 Entry(u32 k, int socket = 0) { return ByteOrder::GetLe32(Header(0, socket).data() + 32 + 4 * k); }
};

// Defaults, "BB: max allowed" 20, no bad blocks: UBA' 839 and RBA' 20 of
// the 859-block partition from 165; 64 pages of 2048 words give 0 and so
// the size field 0x8000.
TEST_F(TiXLoader, DefaultLayoutAndHeaderBytes) {
    BuildInitialized(kTi);
    EXPECT_EQ(EventLogLines("1st ptn, start at blk #0, total #52 blks\n"), 1);
    EXPECT_EQ(EventLogLines("2nd ptn, start at blk #53, total #56 blks\n"), 1);
    EXPECT_EQ(EventLogLines("FFX ptn, start at blk #165\n"), 1);
    // Padding is not programmed. Image 1 takes 0 to 51 and leaves block 52; image 2 takes 53 to
    // 108 and leaves 109 to 164.
    for (u32 b : {52u, 109u, 164u}) EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    for (u32 b : {0u, 51u, 53u, 108u, 165u, 1004u, 1005u}) EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    ASSERT_FALSE(PowerUp({}));
    EXPECT_TRUE(NewSocketFailReports().empty());
    // Programming covers the 1004 blocks below the reserved area plus the two header copies;
    // reading stops before the headers.
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1006u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1004u);

    const Bytes head = Header(0);
    // The fields are little-endian with the top bit used for odd parity. 839 is 0x347 with six one
    // bits, so bit 31 is set and the bytes are 47 03 00 80; 20 is 0x14 with two one bits, so bit
    // 15 makes it 0x8014.
    const Bytes expect8to31 = {0x47, 0x03, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00, 0x47, 0x03, 0x00, 0x80,
                               0x00, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x14, 0x80, 0x14, 0x80, 0xFF, 0xFF};
    EXPECT_EQ(Bytes(head.begin(), head.begin() + 8), (Bytes{0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C}));
    EXPECT_EQ(Bytes(head.begin() + 8, head.begin() + 32), expect8to31);
    // Entries 0 and 1 are the blocks of the header pair, 1023 and 1022; entry 2 is the first free
    // replacement block.
    EXPECT_EQ(Entry(0), 0x7FFFFFFFu);
    EXPECT_EQ(Entry(1), 0x7FFFFFFFu);
    EXPECT_EQ(Entry(2), 0xFFFFFFFFu);
    // The map ends with the 2048 main bytes; the 64 spare bytes stay erased.
    EXPECT_EQ(Bytes(head.begin() + 2048, head.end()), Bytes(64, 0xFF));
    // Bytes 14 and 15 tell the copies apart: zero in copy 0, 0xFF in copy 1.
    const Bytes copy1 = Header(1);
    EXPECT_EQ(Bytes(copy1.begin() + 14, copy1.begin() + 16), (Bytes{0xFF, 0xFF}));

    // Padding blocks translate to 0. Logical 1004 and 1005 are the header copies and jump over the
    // replacement blocks to the top pair, 1022 and 1023.
    const std::vector<std::pair<u32, u32>> placed = {
        {0, 0}, {51, 51}, {52, 0}, {53, 53}, {108, 108}, {109, 0}, {164, 0}, {165, 165}, {1003, 1003},
        {1004, 1022}, {1005, 1023}};
    for (const auto& p : placed) EXPECT_EQ(Translate(p.first)[3], p.second) << p.first;
}

TEST_F(TiXLoader, BootImagesSkipTheirBadBlocks) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        // A bad block moves the rest of its own image up by one: with 10 bad, 51 lands on the
        // padding block 52. Image 2 starts again from 53, so 59 stays in place until bad block 60.
        // A bad padding block moves nothing as long as the image doesn't need it. In the last case
        // 300 gets 1021, the first replacement, which shows that block 10 used none up.
        std::vector<std::pair<u32, u32>> placed;  // logical, device
    } cases[] = {
        {"10 and 60", {10, 60}, {{9, 9}, {10, 11}, {51, 52}, {59, 59}, {60, 61}, {108, 109}}},
        {"52 (image 1's padding) and 60", {52, 60}, {{51, 51}, {60, 61}, {108, 109}}},
        {"boot-area bad blocks take no replacement", {10, 300}, {{10, 11}, {300, 1021}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildInitialized(kTi);
        ASSERT_FALSE(PowerUp({{}, c.bad}));
        // One bad block per image fits the padding, so no socket may fail.
        EXPECT_TRUE(NewSocketFailReports().empty());
        for (const auto& p : c.placed) EXPECT_EQ(Translate(p.first)[1], p.second) << p.first;
    }
}

TEST_F(TiXLoader, PartitionMapEntries) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        u32 header0;
        std::vector<std::pair<u32, u32>> replaced;
        // The header pair is the highest two adjacent good blocks, looked for one block at a time.
        // With 1021 and 1022 bad, the pairs from 1022, 1021 and 1020 each contain a bad block, so
        // it starts at 1019. Block 1023 is good but lies above the pair, and its entry 0 is marked
        // 0x7FFFFFFE like those of the bad blocks. Replacements are handed out downwards from the
        // block below the pair.
        std::vector<std::pair<u32, u32>> entries;
    } cases[] = {
        // 135 and 136 within the partition, bit 31 for odd parity.
        {"300 and 301", {300, 301}, 1022, {{300, 1021}, {301, 1020}}, {{2, 0x80000087}, {3, 0x80000088}}},
        {"1021 and 1022 give up 1023", {1021, 1022}, 1019, {},
         {{0, 0x7FFFFFFE}, {1, 0x7FFFFFFE}, {2, 0x7FFFFFFE}, {3, 0x7FFFFFFF}, {4, 0x7FFFFFFF}, {5, 0xFFFFFFFF}}},
        // Below the scan, yet shown bad rather than free.
        {"1020 alone", {1020}, 1022, {}, {{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}, {2, 0xFFFFFFFF}, {3, 0x7FFFFFFE}}},
        // 35 has three one bits already, so bit 31 stays clear.
        {"a replacement skips bad 1020", {200, 201, 1020}, 1022, {{200, 1021}, {201, 1019}},
         {{2, 0x00000023}, {3, 0x7FFFFFFE}, {4, 0x80000024}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildInitialized(kTi);
        ASSERT_FALSE(PowerUp({c.bad}));
        EXPECT_TRUE(NewSocketFailReports().empty());
        // Copy 0 is on the lower block of the pair and copy 1 on the one above it.
        EXPECT_EQ(Translate(1004)[0], c.header0);
        EXPECT_EQ(Translate(1005)[0], c.header0 + 1);
        for (const auto& r : c.replaced) EXPECT_EQ(Translate(r.first)[0], r.second) << r.first;
        for (const auto& e : c.entries) EXPECT_EQ(Entry(e.first), e.second) << e.first;
    }
}

// Each socket's own failures: the others keep their layout and the job goes on.
TEST_F(TiXLoader, SocketsTheLayoutCannotServeFailAlone) {
    // The three bad blocks spoil each pair above 1016, which leaves 1004 to 1015 for the 15 bad
    // user blocks 200 to 214. The 18 in the expected message is the length of the whole list, 3 +
    // 15.
    std::vector<u32> retiring = {1018, 1020, 1022};  // headers 1016/1017, 12 blocks below
    for (u32 b = 200; b < 215; ++b) retiring.push_back(b);
    std::vector<u32> pairsToTheBottom;
    // Each pair of neighbours from 1004 to 1023 contains an even block, so with all even ones bad
    // no pair is left, although half of the area is still good.
    for (u32 b = 1004; b <= 1022; b += 2) pairsToTheBottom.push_back(b);
    struct Case {
        const char* what;
        std::vector<u32> bad;
        std::string line;
    } cases[] = {
        {"image 1 outgrows its padding", {1, 2},
         "There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT3 \n"},
        {"given-up blocks leave too few replacements", retiring,
         "Reserved block array too small, need:18 blocks on DUT2 \n"},
        {"no header pair inside the reserved area", pairsToTheBottom,
         "No pair of good RBA blocks for the block map on DUT2 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildInitialized(kTi);
        // Socket index 0 has a bad block that its padding can take, so the checks at the end can
        // show that the failure next to it left its layout alone.
        ASSERT_FALSE(PowerUp({{7}, c.bad}));
        const auto fails = NewSocketFailReports();
        ASSERT_EQ(fails.size(), 1u);
        // The mask has one bit per socket index; 0x2 is index 1 alone.
        EXPECT_EQ(fails[0].mask, 0x2);
        EXPECT_EQ(EventLogLines(c.line), 1);
        EXPECT_EQ(Translate(7)[0], 8u);
        EXPECT_EQ(Translate(1004)[0], 1022u);
    }
}

// A bad block below image 1 pushes the blocks before it up by one; the
// socket fails only where a pushed block the job programs lands on a block
// image 1 takes.
TEST_F(TiXLoader, BlocksBeforeImage1FailASocketOnlyWhereTheyLandOnImage1) {
    for (bool block1Programmed : {true, false}) {
        SCOPED_TRACE(block1Programmed);
        // The host outlives the iteration, and the previous Initialize switched off the flags of
        // the padding, so all flags are set again before block 1 gets its own value.
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, 1, block1Programmed);
        Host().SetSetting("TI Parition: 1st Image Start Block", 2);
        Host().SetSetting("TI Partition: 1st Image Code Size (blocks)", 4);
        BuildInitialized(kTi);
        const char* line = "Bad blocks before Image 1 push 1 blocks into Image 1 on DUT3";
        // The log isn't cleared between the two rounds, so only the lines added by this round are
        // counted.
        const int linesBefore = EventLogLinesWith(line);
        // With image 1 starting at block 2, bad block 1 pushes logical 1 onto device block 2,
        // which image 1 needs. That does harm only if logical 1 is programmed.
        ASSERT_FALSE(PowerUp({{}, {1}}));
        EXPECT_EQ(NewSocketFailReports().size(), block1Programmed ? 1u : 0u);
        EXPECT_EQ(EventLogLinesWith(line) - linesBefore, block1Programmed ? 1 : 0);
        // Image 1 keeps its start block in both rounds; blocks before it never push it up.
        EXPECT_EQ(Translate(2)[1], 2u);
        DestroyScheme();
    }
}

// The areas become image 1 on 2 to 5 with padding 6 and 7, image 2 on 8 to 11 with padding 12 and
// 13, and the partition from 14 to the device end. Four sockets with different bad lists are
// checked in a single power-up.
TEST_F(TiXLoader, SettingsMoveTheAreas) {
    Host().SetSetting("TI Parition: 1st Image Start Block", 2);
    Host().SetSetting("TI Partition: 1st Image Code Size (blocks)", 4);
    Host().SetSetting("TI Partition: 2nd Image Start Block", 8);
    Host().SetSetting("TI Partition: 2nd Image Code Size (blocks)", 4);
    Host().SetSetting("TI Partition: FS Image Start Block", 14);
    BuildInitialized(kTi);
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 6));
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 13));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1));
    // Image 2's padding of 2 holds bad blocks 9 and 10, not a third.
    ASSERT_FALSE(PowerUp({{9, 10}, {9, 10, 11}, {1}}));
    EXPECT_EQ(EventLogLines("There are too many bad blocks in Image 2 on the device need:3 blocks of padding on DUT3 \n"),
              1);
    // Block 1 bad would push block 1 onto image 1's first block 2.
    EXPECT_EQ(EventLogLinesWith("Bad blocks before Image 1 push 1 blocks into Image 1 on DUT2"), 1);
    EXPECT_EQ(NewSocketFailReports().size(), 2u);
    EXPECT_EQ(Translate(8)[0], 8u);
    // With 9 and 10 bad the image goes on at 11, and its last block 11 lands on 13, the last
    // padding block before the partition.
    EXPECT_EQ(Translate(9)[0], 11u);
    EXPECT_EQ(Translate(10)[0], 12u);
    EXPECT_EQ(Translate(11)[0], 13u);
    EXPECT_EQ(Translate(1)[3], 1u);
    // The partition of 1010 blocks: RBA' 23, UBA' 987 (0x3DB, bit 31 set for odd parity).
    const Bytes head = Header(0, 3);
    EXPECT_EQ(ByteOrder::GetLe32(head.data() + 8), 0x800003DBu);
    EXPECT_EQ(ByteOrder::GetLe16(head.data() + 26), 0x8017u);  // 23, bit 15 for odd parity
}

TEST_F(TiXLoader, SizeFieldIsTheLowBitsOfWordsPerBlock) {
    struct Case {
        const char* what;
        u32 mainWords, spareWords, pages;
        u8 width;
        Bytes at12;  // bytes 12-13 as stored
    } cases[] = {
        {"512 + 16 bytes, 32 pages: 0x4000", 512, 16, 32, 8, {0x00, 0x40}},
        {"2048 + 64 bytes, 16 pages: 0x8000 is the parity bit", 2048, 64, 16, 8, {0x00, 0x80}},
        {"16 bits, 1024 words, 64 pages: pairs exchanged", 1024, 32, 64, 16, {0x80, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets all four geometry fields, so nothing carries over from the case before.
        geometry.mainWords = c.mainWords;
        geometry.spareWords = c.spareWords;
        geometry.pagesPerBlock = c.pages;
        geometry.dataWidth = c.width;
        BuildInitialized(kTi);
        ASSERT_FALSE(PowerUp({}));
        const Bytes head = Header(0);
        EXPECT_EQ(Bytes(head.begin() + 12, head.begin() + 14), c.at12);
        EXPECT_FALSE(Scheme()->HasSpecialBBmark());
    }
}

TEST_F(TiXLoader, LayoutsThatCannotFitAreRefusedBeforeAnyBlockFlag) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, u32>> settings;
        u32 maxBad;
        u32 code;
        std::string message;
    } cases[] = {
        {"start blocks 0, 165, 53",
         {{"TI Partition: 2nd Image Start Block", 165}, {"TI Partition: FS Image Start Block", 53}}, 20, 553,
         "Image 1 followed by 2 then File System"},
        {"image 1 larger than the space to image 2", {{"TI Partition: 1st Image Code Size (blocks)", 54}}, 20, 553,
         "Image 1 of 54 blks does not fit the 53 blks before Image 2"},
        {"image 2 larger than the space to the partition", {{"TI Partition: 2nd Image Code Size (blocks)", 113}}, 20,
         553, "Image 2 of 113 blks does not fit the 112 blks before File System"},
        {"partition past the device", {{"TI Partition: FS Image Start Block", 2000}}, 20, 553,
         "File System from blk 2000 cannot hold a RBA area of 20 blks"},
        {"reserved area without a header pair", {}, 1, 552, "RBA area of 1 blocks holds no header pair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        for (const auto& s : c.settings) Host().SetSetting(s.first, s.second);
        geometry.maxBad = c.maxBad;
        Build(kTi);
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        // Initialize has to check the whole layout before it clears the first padding flag; a
        // refused layout must leave the job's block flags as they were.
        for (u32 b = 0; b < 1024; ++b) ASSERT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
        // Takes the host back to the defaults, so the next case is refused for its own settings
        // only.
        for (const auto& s : c.settings) Host().RemoveSetting(s.first);
    }
}

// A reserved area of just two blocks holds the header pair: served
// without bad blocks; a socket with any bad block fails alone.
TEST_F(TiXLoader, TwoBlockReservedAreaHoldsThePair) {
    // The area is just 1022 and 1023, both taken by the header pair. No replacement is left, so a
    // single bad block, 300, is already one too many for its socket.
    geometry.maxBad = 2;
    BuildInitialized(kTi);
    ASSERT_FALSE(PowerUp({{}, {300}}));
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x2);
    EXPECT_EQ(EventLogLines("Reserved block array too small, need:1 blocks on DUT2 \n"), 1);
    // The headers follow the 1022 blocks below the area, so here their logical and device numbers
    // are the same.
    EXPECT_EQ(Translate(1022)[0], 1022u);
    EXPECT_EQ(Translate(1023)[0], 1023u);
    EXPECT_EQ(Entry(0), 0x7FFFFFFFu);
    EXPECT_EQ(Entry(1), 0x7FFFFFFFu);
    EXPECT_EQ(Entry(2), 0xFFFFFFFFu);
}

TEST_F(TiXLoader, CopyAssertionAndFailedAllocation) {
    BuildInitialized(kTi);
    ASSERT_FALSE(PowerUp({}));
    auto w = ImageWindow(0, 1);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS] = {};
    // Logical 1004 and 1005 are header copies 0 and 1; 1006 would be copy 2, which the assertion
    // refuses.
    const auto e = Raised([&] { Scheme()->PageDataGet(1006, 0, mode, data, w->info); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "assert failed: bmp_copy<2 && bmp_copy>=0");
    EXPECT_EQ(e.file, "..\\BBMgr_TI_XL_FFX3");

    Build(kTi);
    // The number follows the order in which memory is allocated, so adding or moving an allocation
    // ahead of the boot maps changes which one fails here.
    Host().SetMemAllocFailAt(5);  // a boot map, after the lists
    const auto f = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(f.code, 553u);
    EXPECT_EQ(f.message, "Malloc is not successful.");
    Host().SetMemAllocFailAt(0);
}

}  // namespace
