// The six-control-block reserved-block schemes (95 SMD image format, 112
// AMAX, 77 PIA files, 172 XSR with a boot area) and the three-block GBBM2 XSR
// scheme (262): control blocks, partition, EPIA and PARTI pages byte for
// byte against pages composed here, the boot area, the mended flag
// selection and partition counts, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BBMgr_ADI_XSR.h"
#include "BBMgr_GBBM2_PIA_RFS121.h"
#include "BBMgr_Samsung_GBBM2_XSR.h"
#include "SchemeFixture.h"
#include "SourceLines.h"
#include "WordPairHammingEcc.h"

namespace {

typedef std::vector<u8> Bytes;

// Stores the low byte first and drops bits above 16, so 1021 (0x03FD) becomes FD 03. Nothing
// checks the range: at + 1 must lie inside the page.
void Put16(Bytes& page, size_t at, u32 v) {
    page[at] = u8(v);
    page[at + 1] = u8(v >> 8);
}
void Put32(Bytes& page, size_t at, u32 v) {
    Put16(page, at, v & 0xFFFF);
    Put16(page, at + 2, v >> 16);
}

// The fields stand in the order in which a page entry holds them, and the tests fill them by
// position, so they cannot be reordered.
struct Part {
    u32 id, attribute, start, length;
};

// "XSRPARTI" (or "PARTI" and three zero bytes), 0x00011000, the count, the entries.
Bytes PartitionSector(const std::vector<Part>& parts, bool parti = false) {
    // The fill is part of the comparison, because callers match whole 512-byte sectors: the
    // XSRPARTI form ends in 0xFF, the PARTI form in zeros.
    Bytes page(512, parti ? 0x00 : 0xFF);
    std::memcpy(page.data(), parti ? "PARTI\0\0\0" : "XSRPARTI", 8);
    Put32(page, 8, 0x00011000);
    Put32(page, 12, u32(parts.size()));
    // Entries of 16 bytes follow the 16-byte head, so 31 fill the sector exactly (16 + 31 x 16 =
    // 512) and a 32nd would be written past the end of the vector.
    for (size_t j = 0; j < parts.size(); ++j) {
        Put32(page, 16 + 16 * j, parts[j].id);
        Put32(page, 20 + 16 * j, parts[j].attribute);
        Put32(page, 24 + 16 * j, parts[j].start);
        Put32(page, 28 + 16 * j, parts[j].length);
    }
    return page;
}

// The block argument is the device block the page points at, which need not be the block that
// holds the page. The signature must supply eight characters.
Bytes PcbSector(const char* signature, u32 block) {
    Bytes page(512, 0xFF);
    std::memcpy(page.data(), signature, 8);
    Put16(page, 8, 1);
    Put16(page, 10, block);
    std::memset(page.data() + 12, 0, 8);
    return page;
}

Bytes Slice(const Bytes& page, size_t from, size_t bytes) { return Bytes(page.begin() + long(from), page.begin() + long(from + bytes)); }

// The RBA takes blocks 1000 to 1023, the last 24 of a 1024-block device. A bad user block below
// 100 counts as locked, from 100 on as unlocked. With uba = 10 logical block 0 is device block 10,
// and the first control block becomes logical 990.
void SetAreas(sim::HostStub& host, u32 uba = 0) {
    host.SetSetting("RBA area: Start block", 1000);
    host.SetSetting("RBA area: Number of blocks", 24);
    host.SetSetting("Unlocked area: Start block", 100);
    host.SetSetting("UBA area: Start block", uba);
}

// Setting names count from 1 while the vector counts from 0. Settings of a longer list set earlier
// stay in the host, so a test that goes on to a shorter list has to remove them itself.
void SetXsrPartitions(sim::HostStub& host, const std::vector<Part>& parts) {
    for (size_t j = 0; j < parts.size(); ++j) {
        const std::string n = "Partition " + std::to_string(j + 1) + " ";
        host.SetSetting(n + "ID", parts[j].id);
        host.SetSetting(n + "Attribute", parts[j].attribute);
        host.SetSetting(n + "Start", parts[j].start);
        host.SetSetting(n + "Length", parts[j].length);
    }
}

void SetSmd(sim::HostStub& host, const std::vector<Part>& parts, u32 uba = 0) {
    SetAreas(host, uba);
    host.SetSetting("NumOfPartEntry", u32(parts.size()));
    SetXsrPartitions(host, parts);
    host.SetSetting("EPIAID", 0x11223344);
    host.SetSetting("EPIASize", 4096);
    host.SetStringSetting("EPIAInf1", "first");
    host.SetStringSetting("EPIAInf2", "second text");
}

void SetXsr(sim::HostStub& host, u32 boot = 5) {
    SetAreas(host);
    host.RemoveSetting("UBA area: Start block");
    host.SetSetting("BootCode SizeBlock", boot);
    host.SetSetting("Partition Table Format start size", 0);
    // The first partition starts at block 8, which leaves blocks 0 to 7 to the boot area: with
    // boot = 5, five of them are used.
    SetXsrPartitions(host, {{1, 0, 8, 92}, {2, 1, 100, 900}});
}

// The EccGen3 bytes, inverted, of 512 bytes, from the parity definition.
Bytes InvertedHamming(const u8* data) {
    // Bit k of p1 is the parity of the set data bits whose 12-bit address has bit k set, p0 the
    // same for addresses with bit k clear. Address bits 0 to 2 pick the bit in a byte, 3 to 11 the
    // byte.
    u32 p0 = 0, p1 = 0;
    for (u32 a = 0; a < 4096; ++a)
        if (data[a / 8] >> (a % 8) & 1)
            for (u32 k = 0; k < 12; ++k) (a >> k & 1 ? p1 : p0) ^= 1u << k;
    // Line parity n belongs to address bit 3 + n / 2, with odd n from p1 and even n from p0: lp(0)
    // is bit 3 of p0, lp(17) bit 11 of p1.
    auto lp = [&](u32 n) { return (n & 1 ? p1 >> (3 + n / 2) : p0 >> (3 + n / 2)) & 1; };
    auto cp = [&](u32 n) { return (n & 1 ? p1 >> (n / 2) : p0 >> (n / 2)) & 1; };
    u8 b[3] = {};
    for (u32 i = 0; i < 8; ++i) {
        b[0] |= u8(lp(i) << i);
        b[1] |= u8(lp(8 + i) << i);
    }
    b[2] = u8(cp(5) << 7 | cp(4) << 6 | cp(3) << 5 | cp(2) << 4 | cp(1) << 3 | cp(0) << 2 | lp(17) << 1 | lp(16));
    return {u8(~b[0]), u8(~b[1]), u8(~b[2])};
}

// Adds page access and two more page shapes to the scheme fixture. The shape functions change
// geometry, from which the scheme is built, so tests call them before Build or BuildInitialized.
class Gbbm22 : public bbmtest::SchemeFixture {
protected:
    // Asks the scheme for the page once and copies what the pointer of each socket shows. The
    // copies let a test hold pages from several calls at the same time, even if the scheme reuses
    // a buffer.
    std::vector<Bytes> Pages(u32 block, u32 page, bbmtest::Window& w) {
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w.info);
        std::vector<Bytes> out;
        for (int s = 0; s < MAX_SOCKETS; ++s) out.push_back(Bytes(data[s], data[s] + PageBytes()));
        return out;
    }
    void SmallGeometry() {
        geometry.pagesPerBlock = 32;
        geometry.mainWords = 512;
        geometry.spareWords = 16;
    }
    void SixteenBitLargeGeometry() {
        geometry.mainWords = 1024;
        geometry.spareWords = 32;
        geometry.dataWidth = 16;
    }
};

