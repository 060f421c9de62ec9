// The three-area scheme 118: the area mapping and its bad-block lists, the
// system block's pages and their sector code, the settings and devices it
// refuses, and the mended walks (bad blocks after an unused stretch, lists
// bounded at their 507 entries).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "BBMgr_PantechH9_Skip.h"
#include "ByteOrder.h"
#include "ReedSolomonSector520.h"
#include "SchemeFixture.h"

namespace {

// Checks scheme 118 by setting three area sizes, building, powering up with bad-block lists and
// then reading translations, block flags and the scheme's own m_SysParamBuf. Sizes must be called
// before the build, and the lists and system pages are read after power-up, which fills in each
// socket's bad blocks. The sector code is computed a second time by ReferenceCode, so that the
// encoder and the pages it went into are checked against independent arithmetic.
typedef std::vector<u8> Bytes;
constexpr u32 kId = 118;
// The sizes say how much of each area is used, not where it starts: the areas begin at blocks 0,
// 384 and 1024 whatever the settings.
const char* const kBoot = "Pantech_Skip: Boot and DMSS Size (in blocks)";
const char* const kData1 = "Pantech_Skip: Data 1 Size (in blocks)";
const char* const kData2 = "Pantech_Skip: Data 2 Size (in blocks)";

// The sector code as its definition states it, symbol by symbol through
// log and antilog tables, for comparison.
Bytes ReferenceCode(const u8* in) {
    // The antilog table holds its cycle of 1023 twice, so a sum of two logs, at most 2044, indexes
    // it without a modulo.
    std::vector<u32> exp(2046), log(1024, 0);
    u32 v = 1;
    for (u32 i = 0; i < 1023; ++i) {
        exp[i] = exp[i + 1023] = v;
        if (!log[v] && v != 1) log[v] = i;
        v <<= 1;
        // Brings a doubled value back into ten bits: 512 becomes 0x400, and XOR with 0x409 leaves
        // 9.
        if (v & 0x400) v ^= 0x409;
    }
    // Zero has no logarithm and its table entry reads 0, the log of 1, so zero factors must be
    // caught first.
    auto mul = [&](u32 a, u32 b) { return (a && b) ? exp[log[a] + log[b]] : 0u; };
    const u32 g[6] = {0x03F, 0x326, 0x3EE, 0x011, 0x1C7, 0x120};
    u32 r[6] = {};
    for (u32 i = 0; i < 520; ++i) {
        u32 m = 0;
        // Each byte becomes the top eight bits of a ten-bit symbol in reversed order: 0x01 turns
        // into 0x200 and 0x80 into 0x004.
        for (u32 b = 0; b < 8; ++b) m |= ((in[i] >> b) & 1u) << (9 - b);
        // The feedback symbol: it needs r[0] from before the shift below overwrites it.
        const u32 f = m ^ r[0];
        for (u32 k = 0; k < 5; ++k) r[k] = r[k + 1] ^ mul(f, g[k]);
        r[5] = mul(f, g[5]);
    }
    // Four leading zero bits pad the 6 * 10 = 60 parity bits to eight bytes, so the first byte's
    // high nibble is 0.
    std::vector<int> bits(4, 0);
    for (u32 k = 0; k < 6; ++k)
        for (u32 b = 0; b < 10; ++b) bits.push_back(int((r[k] >> b) & 1));
    Bytes out(8, 0);
    for (u32 p = 0; p < 64; ++p) out[p / 8] = u8(out[p / 8] | (bits[p] << (7 - p % 8)));
    return out;
}

class Pantech : public bbmtest::SchemeFixture {
protected:
    // The cast is unchecked and holds only while the built scheme is kId.
    BBMgr_PantechH9_Skip& P() { return *static_cast<BBMgr_PantechH9_Skip*>(Scheme()); }
    // Writes all three settings each time, so a size from an earlier case cannot remain.
    void Sizes(u32 boot, u32 data1, u32 data2 = 0) {
        Host().SetSetting(kBoot, boot);
        Host().SetSetting(kData1, data1);
        Host().SetSetting(kData2, data2);
    }
    // Area a's list of socket s: its count and its entries.
    std::vector<u32> List(u32 area, int s = 0) {
        // Each list takes 2048 bytes: eight text bytes, the count at 8, entries from 12 and the
        // text again at 0x7F8.
        const u8* list = P().m_SysParamBuf[s] + 0x0A00 + 2048 * area;
        std::vector<u32> out;
        const u32 n = ByteOrder::GetLe32(list + 8);
        // The bound keeps the read out of the closing text, as 12 + 4 * 507 = 2040 = 0x7F8, even
        // if the count were larger.
        for (u32 i = 0; i < n && i < 507; ++i) out.push_back(ByteOrder::GetLe32(list + 12 + 4 * i));
        return out;
    }
    Bytes DevicePageOf(u32 page, int s = 0) {
        auto w = ImageWindow(0, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(0, page, mode, data, w->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        return Bytes(data[s], data[s] + 2112);
    }
};

TEST(PantechSectorCode, VectorsAndIndependentComputation) {
    u8 parity[8];
    const Bytes zeros(520, 0x00), ones(520, 0xFF);
    ReedSolomonSector520::Encode(zeros.data(), parity);
    EXPECT_EQ(Bytes(parity, parity + 8), Bytes(8, 0));
    ReedSolomonSector520::Encode(ones.data(), parity);
    EXPECT_EQ(Bytes(parity, parity + 8), (Bytes{0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB}));
    EXPECT_EQ(ReferenceCode(ones.data()), (Bytes{0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB}));
    // A fixed seed gives the same sectors on every run, so a mismatch can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        Bytes data(520);
        for (auto& b : data) b = u8(random());
        ReedSolomonSector520::Encode(data.data(), parity);
        EXPECT_EQ(Bytes(parity, parity + 8), ReferenceCode(data.data()));
    }
}

TEST_F(Pantech, BootOfTenWithBadBlocks3And4) {
    Sizes(10, 0);
    BuildInitialized(kId);
    EXPECT_FALSE(PowerUp({{3, 4}}));
    const u32 expect[10] = {0, 1, 2, 5, 6, 7, 8, 9, 10, 11};
    for (u32 l = 0; l < 10; ++l) EXPECT_EQ(Translate(l)[0], expect[l]) << l;
    EXPECT_EQ(Translate(3)[1], 3u);
    // Entries are block numbers times 16: 3 gives 48 and 4 gives 64.
    EXPECT_EQ(List(0), (std::vector<u32>{48, 64}));
    const u8* list0 = P().m_SysParamBuf[0] + 0x0A00;
    EXPECT_EQ(Bytes(list0 + 8, list0 + 20), (Bytes{2, 0, 0, 0, 48, 0, 0, 0, 64, 0, 0, 0}));
    EXPECT_EQ(std::memcmp(list0, "OKNFS1S0", 8), 0);
    EXPECT_EQ(std::memcmp(list0 + 0x7F8, "OKNFS1S0", 8), 0);
    // The unused rest of each area has no device block, and a read of it
    // takes no page (the read pass walks every block below the read count).
    for (u32 l : {10u, 200u, 383u, 384u, 1000u}) {
        EXPECT_EQ(Translate(l), (std::array<u32, MAX_SOCKETS>{kNoBlock, kNoBlock, kNoBlock, kNoBlock})) << l;
        auto w = ImageWindow(0, 1);
        // Starts as a non-null dummy, so a null afterwards proves that the call cleared it.
        u8* data = reinterpret_cast<u8*>(1);
        Scheme()->PageDataGetRead(l, 0, data, w->info);
        EXPECT_EQ(data, nullptr);
    }
}

// A bad block in the unused rest of area 0 must not stop the skipping of
// area 1's bad blocks.
TEST_F(Pantech, BadBlockInUnusedBootAreaKeepsLaterAreasSkipping) {
    Sizes(10, 10);
    BuildInitialized(kId);
    EXPECT_FALSE(PowerUp({{20, 386, 390}}));
    const u32 expect[10] = {384, 385, 387, 388, 389, 391, 392, 393, 394, 395};
    for (u32 l = 0; l < 10; ++l) EXPECT_EQ(Translate(384 + l)[0], expect[l]) << l;
    // Block 20 lies in area 0 but past its ten used blocks, so it is not listed.
    EXPECT_EQ(List(0), std::vector<u32>{});
    EXPECT_EQ(List(1), (std::vector<u32>{386 * 16, 390 * 16}));
}

TEST_F(Pantech, AreaListsOnATwoThousandBlockDevice) {
    geometry.devBlocks = geometry.imgBlocks = 2048;
    Sizes(4, 600, 100);
    BuildInitialized(kId);
    // The 2048 blocks less the limit of 20 bad ones.
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 2028u);
    EXPECT_FALSE(PowerUp({{384, 1024, 1030}}));
    EXPECT_EQ(Translate(384)[0], 385u);
    EXPECT_EQ(Translate(1024)[0], 1025u);
    // Two bad blocks, 1024 and 1030, come before it in area 2, so it moves by two; bad block 384
    // in area 1 does not count here.
    EXPECT_EQ(Translate(1030)[0], 1032u);
    EXPECT_EQ(Translate(2027)[0], 2029u);
    EXPECT_EQ(List(1), (std::vector<u32>{384 * 16}));
    EXPECT_EQ(List(2), (std::vector<u32>{1024 * 16, 1030 * 16}));
    // Data 2 has 100 blocks, 1024-1123, so 1124 is the first one not programmed.
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1124));
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 2046));
}

