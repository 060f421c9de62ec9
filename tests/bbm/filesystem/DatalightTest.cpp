// The FlashFX reserved-block schemes: 3.0 (76), 4.1 (210) and 4.1 with OMAP
// (212). Header pages byte for byte against the worked example, the block
// map and replacements, the sockets the layout cannot serve, the spare-area
// forms of the 4.1 members and the layouts that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBMgr_Datalight_v3.h"
#include "BBMgr_Datalight_v41.h"
#include "BBMgr_Datalight_v41_OMAP.h"
#include "ECC_Monahans_6BYTE.h"
#include "ByteOrder.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

constexpr u32 kFfx3 = 76, kFfx41 = 210, kOmap = 212, kMvecc = 142;

const Bytes kWorkedHead = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xE8, 0x03, 0x00,
                           0x80, 0x11, 0x80, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x80, 0x11, 0x80,
                           0x00, 0x08, 0xFF, 0xFF, 0x18, 0x80, 0x18, 0x80, 0xFF, 0xFF};

Bytes Slice(const Bytes& page, size_t from, size_t bytes) { return Bytes(page.begin() + long(from), page.begin() + long(from + bytes)); }

class Datalight : public bbmtest::SchemeFixture {
protected:
    BBMgrDatalight_v3& Ffx() { return *static_cast<BBMgrDatalight_v3*>(Scheme()); }

    // Page `page` of logical block `block` for each socket, and the mode.
    std::vector<Bytes> Pages(u32 block, u32 page, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        auto w = ImageWindow(0, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w->info);
        if (modeOut) *modeOut = mode;
        std::vector<Bytes> out;
        for (int s = 0; s < MAX_SOCKETS; ++s) out.push_back(Bytes(data[s], data[s] + PageBytes()));
        return out;
    }
    Bytes Header(u32 copy, int socket = 0) { return Pages(Ffx().m_BMPIndex + copy, 0)[size_t(socket)]; }
    // Block map entry k of socket `socket`'s header page (8-bit devices).
    u32 Entry(u32 k, int socket = 0) { return ByteOrder::GetLe32(Header(0, socket).data() + 32 + 4 * k); }
    Bytes Spare(const Bytes& page) { return Slice(page, 2048, 64); }
};

TEST_F(Datalight, WorkedExampleHeaderPagesWithoutBadBlocks) {
    BuildInitialized(kFfx3);
    EXPECT_EQ(EventLogLines("Max user data size = 135168000 bytes"), 1);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(Ffx().m_BMPIndex, 1000u);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1002u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1000u);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const Bytes copy0 = Header(0, s);
        EXPECT_EQ(Slice(copy0, 0, 32), kWorkedHead);
        EXPECT_EQ(Slice(copy0, 32, 8), (Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}));
        EXPECT_EQ(Slice(copy0, 40, copy0.size() - 40), Bytes(copy0.size() - 40, 0xFF));
        Bytes copy1 = Header(1, s);
        EXPECT_EQ(Slice(copy1, 14, 2), (Bytes{0xFF, 0xFF}));
        copy1[14] = copy1[15] = 0x00;
        EXPECT_EQ(copy1, copy0);
    }
    EXPECT_EQ(Translate(1000), (std::array<u32, MAX_SOCKETS>{1022, 1022, 1022, 1022}));
    EXPECT_EQ(Translate(1001), (std::array<u32, MAX_SOCKETS>{1023, 1023, 1023, 1023}));
    EXPECT_EQ(Translate(999), (std::array<u32, MAX_SOCKETS>{999, 999, 999, 999}));
    // The header blocks carry their spare area whatever the setting.
    EXPECT_EQ(Scheme()->NumWordsProgPerPageGet(1000, 3), 2112u);
}