const std::vector<Part> kParts = {{1, 0, 0, 100}, {2, 1, 100, 900}};

// ---------------------------------------------------------------- SMD and AMAX

TEST_F(Gbbm22, SmdControlBlocksReplacementsAndPcbPagesThatNameEachOther) {
    for (u32 id : {95u, 112u}) {
        SCOPED_TRACE(id);
        SetSmd(Host(), kParts);
        BuildInitialized(id);
        // 24 RBA blocks less six control blocks leave 18 for replacements. The program count is
        // the 1000 user blocks plus the six control blocks, the read count the user blocks alone.
        EXPECT_EQ(Scheme()->m_blk_bad_max, 18u);
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1006u);
        EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1000u);
        // Socket 0: RBA 1001 and the last block bad.
        ASSERT_FALSE(PowerUp({{50, 500, 1001, 1023}}));
        // On socket 0 the RBA control blocks are the first four good ones, 1000, 1002, 1003 and
        // 1004, and the top ones 1022 and 1021. Block 500 then takes the next good block from the
        // bottom, 1005, and block 50 the next from the top, 1020.
        const u32 expected[][2] = {{50, 1020},   {500, 1005},  {1000, 1000}, {1001, 1002}, {1002, 1003},
                                   {1003, 1004}, {1004, 1022}, {1005, 1021}, {51, 51}};
        for (const auto& c : expected) EXPECT_EQ(Translate(c[0])[0], c[1]) << c[0];
        EXPECT_EQ(Translate(1004)[1], 1023u);
        auto w = ImageWindow(0, 1);
        const std::vector<Bytes> rba3 = Pages(1002, 0, *w), rba4 = Pages(1003, 0, *w), top1 = Pages(1004, 0, *w);
        EXPECT_EQ(Slice(rba3[0], 0, 512), PcbSector("ULOCKPCH", 1004));  // names RBA block 4
        EXPECT_EQ(Slice(rba4[0], 0, 512), PcbSector("ULOCKPCH", 1003));  // names RBA block 3
        EXPECT_EQ(Slice(top1[0], 0, 512), PcbSector("LOCKPCHD", 1021));  // names top block 2
        EXPECT_EQ(Slice(top1[1], 0, 512), PcbSector("LOCKPCHD", 1022));
        EXPECT_EQ(Pages(1000, 0, *w)[0], Bytes(2112, 0xFF));
        EXPECT_EQ(Pages(1005, 0, *w)[0], Bytes(2112, 0xFF));
        EXPECT_EQ(Raised([&] { Pages(1006, 0, *w); }).code, 40u);
    }
}

