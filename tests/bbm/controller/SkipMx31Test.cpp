// Scheme 134: the skip map with the boot area on the four highest good
// blocks, patched per socket with its block numbers and sector codes.
#include <gtest/gtest.h>

#include <vector>

#include "BBMgr_Skip_MX31.h"
#include "ByteOrder.h"
#include "DpsBootStructure.h"
#include "Mx31NfcHamming.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

}  // namespace

// The scheme is not in the module's registration list yet: the tests add it
// to the registry themselves.
int BBRegister_BBMgr_Skip_MX31();

namespace {

constexpr u32 kArea = 16896;

class SkipMx31 : public bbmtest::SchemeFixture {
protected:
    // Eight pages a block keep the whole-device image small.
    SkipMx31() {
        geometry.pagesPerBlock = 8;
        BBRegister_BBMgr_Skip_MX31();
    }

    u32 AreaOffset() const { return (geometry.devBlocks - 4) * geometry.pagesPerBlock * PageBytes(); }
    // An image whose boot area has the signature, entries 0, 3 and 10 used
    // (logical blocks 0, 7 and 1021) and the rest unused.
    void SetBootImage(u32 entry10Block = 1021) {
        Bytes image(geometry.imgBlocks * geometry.pagesPerBlock * PageBytes(), 0x5A);
        DpsBootStructure dps(image.data() + AreaOffset(), kArea, 16);
        ByteOrder::PutLe32(image.data() + AreaOffset(), DpsBootStructure::kSignature);
        for (u32 e = 0; e < 16; ++e) ByteOrder::PutLe32(image.data() + AreaOffset() + dps.PageByte(96 + 48 * e + 4), 255);
        auto use = [&](u32 e, u32 block) {
            ByteOrder::PutLe32(image.data() + AreaOffset() + dps.PageByte(96 + 48 * e + 4), 1);
            dps.SetEntryBlock(e, block);
        };
        use(0, 0);
        use(3, 7);
        use(10, entry10Block);
        Host().SetImage(image);
    }
    // Page `page` of logical block `block` as the scheme hands it to socket 0.
    Bytes SocketZeroPage(u32 block, u32 page, BadBlockMgr::DATA_MODE_E& mode) {
        auto window = ImageWindow(block, 1);
        u8* data[MAX_SOCKETS];
        Scheme()->PageDataGet(block, page, mode, data, window->info);
        return Bytes(data[0], data[0] + PageBytes());
    }
    Bytes SocketArea(int s) {
        auto* scheme = static_cast<BBMgr_Skip_MX31*>(Scheme());
        const u8* area = scheme->m_workspace + kArea * u32(s + 1);
        return Bytes(area, area + kArea);
    }
};

TEST_F(SkipMx31, MapAndSelection) {
    SetBootImage();
    BadBlockMgr* scheme = BuildInitialized(134);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 1024u);
    for (u32 b : {0u, 999u, 1020u, 1023u}) EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    for (u32 b : {1000u, 1019u}) EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    ASSERT_FALSE(PowerUp({{}, {1021, 1023}, {3}}));
    struct Case {
        u32 logical;
        std::array<u32, 4> device;
    } cases[] = {
        {1023, {1023, 1022, 1023, 1023}}, {1022, {1022, 1020, 1022, 1022}}, {1021, {1021, 1019, 1021, 1021}},
        {1020, {1020, 1018, 1020, 1020}}, {3, {3, 3, 4, 3}},     {1003, {1003, 1003, 1004, 1003}},
        {1004, {kNoBlock, kNoBlock, kNoBlock, kNoBlock}},        {1019, {kNoBlock, kNoBlock, kNoBlock, kNoBlock}},
    };
    for (const auto& c : cases) EXPECT_EQ(Translate(c.logical), c.device) << c.logical;
}

TEST_F(SkipMx31, BootAreaPatchedPerSocket) {
    SetBootImage();
    BuildInitialized(134);
    ASSERT_FALSE(PowerUp({{}, {1021, 1023}, {3}}));
    const Bytes image(Host().Image().begin() + AreaOffset(), Host().Image().begin() + AreaOffset() + kArea);
    struct Case {
        int socket;
        u32 block52, count, entry0, entry3, entry10;
    } cases[] = {{0, 1000, 0, 0, 7, 1021}, {1, 1000, 2, 0, 7, 1019}, {2, 1001, 1, 0, 8, 1021}};
    for (const auto& c : cases) {
        Bytes area = SocketArea(c.socket);
        DpsBootStructure dps(area.data(), kArea, 16);
        EXPECT_EQ(dps.BootBlock(), c.block52) << c.socket;
        EXPECT_EQ(dps.BadBlockCount(), c.count);
        EXPECT_EQ(dps.EntryBlock(0), c.entry0);
        EXPECT_EQ(dps.EntryBlock(3), c.entry3);
        EXPECT_EQ(ByteOrder::GetLe32(area.data() + 96 + 480 + 16 + 8), c.entry10) << "entry 10 at 600";
        EXPECT_EQ(dps.EntryBlock(5), 0x5A5A5A5Au) << "unused entry kept";
        // Sectors 0..11 carry fresh codes; the rest of the area is the image's.
        for (u32 n = 0; n < 12; ++n) {
            const u8* sector = area.data() + 528 * n;
            const u32 data = make_ecc_512byte(sector), spare = make_ecc_3byte(sector + 512);
            EXPECT_EQ(Bytes(sector + 518, sector + 523),
                      (Bytes{u8(data), u8(data >> 8), u8(data >> 16), u8(spare), u8(spare >> 8)}))
                << n;
        }
        EXPECT_EQ(Bytes(area.begin() + 528 * 12, area.end()), Bytes(image.begin() + 528 * 12, image.end()));
    }
}