TEST_F(Datalight, WorkedMapWithBadBlocks5And1010And1023OnOneSocket) {
    BuildInitialized(kFfx3);
    ASSERT_FALSE(PowerUp({{5, 1010, 1023}}));
    EXPECT_EQ(EventLogLines("RBA area bad blocks - Skt:0 Index:0"), 1);
    EXPECT_EQ(EventLogLines("RBA area bad blocks - Skt:0 Index:D"), 1);
    EXPECT_EQ(Entry(0), 0x7FFFFFFEu);
    EXPECT_EQ(Entry(1), 0x7FFFFFFFu);
    EXPECT_EQ(Entry(2), 0x7FFFFFFFu);
    EXPECT_EQ(Entry(3), 0x80000005u);
    EXPECT_EQ(Entry(13), 0x7FFFFFFEu);
    for (u32 k : {4u, 12u, 14u, 23u, 24u, 503u}) EXPECT_EQ(Entry(k), 0xFFFFFFFFu) << k;
    EXPECT_EQ(Ffx().m_BMPBlock[0], 1021u);
    EXPECT_EQ(Translate(5), (std::array<u32, MAX_SOCKETS>{1020, 5, 5, 5}));
    EXPECT_EQ(Translate(1000), (std::array<u32, MAX_SOCKETS>{1021, 1022, 1022, 1022}));
    EXPECT_EQ(Translate(1001), (std::array<u32, MAX_SOCKETS>{1022, 1023, 1023, 1023}));
    EXPECT_EQ(Entry(0, 1), 0x7FFFFFFFu);
    EXPECT_TRUE(NewSocketFailReports().empty());
}

// Replacements are taken from the top down, past headers and bad reserved blocks.
TEST_F(Datalight, ReplacementsRunDownTheReservedArea) {
    BuildInitialized(kFfx3);
    ASSERT_FALSE(PowerUp({{0, 7, 999, 1021}}));
    EXPECT_EQ(Ffx().m_BMPBlock[0], 1022u);
    EXPECT_EQ(Translate(0)[0], 1020u);  // 1023/1022 headers, 1021 bad
    EXPECT_EQ(Translate(7)[0], 1019u);
    EXPECT_EQ(Translate(999)[0], 1018u);
    EXPECT_EQ(Entry(5), 0x80000000u | 999);
}

TEST_F(Datalight, AllReservedBlocksBadFailsTheSocketAndPlacesNoHeader) {
    BuildInitialized(kFfx3);
    std::vector<u32> rba;
    for (u32 b = 1000; b < 1024; ++b) rba.push_back(b);
    ASSERT_FALSE(PowerUp({{}, rba}));
    EXPECT_EQ(EventLogLines("Reserved block array too small, need:24 blocks on DUT2 \n"), 1);
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x2);
    EXPECT_EQ(fails[0].detail, 1u);
    for (u32 k = 0; k < 24; ++k) EXPECT_EQ(Entry(k, 1), 0x7FFFFFFEu) << k;
    EXPECT_EQ(Ffx().m_BMPBlock[1], 1022u);
    // Blocks 1022 and 1023 are bad there: the headers go nowhere on that socket.
    EXPECT_EQ(Translate(1000), (std::array<u32, MAX_SOCKETS>{1022, kNoBlock, 1022, 1022}));
    EXPECT_EQ(Translate(1001), (std::array<u32, MAX_SOCKETS>{1023, kNoBlock, 1023, 1023}));
}

// Bad reserved blocks in turns leave no adjacent good pair in the scanned
// part of the reserved area (the lowest pair is not scanned), though the
// socket is within its limit: it is failed rather than given headers on
// bad blocks.
TEST_F(Datalight, NoGoodHeaderPairFailsThatSocketOnly) {
    BuildInitialized(kFfx3);
    std::vector<u32> alternate = {1002};
    for (u32 b = 1003; b <= 1023; b += 2) alternate.push_back(b);
    ASSERT_FALSE(PowerUp({{}, {}, alternate}));
    EXPECT_EQ(EventLogLines("No pair of good RBA blocks for the block map on DUT3 \n"), 1);
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x4);
    for (u32 logical : {1000u, 1001u}) {
        EXPECT_EQ(Translate(logical)[2], kNoBlock);
        EXPECT_EQ(Translate(logical)[0], 1022 + logical - 1000);
    }
}