TEST_F(Gbbm22, SmdXsrpartiAndEpiaPagesWithACodePerSector) {
    SetSmd(Host(), kParts);
    BuildInitialized(95);
    ASSERT_FALSE(PowerUp({}));
    auto w = ImageWindow(0, 1);
    const Bytes top1 = Pages(1004, 0, *w)[2];
    const Bytes parti = PartitionSector({{1, 0, 0, 100}, {2, 1, 100, 900}});
    EXPECT_EQ(Slice(top1, 1024, 512), parti);
    EXPECT_EQ(Slice(top1, 1536, 512), parti);
    Bytes epia(512, 0xFF);
    Put32(epia, 0, 0x11223344);
    Put32(epia, 4, 4096);
    // The copied lengths, 6 and 12, take in the terminators. The text fields start 252 bytes
    // apart, and what follows a terminator keeps the 0xFF fill.
    std::memcpy(epia.data() + 8, "first", 6);
    std::memcpy(epia.data() + 260, "second text", 12);
    const Bytes rba3 = Pages(1002, 0, *w)[2];
    EXPECT_EQ(Slice(rba3, 1024, 512), epia);
    EXPECT_EQ(Slice(rba3, 1536, 512), epia);
    // Each spare piece: FF FF FF FF FF FE FF FF, the inverted code of its own sector, FF.
    for (const Bytes* page : {&top1, &rba3})
        for (u32 c = 0; c < 4; ++c) {
            // Eight opening bytes, three of code and five of 0xFF fill the 16-byte piece. The code
            // is worked out from the sector as served, so it shows that data and code agree; the
            // content of sectors 2 and 3 is checked above.
            Bytes piece = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
            const Bytes code = InvertedHamming(page->data() + 512 * c);
            piece.insert(piece.end(), code.begin(), code.end());
            piece.insert(piece.end(), 5, 0xFF);
            EXPECT_EQ(Slice(*page, 2048 + 16 * c, 16), piece) << c;
        }
}