TEST_F(SkipMx31, BootPagesPerSocketOtherPagesShared) {
    SetBootImage();
    BuildInitialized(134);
    ASSERT_FALSE(PowerUp({{5}}));
    auto window = ImageWindow(1019, 5);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS];
    Scheme()->PageDataGet(1020, 7, mode, data, window->info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const Bytes area0 = SocketArea(0);
    EXPECT_EQ(Bytes(data[0], data[0] + 2112), Bytes(area0.begin() + 7 * 2112, area0.end()));
    Scheme()->PageDataGet(1020, 0, mode, data, window->info);
    EXPECT_EQ(ByteOrder::GetLe32(data[0] + 68), 1u);
    EXPECT_EQ(ByteOrder::GetLe32(data[1] + 68), 0u);
    // Page 8 does not exist here; the last page of the block before is the image's.
    Scheme()->PageDataGet(1019, 7, mode, data, window->info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
}

TEST_F(SkipMx31, Refusals) {
    // A wrong signature.
    SetBootImage();
    Host().Image()[AreaOffset() + 3] = 0x41;
    sim::HostException e = Raised([&] { BuildInitialized(134); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_MX31");

    // A used entry naming a block past the device would index past the maps.
    SetBootImage(1024);
    e = Raised([&] { BuildInitialized(134); });
    EXPECT_EQ(e.code, 40u);

    // A work buffer smaller than five areas.
    SetBootImage();
    Host().SetWorkSpaceSize(5 * kArea - 1);
    e = Raised([&] { BuildInitialized(134); });
    EXPECT_EQ(e.code, 545u);
    EXPECT_EQ(e.message, "Work Space not large enough, check Database !!!");
    Host().SetWorkSpaceSize(5 * kArea);
    EXPECT_NO_FATAL_FAILURE(BuildInitialized(134));

    // The smallest device holds the bad-block allowance and the boot blocks.
    for (u32 blocks : {24u, 23u}) {
        geometry.devBlocks = geometry.imgBlocks = blocks;
        SetBootImage(blocks - 1);
        if (blocks == 24) {
            EXPECT_NO_FATAL_FAILURE(BuildInitialized(134));
            ASSERT_FALSE(PowerUp({{23}}));
            EXPECT_EQ(Translate(23)[0], 22u);
            EXPECT_EQ(DpsBootStructure(SocketArea(0).data(), kArea, 16).BootBlock(), 0u);
            continue;
        }
        e = Raised([&] { BuildInitialized(134); });
        EXPECT_EQ(e.message, "Device too small for the boot blocks");
    }
    geometry = bbmtest::Geometry();
    geometry.pagesPerBlock = 8;

    // An image that ends before the boot area.
    Host().SetImage(Bytes(2112 * 8, 0xFF));
    e = Raised([&] { BuildInitialized(134); });
    EXPECT_EQ(e.code, 552u);
}

// 512 + 16-byte pages hold the area's first eight sectors in the eight boot
// pages; pages larger than 2112 bytes would be handed out past the area.
TEST_F(SkipMx31, PageSizes) {
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    geometry.pagesPerBlock = 32;
    SetBootImage();
    BuildInitialized(134);
    ASSERT_FALSE(PowerUp({{1023}}));
    BadBlockMgr::DATA_MODE_E mode;
    const Bytes area0 = SocketArea(0);
    EXPECT_EQ(SocketZeroPage(1020, 7, mode), Bytes(area0.begin() + 7 * 528, area0.begin() + 8 * 528));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(ByteOrder::GetLe32(SocketZeroPage(1020, 0, mode).data() + 68), 1u);
    SocketZeroPage(1020, 8, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);

    geometry.mainWords = 4096;
    geometry.spareWords = 128;
    geometry.pagesPerBlock = 8;
    SetBootImage();
    const sim::HostException e = Raised([&] { BuildInitialized(134); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "Page size does not fit the boot area");
}

TEST_F(SkipMx31, MarkOffsetSetting) {
    SetBootImage();
    Host().SetSetting("Bad Block Marker Offset", 1);
    EXPECT_EQ(Build(134)->m_bb_mark_offset, 48u);
    Host().SetSetting("Bad Block Marker Offset", 2);
    EXPECT_EQ(Build(134)->m_bb_mark_offset, 0u);
    Host().SetSetting("Bad Block Marker Offset", 1);
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    sim::HostException e = Raised([&] { Build(134); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Invalid setting for \"BB Marker Offset\"");
}

}  // namespace