// More bad user blocks than free reserved blocks: the socket is failed and
// the blocks without a replacement go nowhere; the job goes on for the
// other sockets instead of ending.
TEST_F(Datalight, ReservedAreaRunningOutFailsThatSocketAndTheJobGoesOn) {
    BuildInitialized(kFfx3);
    std::vector<u32> users;
    for (u32 b = 100; b < 123; ++b) users.push_back(b);  // 23 > 22 free
    ASSERT_FALSE(PowerUp({users, {5}}));
    EXPECT_EQ(EventLogLines("Reserved block array too small, need:23 blocks on DUT1 \n"), 1);
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x1);
    EXPECT_EQ(Translate(100)[0], 1021u);
    EXPECT_EQ(Translate(121)[0], 1000u);
    EXPECT_EQ(Translate(122)[0], kNoBlock);
    EXPECT_EQ(Translate(5)[1], 1021u);
}

TEST_F(Datalight, HeaderPagesAndTheCopyAssertion) {
    BuildInitialized(kFfx3);
    ASSERT_FALSE(PowerUp({}));
    BadBlockMgr::DATA_MODE_E mode;
    const auto blank = Pages(1000, 1, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(blank[0], Bytes(2112, 0xFF));
    Pages(1001, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (u32 id : {kFfx3, kFfx41}) {
        SCOPED_TRACE(id);
        BuildInitialized(id);
        ASSERT_FALSE(PowerUp({}));
        const auto e = Raised([&] { Pages(1002, 0); });
        EXPECT_EQ(e.code, 32u);
        EXPECT_EQ(e.message, "assert failed: bmp_copy<2 && bmp_copy>=0");
        EXPECT_EQ(e.file, id == kFfx3 ? "..\\BBMgr_Datalight_v3" : "..\\BBMgr_Datalight_v41");
    }
}

TEST_F(Datalight, SmallBlocksStoreTheirByteCountAndTheSmallPageCode) {
    geometry.pagesPerBlock = 32;
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    BuildInitialized(kFfx3);
    ASSERT_FALSE(PowerUp({}));
    const Bytes head = Header(0);
    EXPECT_EQ(Slice(head, 12, 2), (Bytes{0x00, 0x40}));  // 16384, parity already odd
    EXPECT_EQ(Slice(head, 22, 2), (Bytes{0x00, 0x02}));
    EXPECT_EQ(head.size(), 528u);
}

TEST_F(Datalight, SixteenBitDevicesExchangeBytePairsAndListSpecialMarks) {
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    geometry.dataWidth = 16;
    BuildInitialized(kFfx3);
    ASSERT_TRUE(Scheme()->HasSpecialBBmark());
    const u16* marks = Scheme()->GetSpecialBBmark();
    EXPECT_EQ((std::vector<u16>(marks, marks + 7)), (std::vector<u16>{3, 0, 3, 0, 0, 0, 15}));
    ASSERT_FALSE(PowerUp({}));
    const Bytes head = Header(0);
    for (size_t i = 0; i < 32; ++i) EXPECT_EQ(head[i], kWorkedHead[i ^ 1]) << i;

    geometry.dataWidth = 8;
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    BuildInitialized(kFfx3);
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
    EXPECT_EQ(Scheme()->GetSpecialBBmark(), nullptr);
}

TEST_F(Datalight, LayoutsThatCannotFitAreRefusedBeforeAnyBlockFlag) {
    struct Case {
        const char* what;
        u32 devBlocks, imgBlocks, mainWords, spareWords;
        u32 code;
        std::string message;
    } cases[] = {
        {"image beyond the device", 1024, 1025, 2048, 64, 553, "Image blks exceed device blks"},
        {"reserved area without a header pair", 100, 100, 2048, 64, 552, "RBA area of 2 blocks holds no header pair"},
        {"image smaller than the reserved area", 1024, 8, 2048, 64, 552,
         "Image of 8 blks is smaller than the RBA area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.devBlocks = c.devBlocks;
        geometry.imgBlocks = c.imgBlocks;
        geometry.mainWords = c.mainWords;
        geometry.spareWords = c.spareWords;
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, false);
        Build(kFfx3);
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        for (u32 b = 0; b < c.devBlocks; ++b) ASSERT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    }
}

// 8,192 blocks of 32 pages of 512 + 16 bytes: a reserved area of 192
// blocks and a map of 120 entries, which describe blocks 8191 down to 8072.
// Served: bad reserved blocks inside the map are marked, one below it is
// only logged, and the replacements stay on blocks the map lists. The
// top-scan member (142) is served on the same geometry.
TEST_F(Datalight, MapSmallerThanTheReservedAreaIsServed) {
    geometry.devBlocks = geometry.imgBlocks = 8192;
    geometry.pagesPerBlock = 32;
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    BuildInitialized(kFfx3);
    EXPECT_EQ(Ffx().m_BMPIndex, 8000u);
    ASSERT_FALSE(PowerUp({{5, 8000, 8100, 8191}}));
    EXPECT_TRUE(NewSocketFailReports().empty());
    EXPECT_EQ(EventLogLines("RBA area bad blocks - Skt:0 Index:BF"), 1);
    const std::pair<u32, u32> entries[] = {{0, 0x7FFFFFFE}, {1, 0x7FFFFFFF}, {2, 0x7FFFFFFF},
                                           {3, 0x80000005}, {91, 0x7FFFFFFE}, {119, 0xFFFFFFFF}};
    for (const auto& e : entries) EXPECT_EQ(Entry(e.first), e.second) << e.first;
    const std::pair<u32, u32> placed[] = {{5, 8188}, {8000, 8189}, {8001, 8190}};
    for (const auto& p : placed) EXPECT_EQ(Translate(p.first)[0], p.second) << p.first;

    BuildInitialized(kMvecc);
    ASSERT_FALSE(PowerUp({{5, 8000, 8191}}));
    EXPECT_TRUE(NewSocketFailReports().empty());
    for (const auto& e : {entries[0], entries[3]}) EXPECT_EQ(Entry(e.first), e.second) << e.first;
    EXPECT_EQ(Translate(5)[0], 8188u);
}

TEST_F(Datalight, HeaderBlocksAreSelectedAndAFailedAllocationIsError553) {
    Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, false);
    BuildInitialized(kFfx3);
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1000));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1001));
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 999));

    Build(kFfx3);
    Host().SetMemAllocFailAt(6);  // among the page buffers, after the lists
    const auto e = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Malloc is not successful.");
    Host().SetMemAllocFailAt(0);
}