TEST_F(Gbbm22, SmdUnlockedTableOf200EntriesFillsTwoSectors) {
    SetSmd(Host(), kParts);
    // Moves the RBA to 700..1023, which leaves 324 - 6 = 318 replacement blocks, so 200 bad blocks
    // stay within the limit.
    Host().SetSetting("RBA area: Start block", 700);
    Host().SetSetting("RBA area: Number of blocks", 324);
    BuildInitialized(95);
    std::vector<u32> bad;
    for (u32 b = 100; b < 300; ++b) bad.push_back(b);
    ASSERT_FALSE(PowerUp({bad}));
    auto w = ImageWindow(0, 1);
    const Bytes page = Pages(702, 1, *w)[0];
    for (u32 sector : {0u, 1u}) {
        Bytes table(512, 0xFF);
        const u8 header[4] = {0xFE, 0xFC, 0x01, 0x00};
        std::memcpy(table.data(), header, 4);
        // A sector has room for 127 entries of four bytes after its four-byte header. The second
        // part therefore starts with bad block 227 and replacement 4 + 127 = 131, and holds the
        // remaining 73.
        const u32 first = sector * 127, count = sector == 0 ? 127 : 73;
        for (u32 i = 0; i < count; ++i) {
            Put16(table, 4 + 4 * i, 100 + first + i);
            Put16(table, 6 + 4 * i, 4 + first + i);  // replacements from above RBA block 4 (703)
        }
        EXPECT_EQ(Slice(page, 1024 * sector, 512), table);
        EXPECT_EQ(Slice(page, 1024 * sector + 512, 512), table);
    }
}

TEST_F(Gbbm22, SelectionFlagsFallOnTheControlBlocksAndLargePartitionCountsAreRefused) {
    // With a user area from block 10 the control blocks are logical 990..995,
    // not the RBA's own block numbers.
    for (u32 id : {95u, 77u}) {
        SCOPED_TRACE(id);
        SetSmd(Host(), kParts, 10);
        Host().SetSetting("Partition Table Format start size", 0);
        // Clearing both flag kinds first means that a flag found set below was set by Initialize.
        Host().SetAllBlockFlags(1, false);
        Host().SetAllBlockFlags(0, false);
        BuildInitialized(id);
        for (u32 b = 990; b < 996; ++b) EXPECT_TRUE(Host().GetBlockFlag(1, b) && Host().GetBlockFlag(0, b)) << b;
        EXPECT_FALSE(Host().GetBlockFlag(1, 1000));
        EXPECT_FALSE(Host().GetBlockFlag(1, 989));
    }
    SetSmd(Host(), kParts);
    // 32 entries would need 16 + 32 x 16 = 528 bytes, more than the 512 of a sector. Build is used
    // without Initialize so that the refusal can be caught.
    Host().SetSetting("NumOfPartEntry", 32);
    Build(95);
    EXPECT_EQ(Raised([&] { Scheme()->Initialize(); }).code, 553u);
}

TEST_F(Gbbm22, AmaxRebuildsItsPagesAtThePassesFirstPage) {
    SetSmd(Host(), kParts);
    BuildInitialized(112);
    ASSERT_FALSE(PowerUp({}));
    auto w = ImageWindow(0, 1);
    // Plants a bad block straight in socket 0's table, past the power-up that would have chosen
    // its replacement; the listed count set next lets the lookup find it.
    Scheme()->m_bb_table[0][0] = {50, 0};
    Scheme()->m_bb_listed[0] = 1;
    EXPECT_EQ(Translate(50)[0], 0u);  // the entry's replacement is not chosen yet
    // The page itself is of no interest: asking for the first page of the pass makes the scheme
    // work out the replacement, 1021, the first block below the two top control blocks.
    Pages(0, 0, *w);
    EXPECT_EQ(Translate(50)[0], 1021u);
}

// ---------------------------------------------------------------- PIA