TEST_F(Pantech, AreaTwoIsEmptyOnThisDevice) {
    // 640 blocks fill area 1 up to 1023, the device's last block.
    Sizes(4, 640);
    BuildInitialized(kId);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    EXPECT_FALSE(PowerUp({{}}));
    EXPECT_EQ(Translate(1003)[0], 1003u);
    EXPECT_EQ(List(2), std::vector<u32>{});
}

TEST_F(Pantech, FullBootAreaWithABadBlockOverflows) {
    // All 384 blocks are in use, so one bad block pushes logical 383 onto device 384, where area 1
    // starts. This shows only at power-up, when the bad blocks are known.
    Sizes(384, 0);
    BuildInitialized(kId);
    auto e = Raised([&] { PowerUp({{100}}); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Device Block in block map exceeds device FS start.");
}

TEST_F(Pantech, ListsStopAtTheirLastEntryAndFailTheSocket) {
    geometry.devBlocks = geometry.imgBlocks = 2048;
    // Raised above 508, so that the list's capacity and not the general limit is what fails the
    // socket.
    geometry.maxBad = 600;
    Sizes(1, 0);
    BuildInitialized(kId);
    std::vector<u32> bad;
    for (u32 b = 1024; b < 1024 + 508; ++b) bad.push_back(b);
    EXPECT_FALSE(PowerUp({bad}));
    const auto reports = NewSocketFailReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 1u);
    EXPECT_EQ(EventLogLines("Too many bad blocks for the area lists on DUT4\n"), 1);
    EXPECT_EQ(List(2).size(), 507u);
    // A 508th entry would be written at 12 + 4 * 507 = 0x7F8, right over this text.
    EXPECT_EQ(std::memcmp(P().m_SysParamBuf[0] + 0x0A00 + 4096 + 0x7F8, "OKNFS1S0", 8), 0);
    // The mapping still skips all 508 bad blocks, including the one that found no room in the
    // list: 1024 + 508 = 1532.
    EXPECT_EQ(Translate(1024)[0], 1532u);
}

TEST_F(Pantech, SystemBlockPages) {
    Sizes(4, 4);
    BuildInitialized(kId);
    EXPECT_FALSE(PowerUp({}));
    const u8* content = P().m_SysParamBuf[0];
    EXPECT_EQ(std::memcmp(content, "OKNFS_SYS_FAT_100S", 19), 0);
    EXPECT_EQ(std::memcmp(content + 0x3E00, "OKNFS_SYS_FAT_100S", 19), 0);
    EXPECT_EQ(ByteOrder::GetLe32(content + 0x218), 6128u);
    EXPECT_EQ(ByteOrder::GetLe32(content + 0x360), 0x4000u);
    EXPECT_EQ(Bytes(content + 0x200, content + 0x204), (Bytes{3, 0, 0, 0}));
    const Bytes page0 = DevicePageOf(0);
    EXPECT_EQ(Bytes(page0.begin(), page0.begin() + 4), (Bytes{'F', 'N', 'K', 'O'}));
    EXPECT_EQ(Bytes(page0.begin() + 2048, page0.begin() + 2052), Bytes(4, 0xFF));
    // Sector 3 starts at page byte 1584, so content byte 2000, its byte 464, would fall on page
    // byte 2048. That spare word must stay 0xFF, and the content word is found at 512 instead,
    // reversed like the others.
    EXPECT_EQ(page0[512], content[2003]);
    EXPECT_EQ(page0[515], content[2000]);
    for (u32 q : {0u, 1u, 7u}) {
        const Bytes page = DevicePageOf(q, 2);
        // The page is four runs of 528 bytes, 520 covered and 8 of code. The code is checked over
        // the bytes as they lie on the page, after reversal.
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(Bytes(page.begin() + 528 * k + 520, page.begin() + 528 * k + 528),
                                              ReferenceCode(page.data() + 528 * k)) << q << " " << k;
    }
    // Page 7's last sector holds the version text's copy, each word reversed.
    const Bytes page7 = DevicePageOf(7);
    EXPECT_EQ(Bytes(page7.begin() + 1584, page7.begin() + 1588), (Bytes{'F', 'N', 'K', 'O'}));
}

TEST_F(Pantech, RefusedSettingsAndDevices) {
    // A null message means that only the code is compared.
    struct Case { const char* what; u32 boot, data1, data2, devBlocks; u32 code; const char* message; };
    const Case cases[] = {
        {"boot too large", 385, 0, 0, 1024, 553, "Too many bytes in Boot and DMSS Code"},
        {"data 1 too large", 4, 641, 0, 1024, 553, "Data 1 Size too large"},
        {"data 2 too large", 4, 4, 1024, 2048, 553, "Data 2 Size too large"},
        {"data 2 beyond this device", 4, 4, 1, 1024, 553, nullptr},
        {"device smaller than the areas", 4, 4, 0, 512, 552, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.devBlocks = geometry.imgBlocks = c.devBlocks;
        Sizes(c.boot, c.data1, c.data2);
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        Build(kId);
        auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        if (c.message) {
            EXPECT_EQ(e.message, c.message);
        }
        // A refusal must come before the scheme touches any flag, and all were set beforehand.
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 200));
        DestroyScheme();
    }
}

TEST_F(Pantech, NullAllocationIsTheSchemesError) {
    Sizes(4, 4);
    Build(kId);
    // Armed after Build, so that the failure falls within Initialize.
    Host().SetMemAllocFailAt(2);
    auto e = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Malloc is not successful.");
}

}  // namespace