// ---- 4.1 ----

TEST_F(Datalight, V41DefaultSpareOnTheWorkedExample) {
    BuildInitialized(kFfx41);
    EXPECT_EQ(EventLogLines("Two copies of ECC result stored from #12 and #8 of spare area, 0 based."), 1);
    EXPECT_EQ(EventLogLines("Block Status is stored at #7th byte of spare area, 0 based. will be updated"), 1);
    ASSERT_FALSE(PowerUp({}));
    Bytes expect(64, 0xFF);
    expect[7] = 0x0F;
    for (u32 at : {8u, 12u}) {
        expect[at] = 0xFC;
        expect[at + 1] = 0xFF;
        expect[at + 2] = 0xF3;
    }
    for (u32 copy = 0; copy < 2; ++copy)
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            const Bytes page = Header(copy, s);
            EXPECT_EQ(Spare(page), expect);
            EXPECT_EQ(Slice(page, 0, 32), copy == 0 ? kWorkedHead : Slice(Header(1, s), 0, 32));
        }
    EXPECT_EQ(Header(0), Header(0));  // in place, the same bytes every call
    EXPECT_EQ(Pages(1000, 1)[0], Bytes(2112, 0xFF));
}

TEST_F(Datalight, V41SpareSettings) {
    struct Setting {
        const char* name;
        u32 value;
    };
    struct Case {
        const char* what;
        std::vector<Setting> settings;
        std::vector<std::pair<u32, Bytes>> bytes;  // spare offset, bytes; all else 0xFF
    };
    const Bytes code0 = {0xFC, 0xFF, 0xF3}, ff3 = {0xFF, 0xFF, 0xFF};
    const Case cases[] = {
        {"copies at 16 and 4: four sectors",
         {{"ECC1 store from", 16}, {"ECC2 store from", 4}},
         {{3, {0x0F}}, {4, code0}, {7, ff3}, {10, ff3}, {13, ff3}, {16, code0}, {19, ff3}, {22, ff3}, {25, ff3}}},
        {"status inside a copy holds the code byte",
         {{"ECC1 store from", 16}, {"ECC2 store from", 4}, {"Block Status Position", 7}},
         {{4, code0}, {16, code0}}},
        {"equal copies: no code, the status byte", {{"ECC1 store from", 8}, {"ECC2 store from", 8}}, {{7, {0x0F}}}},
        {"hardware ECC", {{"Hardware ECC", 1}}, {{3, {0x0F}}}},
        {"header ECC off", {{"FlashFX: Header ECC", 0}}, {}},
        {"ECC1 at 62 is ignored", {{"ECC1 store from", 62}}, {{7, {0x0F}}, {8, code0}, {12, code0}}},
        {"ECC1 at 61 codes sector 0 only", {{"ECC1 store from", 61}}, {{7, {0x0F}}, {8, code0}, {61, code0}}},
        {"status position beyond the spare", {{"Block Status Position", 64}}, {{8, code0}, {12, code0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name :
             {"ECC1 store from", "ECC2 store from", "Hardware ECC", "Block Status Position", "FlashFX: Header ECC"})
            Host().RemoveSetting(name);
        for (const Setting& s : c.settings) Host().SetSetting(s.name, s.value);
        BuildInitialized(kFfx41);
        ASSERT_FALSE(PowerUp({}));
        Bytes expect(64, 0xFF);
        for (const auto& piece : c.bytes)
            for (size_t i = 0; i < piece.second.size(); ++i) expect[piece.first + i] = piece.second[i];
        EXPECT_EQ(Spare(Header(0)), expect);
        EXPECT_EQ(Spare(Header(1)), expect);
    }
    EXPECT_EQ(EventLogLines("HW ECC will be used for the header."), 1);
    EXPECT_EQ(EventLogLinesWith("stored at #64th"), 0);
}

TEST_F(Datalight, V41SixteenBitCodesTheTargetOrder) {
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    geometry.dataWidth = 16;
    BuildInitialized(kFfx41);
    ASSERT_FALSE(PowerUp({}));
    Bytes target = Header(0);
    for (size_t i = 0; i + 1 < target.size(); i += 2) std::swap(target[i], target[i + 1]);
    EXPECT_EQ(Slice(target, 0, 32), kWorkedHead);
    Bytes expect(64, 0xFF);
    for (u32 at : {8u, 12u}) {
        expect[at] = 0xFC;
        expect[at + 1] = 0xFF;
        expect[at + 2] = 0xF3;
    }
    expect[6] = 0x0F;  // the status byte was placed in buffer order at 7
    EXPECT_EQ(Spare(target), expect);
}

// 210 and 212 lay the image out as 76 does on the same devices.
TEST_F(Datalight, FourPointOneMembersPlaceAsThreePointZero) {
    const bbmtest::BadBlocks bad = {{5, 1010, 1023}, {0, 999, 1000, 1022}, {}, {17, 18, 19, 1001, 1002}};
    std::vector<std::vector<u32>> placement[3];
    std::vector<Bytes> maps[3];
    const u32 ids[3] = {kFfx3, kFfx41, kOmap};
    for (int i = 0; i < 3; ++i) {
        BuildInitialized(ids[i]);
        ASSERT_FALSE(PowerUp(bad));
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1002u);
        for (u32 logical = 0; logical < 1002; ++logical) {
            const auto p = Translate(logical);
            placement[i].push_back(std::vector<u32>(p.begin(), p.end()));
        }
        for (int s = 0; s < MAX_SOCKETS; ++s) maps[i].push_back(Slice(Header(0, s), 0, 2048));
    }
    EXPECT_EQ(placement[1], placement[0]);
    EXPECT_EQ(placement[2], placement[0]);
    EXPECT_EQ(maps[1], maps[0]);
    EXPECT_EQ(maps[2], maps[0]);
}

// Built over part of a device (as a composite scheme does), every number
// counts from block 0 of the geometry it was given.
TEST_F(Datalight, V41OnAPartialGeometry) {
    geometry.devBlocks = 512;
    geometry.imgBlocks = 512;
    Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, false);
    BuildInitialized(kFfx41);
    EXPECT_EQ(Ffx().m_RBASize, 12u);
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 500));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 501));
    ASSERT_FALSE(PowerUp({{3}}));
    EXPECT_EQ(Translate(500)[0], 510u);
    EXPECT_EQ(Translate(3)[0], 509u);

    // A caller's report of a block beyond the geometry marks nothing.
    Scheme()->NewDevicesNotify();
    Scheme()->ReportBadBlock(0x1, 3);
    Scheme()->ReportBadBlock(0x1, 700);
    ASSERT_FALSE(Scheme()->BadBlocksReadNotify());
    EXPECT_EQ(Entry(0), 0x7FFFFFFFu);
    EXPECT_EQ(Translate(3)[0], 509u);
}