TEST_F(Gbbm22, PiaPartitionListEndsAtAMissingSettingAndNeverCountsPastIt) {
    struct Case {
        std::vector<Part> parts;
        u32 entries;
    } cases[] = {
        {{{1, 0, 0, 8}, {2, 0, 8, 8}, {3, 0, 16, 8}}, 3},    // one start 0: one more than the nonzero starts
        {{{1, 0, 4, 8}, {2, 0, 12, 8}, {3, 0, 20, 8}}, 3},   // all nonzero: never past the three read
        {{{1, 0, 0, 8}, {2, 0, 0, 8}}, 1},                   // two at 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        SetAreas(Host());
        SetXsrPartitions(Host(), c.parts);
        Host().SetSetting("Partition Table Format start size", 0);
        BuildInitialized(77);
        EXPECT_EQ(static_cast<BBMgr_GBBM2_PIA_RFS121*>(Scheme())->m_partition_num, c.entries);
        ASSERT_FALSE(PowerUp({}));
        auto w = ImageWindow(0, 1);
        const std::vector<Part> shown(c.parts.begin(), c.parts.begin() + c.entries);
        EXPECT_EQ(Slice(Pages(1004, 0, *w)[0], 1024, 512), PartitionSector(shown));
        // The partition list runs until a setting is missing. Without these removals partition 3
        // of the second case would still be read in the last, which sets two.
        Host().RemoveSetting("Partition 1 ID");
        Host().RemoveSetting("Partition 2 ID");
        Host().RemoveSetting("Partition 3 ID");
    }
}

TEST_F(Gbbm22, PiaByteStartsBecomeBlocksAndTheSpareCarriesTheSectorCode) {
    SetAreas(Host());
    SetXsrPartitions(Host(), {{1, 2, 0, 0x100000}, {2, 3, 0x100000, 0x300000}});
    // Format 1 gives starts and lengths in bytes. A block here is 0x20000 bytes, so 0x100000
    // becomes 8 and 0x300000 becomes 24, while the attributes pass unchanged.
    Host().SetSetting("Partition Table Format start size", 1);
    BuildInitialized(77);
    ASSERT_FALSE(PowerUp({}));
    auto w = ImageWindow(0, 1);
    const Bytes top1 = Pages(1004, 0, *w)[0];
    EXPECT_EQ(Slice(top1, 1024, 512), PartitionSector({{1, 2, 0, 8}, {2, 3, 8, 24}}));
    EXPECT_EQ(Slice(top1, 0, 512), PcbSector("LOCKPCHD", 1023));  // names itself
    // Four-byte sector code of the partition sector, computed from its definition.
    const Bytes code = InvertedHamming(top1.data() + 1024);
    // The fourth code byte tells the parity of the whole sector: 0xA0 for an odd number of set
    // bits, 0xF0 for an even one.
    u32 parity = 0;
    for (u32 i = 0; i < 512; ++i) parity ^= u32(__builtin_popcount(top1[1024 + i]));
    const Bytes expected = {code[0], code[1], code[2], u8(parity & 1 ? 0xA0 : 0xF0)};
    EXPECT_EQ(Slice(top1, 2048 + 32 + 8, 4), expected);
}

// ---------------------------------------------------------------- XSR with boot area

TEST_F(Gbbm22, XsrBootAreaSkipsBadBlocksAndKeepsThemOutOfTheTables) {
    SetXsr(Host());
    BuildInitialized(172);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1006u);
    ASSERT_FALSE(PowerUp({{2, 6, 50}, {}}));
    // Bad block 2 is stepped over, so the five boot blocks end at 5 and bad block 6 is not
    // reached. Socket 1 has no bad blocks and maps one to one.
    const u32 boot[] = {0, 1, 3, 4, 5};
    for (u32 l = 0; l < 5; ++l) {
        EXPECT_EQ(Translate(l)[0], boot[l]) << l;
        EXPECT_EQ(Translate(l)[1], l);
    }
    EXPECT_EQ(Translate(50)[0], 1021u);  // the locked area starts at 8
    EXPECT_EQ(Translate(1002)[0], 1002u);
    EXPECT_EQ(Translate(1004)[0], 1023u);
    auto w = ImageWindow(0, 1);
    const Bytes page = Pages(1004, 1, *w)[0];
    Bytes locked(512, 0xFF), empty(512, 0xFF);
    const u8 header[4] = {0xFE, 0xFC, 0x01, 0x00};
    std::memcpy(locked.data(), header, 4);
    std::memcpy(empty.data(), header, 4);
    Put16(locked, 4, 50);
    Put16(locked, 6, 21);
    EXPECT_EQ(Slice(page, 0, 512), locked);  // 2 and 6 are in no table
    EXPECT_EQ(Slice(page, 1024, 512), empty);
    EXPECT_EQ(Slice(page, 1536, 512), empty);
    EXPECT_EQ(Slice(Pages(1004, 0, *w)[0], 0, 512), PcbSector("LOCKPCHD", 1022));
    EXPECT_EQ(Slice(Pages(1004, 0, *w)[0], 1024, 512), PartitionSector({{1, 0, 8, 92}, {2, 1, 100, 900}}));
    // Four bad blocks below 8 leave no room for five boot blocks.
    BuildInitialized(172);
    // Blocks 0, 5, 6 and 7 remain, one short of five. PowerUp still returns false, so the failure
    // has to be read from the failed mask, whose bit 0 is socket 0.
    EXPECT_FALSE(PowerUp({{1, 2, 3, 4}, {}}));
    EXPECT_EQ(Host().FailedMask() & 1, 1);
}