// ---- 4.1 with OMAP ----

TEST_F(Datalight, OmapDefaults) {
    BuildInitialized(kOmap);
    EXPECT_EQ(EventLogLines("OMAP ECC result store from #2 byte of spare area, 0 based.\n"), 1);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(Scheme()->QueryExpOnChipECCState(b), 0) << b;
    for (int b : {4, 5, 1023}) EXPECT_EQ(Scheme()->QueryExpOnChipECCState(b), 15) << b;
    ASSERT_FALSE(PowerUp({}));
    Bytes expect(64, 0xFF);
    expect[3] = 0x00;
    for (u32 copy = 0; copy < 2; ++copy) EXPECT_EQ(Spare(Header(copy)), expect);
    EXPECT_EQ(Slice(Header(0), 0, 32), kWorkedHead);
    EXPECT_EQ(Pages(1000, 1)[0], Bytes(2112, 0xFF));
    auto w = ImageWindow(0, 1);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS] = {};
    Scheme()->PageDataGet(0, 0, mode, data, w->info);
    EXPECT_EQ(Bytes(data[0], data[0] + 4), (Bytes{0, 0, 0, 0}));  // the image page, as it stands
    EXPECT_EQ(data[0][2048 + 3], w->bytes[2048 + 3]);
}

TEST_F(Datalight, OmapSettings) {
    Host().SetSetting("ECC store from", 52);
    BuildInitialized(kOmap);
    EXPECT_EQ(EventLogLines("WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed\n"), 1);
    EXPECT_EQ(EventLogLines("OMAP ECC result store from #2 byte of spare area, 0 based.\n"), 1);

    Host().SetSetting("ECC store from", 51);
    Host().SetSetting("OMAP ECC Block Cnt", 0);
    BuildInitialized(kOmap);
    EXPECT_EQ(EventLogLines("OMAP ECC result store from #51 byte of spare area, 0 based.\n"), 1);
    for (int b : {0, 1, 3, 4}) EXPECT_EQ(Scheme()->QueryExpOnChipECCState(b), 15) << b;
}

}  // namespace

namespace {

TEST_F(Datalight, MarvelEccMapForBadBlocks5And1010And1023) {
    BuildInitialized(kMvecc);
    ASSERT_FALSE(PowerUp({{5, 1010, 1023}}));
    EXPECT_EQ(Entry(0), 0x7FFFFFFEu);
    EXPECT_EQ(Entry(1), 0x7FFFFFFFu);
    EXPECT_EQ(Entry(2), 0x7FFFFFFFu);
    EXPECT_EQ(Entry(3), 0x80000005u);
    // The bad reserved block the scan does not meet is shown bad, not free.
    EXPECT_EQ(Entry(13), 0x7FFFFFFEu);
    EXPECT_EQ(Translate(5)[0], 1020u);
    EXPECT_EQ(Translate(1000)[0], 1021u);
    EXPECT_EQ(Translate(1001)[0], 1022u);
    EXPECT_EQ(EventLogLinesWith("RBA area bad blocks"), 0);
}

TEST_F(Datalight, MarvelEccTopScanRetiresAndSkips) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        u32 header0;
        std::vector<std::pair<u32, u32>> replaced;  // logical, device
        std::vector<std::pair<u32, u32>> entries;
    } cases[] = {
        {"1021, 1022, 300, 301", {300, 301, 1021, 1022}, 1019, {{300, 1018}, {301, 1017}},
         {{0, 0x7FFFFFFE}, {1, 0x7FFFFFFE}, {2, 0x7FFFFFFE}, {3, 0x7FFFFFFF}, {4, 0x7FFFFFFF}, {5, 0x8000012C}}},
        {"10, 60, 1020", {10, 60, 1020}, 1022, {{10, 1021}, {60, 1019}},
         {{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}, {2, 0x8000000A}, {3, 0x7FFFFFFE}, {4, 0x8000003C}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildInitialized(kMvecc);
        ASSERT_FALSE(PowerUp({c.bad}));
        EXPECT_EQ(Translate(1000)[0], c.header0);
        for (const auto& r : c.replaced) EXPECT_EQ(Translate(r.first)[0], r.second) << r.first;
        for (const auto& e : c.entries) EXPECT_EQ(Entry(e.first), e.second) << e.first;
    }
}

// The scan stops at the reserved area: bad blocks from the top down in
// retiring pairs leave no header pair inside it; that socket alone fails.
TEST_F(Datalight, MarvelEccHeaderPairNeverBelowTheReservedArea) {
    BuildInitialized(kMvecc);
    std::vector<u32> pairs;
    for (u32 b = 1022; b >= 1000 && pairs.size() < 12; b -= 2) pairs.insert(pairs.begin(), b);
    ASSERT_FALSE(PowerUp({{}, pairs}));
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x2);
    EXPECT_EQ(Translate(1000)[1], kNoBlock);
    EXPECT_EQ(Translate(1000)[0], 1022u);
}