TEST_F(Gbbm22, XsrSelectionAndSettingChecks) {
    SetXsr(Host());
    // All flags start set, so the blocks found off were taken out by the scheme: 5 to 7, between
    // the boot blocks and block 8, and 1006 to 1023, past the control blocks.
    Host().SetAllBlockFlags(1, true);
    BuildInitialized(172);
    const std::vector<u32> off = Host().BlocksFlagOff(1, 1024);
    std::vector<u32> expected = {5, 6, 7};
    for (u32 b = 1006; b < 1024; ++b) expected.push_back(b);
    EXPECT_EQ(off, expected);
    struct Case {
        const char* name;
        u32 value;
        u32 code;
        const char* message;
    } cases[] = {
        {"BootCode SizeBlock", 8, 553, "bootloader block size overlaps with XSR area"},
        {"Unlocked area: Start block", 7, 553, "Start of second partition is below UBA start"},
        {"Unlocked area: Start block", 1000, 553, "Start of second partition overlaps with RBA area"},
        {"RBA area: Start block", 990, 552, "RBA area does not end at the image's last block."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Restores the full valid set, so a pass differs from it in one setting and the previous
        // pass leaves nothing behind.
        SetXsr(Host());
        Host().SetSetting(c.name, c.value);
        Build(172);
        sim::HostException e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(std::string(e.message), c.message);
    }
}

// ---------------------------------------------------------------- error places

// The family frame translates blocks and serves pages for every member: a
// block past the control blocks is error 40 at a line of the frame's own
// file, the line that asks for the step.
TEST_F(Gbbm22, FrameErrorsNameTheFramesFileAndALineThatRaisesThem) {
    // The text of the reported line is looked up in this source file, so lines may move there, but
    // renaming the call or the file breaks the checks.
    const std::string frame = "bbm/samsung/BBMgr_GBBMBase.cpp";
    for (u32 id : {28u, 33u, 77u, 95u, 172u, 262u}) {
        SCOPED_TRACE(id);
        if (id == 33 || id == 262) SixteenBitLargeGeometry();
        SetAreas(Host());
        Host().SetSetting("OS: Start block", 0);
        Host().SetSetting("OS: Number of blocks", 0);
        Host().SetSetting("LPCB location in image file", 0);
        if (id == 95) SetSmd(Host(), kParts);
        if (id == 172) SetXsr(Host());
        if (id == 77 || id == 262) SetXsrPartitions(Host(), kParts);
        Host().SetSetting("Partition Table Format start size", 0);
        BuildInitialized(id);
        ASSERT_FALSE(PowerUp({}));
        const u32 past = Scheme()->NumBlocksProgGet();
        // 172 translates its boot area itself, 262 serves its pages itself.
        if (id != 172) {
            sim::HostException e = Raised([&] { Translate(past); });
            EXPECT_EQ(e.code, 40u);
            EXPECT_EQ(e.file, "..\\BBMgr_GBBMBase");
            EXPECT_NE(platform_test::LineText(frame, int(e.line)).find("TranslateBlock(logical, physical, BB_HERE)"),
                      std::string::npos);
        }
        if (id != 262) {
            auto w = ImageWindow(0, 1);
            sim::HostException e = Raised([&] { Pages(past, 0, *w); });
            EXPECT_EQ(e.code, 40u);
            EXPECT_EQ(e.file, "..\\BBMgr_GBBMBase");
            EXPECT_NE(platform_test::LineText(frame, int(e.line)).find("Serve"), std::string::npos);
        }
        Host().RemoveSetting("BootCode SizeBlock");
    }
}

// ---------------------------------------------------------------- GBBM2 XSR

// This device's 8-bit 2048-byte pages have no control page form in the
// three-block schemes: every setting is read and checked first (a missing
// one is 553), a program job is then refused with nothing selected or
// written, and any other job builds the pages at power-up and is refused
// only when it asks for a control page.
TEST_F(Gbbm22, ThreeBlockSchemesOnThisDeviceRefuseOnlyWhatNeedsAControlPage) {
    for (u32 id : {33u, 262u}) {
        SCOPED_TRACE(id);
        SetAreas(Host());
        Host().SetSetting("OS: Start block", 0);
        Host().SetSetting("OS: Number of blocks", 0);
        SetXsrPartitions(Host(), kParts);
        Host().SetSetting("Partition Table Format start size", 0);

        Host().SetJobType(2);
        BuildInitialized(id);
        for (u32 b : {1000u, 1001u, 1002u}) EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
        ASSERT_FALSE(PowerUp({{50}}));
        // The page is read from the scheme's buffer because asking for it through PageDataGet is
        // refused further down. That it is filled shows the pages were built at power-up.
        const u8* pcb = static_cast<BBMgr_GBBMBase*>(Scheme())->m_kindPage[BBMgr_GBBMBase::kUnlockedPcb][0];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pcb), 8), "ULOCKPCH");
        EXPECT_EQ(Translate(50)[0], 1022u);
        auto w = ImageWindow(0, 2);
        const auto pattern = PagePattern(1, 3);
        EXPECT_EQ(Slice(Pages(1, 3, *w)[0], 0, 4), Bytes(pattern.begin(), pattern.end()));
        sim::HostException e = Raised([&] { Pages(1000, 0, *w); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.message, "Under development.");

        Host().SetJobType(1);
        const u32 flagsBefore = Host().SetBlockFlagCount();
        Build(id);
        e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.message, "Under development.");
        EXPECT_EQ(Host().SetBlockFlagCount(), flagsBefore);

        // With a setting gone the same program job reports 553 instead of 552, which fixes the
        // order: settings first, then the page form.
        Host().RemoveSetting("UBA area: Start block");
        Build(id);
        e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Missing parameter: UBA area: Start block");
        DestroyScheme();
    }
}