// Within the list limit, yet the good blocks the scan retires leave too few
// below the header pair: that socket alone fails and its last bad user
// block goes nowhere; the other sockets keep their maps.
TEST_F(Datalight, MarvelEccRetiredBlocksRunningOutFailThatSocketOnly) {
    BuildInitialized(kMvecc);
    std::vector<u32> bad;
    for (u32 b = 1; b <= 19; ++b) bad.push_back(b);
    bad.push_back(1020);
    bad.push_back(1022);  // 1023 and 1021 retired: headers 1018/1019, 18 blocks below
    ASSERT_FALSE(PowerUp({{}, bad, {7}}));
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x2);
    EXPECT_EQ(Translate(1000)[1], 1018u);
    EXPECT_EQ(Translate(1)[1], 1017u);
    EXPECT_EQ(Translate(18)[1], 1000u);
    EXPECT_EQ(Translate(19)[1], kNoBlock);
    EXPECT_EQ(Translate(7)[2], 1021u);
}

// The lowest reserved block bad, with every other reserved block needed:
// a reserved block holds no image data, so it takes no replacement and
// the socket is served.
TEST_F(Datalight, MarvelEccLowestReservedBlockTakesNoReplacement) {
    BuildInitialized(kMvecc);
    std::vector<u32> bad;
    for (u32 b = 1; b <= 21; ++b) bad.push_back(b);
    bad.push_back(1000);
    ASSERT_FALSE(PowerUp({bad}));
    EXPECT_TRUE(NewSocketFailReports().empty());
    EXPECT_EQ(Translate(21)[0], 1001u);
    EXPECT_EQ(Entry(23), 0x7FFFFFFEu);
    EXPECT_EQ(Entry(22), 0x80000015u);
}

TEST_F(Datalight, MarvelEccSectorCodesInTheHeaderSpare) {
    BuildInitialized(kMvecc);
    ASSERT_FALSE(PowerUp({}));
    for (u32 copy = 0; copy < 2; ++copy) {
        const Bytes page = Header(copy);
        u8 ecc[6];
        ECC_Monahans_6BYTE(page.data(), ecc, 1);
        Bytes expect(64, 0xFF);
        std::copy(ecc, ecc + 6, expect.begin() + 40);
        std::fill(expect.begin() + 46, expect.end(), 0x00);  // all-0xFF sectors code as zero
        EXPECT_EQ(Spare(page), expect);
    }
}

}  // namespace