TEST_F(Gbbm22, Gbbm2XsrPartiPageAndLockedHeaderOnSmallPages) {
    SmallGeometry();
    SetAreas(Host());
    SetXsrPartitions(Host(), {{1, 0, 100, 50}, {2, 1, 150, 850}});  // both nonzero: 2 entries, not 3
    Host().SetSetting("Partition Table Format start size", 0);
    BuildInitialized(262);
    EXPECT_EQ(static_cast<BBMgr_Samsung_GBBM2_XSR*>(Scheme())->m_partition_num, 2u);
    ASSERT_FALSE(PowerUp({{50}}));
    auto w = ImageWindow(0, 1);
    const Bytes parti = Pages(1002, 2, *w)[0];
    EXPECT_EQ(Slice(parti, 0, 512), PartitionSector({{1, 0, 100, 50}, {2, 1, 150, 850}}, true));
    EXPECT_EQ(Slice(parti, 512, 16), Bytes(16, 0xFF));  // no spare bytes on the partition page
    Bytes locked(512, 0xFF);
    const u8 header[4] = {0xFE, 0xFC, 0x00, 0x00};
    std::memcpy(locked.data(), header, 4);
    Put16(locked, 4, 50);
    Put16(locked, 6, 22);
    EXPECT_EQ(Slice(Pages(1002, 4, *w)[0], 0, 512), locked);
}

TEST_F(Gbbm22, Gbbm2XsrLargePagesMarkedBlanksAndWordCodes) {
    SixteenBitLargeGeometry();
    Host().SetOption(8, 1);  // page bytes as built
    SetAreas(Host());
    SetXsrPartitions(Host(), kParts);
    Host().SetSetting("Partition Table Format start size", 0);
    BuildInitialized(262);
    ASSERT_FALSE(PowerUp({}));
    auto w = ImageWindow(0, 1);
    const Bytes page = Pages(1000, 0, *w)[0];
    // Offsets 1028 and 1540 lie 4 bytes into sectors 2 and 3. The two spare marks checked next are
    // likewise at byte 4 of pieces 2 and 3, not at byte 5 as in the 8-bit large form.
    const Bytes marked = {0x01, 0xF8, 0x00, 0x00};
    EXPECT_EQ(Slice(page, 1028, 4), marked);
    EXPECT_EQ(Slice(page, 1540, 4), marked);
    EXPECT_EQ(page[2048 + 36], 0xFE);
    EXPECT_EQ(page[2048 + 52], 0xFE);
    for (u32 c = 0; c < 4; ++c) {
        u8 code[3];
        WordPairHamming512(page.data() + 512 * c, code);
        EXPECT_EQ(Slice(page, 2048 + 16 * c + 8, 4), (Bytes{code[0], code[1], 0xFF, code[2]})) << c;
    }
    EXPECT_EQ(Pages(1000, 2, *w)[0], Bytes(2112, 0xFF));
    EXPECT_EQ(Pages(1001, 0, *w)[0], Bytes(2112, 0xFF));
}

TEST(WordPairHamming, FollowsTheBitPairTableOverWordAddresses) {
    // The pairs (not P1(k), not P0(k)) computed from the word bit addresses.
    auto expected = [](const Bytes& sector) {
        u32 p0 = 0, p1 = 0;
        for (u32 w = 0; w < 256; ++w)
            for (u32 j = 0; j < 16; ++j) {
                // Words are taken with the high byte first: word bits 0 to 7 are in the odd byte,
                // so byte 1 bit 0 has address 0 and byte 0 bit 0 has address 8.
                const u8 byte = j < 8 ? sector[2 * w + 1] : sector[2 * w];
                if (!(byte >> (j % 8) & 1)) continue;
                const u32 address = 16 * w + j;
                for (u32 k = 0; k < 12; ++k) (address >> k & 1 ? p1 : p0) ^= 1u << k;
            }
        Bytes out;
        for (u32 top : {11u, 7u, 3u}) {
            u8 b = 0;
            // Runs k from top down to top - 3 and shifts in two bits per step, inverted p1 before
            // inverted p0. The test compares k before the decrement, so top = 3 ends at k = 0
            // without using a wrapped value.
            for (u32 k = top + 1; k-- > top - 3;) b = u8(b << 2 | (~p1 >> k & 1) << 1 | (~p0 >> k & 1));
            out.push_back(b);
        }
        return out;
    };
    // For byte 0 = 0x01 the address is 8, so bit 3 alone is in p1: the pairs of the last byte are
    // 01 10 10 10 = 0x6A. An empty code means that the case is compared with the definition only.
    struct Case {
        u32 byte;
        u8 value;
        Bytes code;
    } cases[] = {
        {0, 0x00, {0xFF, 0xFF, 0xFF}},
        {1, 0x01, {0xAA, 0xAA, 0xAA}},  // the table's byte 9 is 0xAA (not 0xA9)
        {0, 0x01, {0xAA, 0xAA, 0x6A}},
        {511, 0x80, {}},
        {300, 0x24, {}},
    };
    for (const auto& c : cases) {
        Bytes sector(512, 0x00);
        sector[c.byte] = c.value;
        u8 out[3];
        WordPairHamming512(sector.data(), out);
        if (!c.code.empty()) {
            EXPECT_EQ(Bytes(out, out + 3), c.code) << c.byte;
        }
        EXPECT_EQ(Bytes(out, out + 3), expected(sector)) << c.byte;
    }
    Bytes ones(512, 0xFF);
    u8 out[3];
    WordPairHamming512(ones.data(), out);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0xFF, 0xFF, 0xFF}));
}

}  // namespace
