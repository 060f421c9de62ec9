// The three-block reserved-block schemes GBBM2 (33) and GBBM2_UPCB (28):
// control blocks, replacements, PCB pages and remap tables byte for byte
// against pages composed here from the formats, the spare forms, the page
// assembly of 2048-byte pages, the layout checks and the socket limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NandHammingEcc.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

// The worked configuration: RBA 1000/24, unlocked area from 100, UBA from 0.
void SetLayout(sim::HostStub& host, u32 rbaStart = 1000, u32 rbaSize = 24, u32 unlocked = 100, u32 uba = 0) {
    host.SetSetting("RBA area: Start block", rbaStart);
    host.SetSetting("RBA area: Number of blocks", rbaSize);
    host.SetSetting("Unlocked area: Start block", unlocked);
    host.SetSetting("UBA area: Start block", uba);
    // Id 33 fails with 553 when the number of OS blocks is missing, so the shared layout stores
    // the OS settings for both schemes.
    host.SetSetting("OS: Start block", 7);
    host.SetSetting("OS: Number of blocks", 9);
    host.SetSetting("LPCB location in image file", 0);
}

// One bad block per case: 50 in the locked area, 500 in the unlocked, 1001 where RBA block 2 would
// be, and 1023 where the top control block would be.
const std::vector<u32> kWorkedBad = {50, 500, 1001, 1023};

void Put16(Bytes& page, size_t at, u32 v) {
    page[at] = u8(v);
    page[at + 1] = u8(v >> 8);
}

// The first 20 bytes of a PCB page, the rest of `bytes` 0xFF.
Bytes PcbSector(const char* signature, u32 block, size_t bytes = 512) {
    Bytes page(bytes, 0xFF);
    std::memcpy(page.data(), signature, 8);
    Put16(page, 8, 1);
    Put16(page, 10, block);
    std::memset(page.data() + 12, 0, 8);
    return page;
}

// Entries are pairs of bad block and replacement, the latter counted from the RBA start: 500
// replaced by 1003 is {500, 3}. At most 127 pairs fit in 512 bytes; more would be written past the
// vector.
Bytes TableSector(std::vector<std::pair<u32, u32>> entries, size_t bytes = 512) {
    Bytes page(bytes, 0xFF);
    const u8 header[4] = {0xFE, 0xFC, 0x01, 0x00};
    std::memcpy(page.data(), header, 4);
    for (size_t k = 0; k < entries.size(); ++k) {
        Put16(page, 4 + 4 * k, entries[k].first);
        Put16(page, 6 + 4 * k, entries[k].second);
    }
    return page;
}

const Bytes kLargePiece = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A 2048 + 64-byte page from sectors and spare pieces (empty = 0xFF).
Bytes LargePage(std::vector<Bytes> sectors, std::vector<Bytes> pieces) {
    // Both lists must have four elements. An empty one leaves its 0xFF; a filled one must hold at
    // least 512 or 16 bytes, because the copy does not look at its length.
    Bytes page(2112, 0xFF);
    for (size_t i = 0; i < 4; ++i) {
        if (!sectors[i].empty()) std::memcpy(page.data() + 512 * i, sectors[i].data(), 512);
        if (!pieces[i].empty()) std::memcpy(page.data() + 2048 + 16 * i, pieces[i].data(), 16);
    }
    return page;
}

// Works on its own copy and exchanges main and spare bytes alike; a last odd byte would stay where
// it is.
Bytes Swapped(Bytes page) {
    for (size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    return page;
}

Bytes Slice(const u8* at, size_t from, size_t bytes) { return Bytes(at + from, at + from + bytes); }

// Reads pages back for comparison with the pages composed above, and switches the page shape. The
// shape has to be chosen before Build, which makes the scheme from geometry.
class Gbbm : public bbmtest::SchemeFixture {
protected:
    // Each socket's page of a logical block, as the engine gets it.
    std::vector<Bytes> Pages(u32 block, u32 page, bbmtest::Window& w) {
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w.info);
        std::vector<Bytes> out;
        for (int s = 0; s < MAX_SOCKETS; ++s) out.push_back(Bytes(data[s], data[s] + PageBytes()));
        return out;
    }
    // The image page the window holds.
    Bytes ImagePage(bbmtest::Window& w, u32 block, u32 page) {
        // Blocks are counted from the window's first block, so a block in front of it or behind
        // its end would index outside the bytes.
        size_t at = (size_t(block - w.info.first_blk) * geometry.pagesPerBlock + page) * PageBytes();
        return Bytes(w.bytes.begin() + long(at), w.bytes.begin() + long(at + PageBytes()));
    }
    void SmallGeometry(u8 width = 8) {
        geometry.pagesPerBlock = 32;
        geometry.mainWords = 512;
        geometry.spareWords = 16;
        geometry.dataWidth = width;
    }
    void SixteenBitLargeGeometry() {
        geometry.mainWords = 1024;
        geometry.spareWords = 32;
        geometry.dataWidth = 16;
    }
};

// ---------------------------------------------------------------- replacements

TEST_F(Gbbm, WorkedConfigurationControlBlocksAndReplacements) {
    for (u32 id : {28u, 33u}) {
        SCOPED_TRACE(id);
        // Id 28 runs on the default 8-bit page and 33 on the 16-bit one; the block mapping does
        // not depend on the page shape, so one table serves both.
        if (id == 33) SixteenBitLargeGeometry();
        SetLayout(Host());
        BuildInitialized(id);
        // 24 - 3 control blocks = 21 replacements. Id 28 counts the three control blocks as
        // readable, id 33 stops at the 1000 user blocks.
        EXPECT_EQ(Scheme()->m_blk_bad_max, 21u);
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1003u);
        EXPECT_EQ(Scheme()->NumBlocksReadGet(), id == 28 ? 1003u : 1000u);
        ASSERT_FALSE(PowerUp({kWorkedBad, {}}));
        struct Case {
            u32 logical, socket0, socket1;
        } cases[] = {
            {0, 0, 0},          {49, 49, 49},
            {50, 1021, 50},     // locked area: from the top, below the top block
            {500, 1003, 500},   // unlocked area: above the two RBA control blocks
            {999, 999, 999},    {1000, 1000, 1000},  // RBA block 1
            {1001, 1002, 1001}, // RBA block 2 steps over bad 1001
            {1002, 1022, 1023}, // top block: the highest good block
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.logical);
            auto physical = Translate(c.logical);
            EXPECT_EQ(physical[0], c.socket0);
            EXPECT_EQ(physical[1], c.socket1);
        }
        EXPECT_EQ(Raised([&] { Translate(1003); }).code, 40u);
    }
}

TEST_F(Gbbm, ReplacementsFromBothEndsFillTheRbaExactly) {
    // RBA 1016/8: control blocks 1016, 1017 and 1023; the limit of five bad
    // blocks leaves 1018..1022: three locked replacements from the top
    // (1022, 1021, 1020) and two unlocked ones from the bottom (1018, 1019)
    // touch without overflowing. A bad RBA block replaces itself and both
    // fronts step over it.
    SetLayout(Host(), 1016, 8, 100);
    BuildInitialized(28);
    // On socket 1 the bad 1017 moves RBA block 2 to 1018, so block 200 gets 1019, while block 10
    // gets 1022. Socket 0 uses up its five replacement blocks, the full limit of 8 - 3.
    EXPECT_FALSE(PowerUp({{10, 11, 12, 200, 201}, {10, 200, 1017, 1021}}));
    struct Case {
        u32 logical, socket0, socket1;
    } cases[] = {{10, 1022, 1022}, {11, 1021, 11}, {12, 1020, 12}, {200, 1018, 1019},
                 {201, 1019, 201},  {1016, 1016, 1016}, {1017, 1017, 1018}, {1018, 1023, 1023}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logical);
        EXPECT_EQ(Translate(c.logical)[0], c.socket0);
        EXPECT_EQ(Translate(c.logical)[1], c.socket1);
    }
    EXPECT_TRUE(NewSocketFailReports().empty());
}

TEST_F(Gbbm, TableSectorHoldsExactly127EntriesAndA128thFailsTheSocket) {
    // With 200 RBA blocks the limit is 197, so the 128th bad block does not break that limit but
    // the size of the table.
    SetLayout(Host(), 824, 200, 100);
    BuildInitialized(28);
    std::vector<u32> bad127, bad128;
    for (u32 b = 100; b < 227; ++b) bad127.push_back(b);
    bad128 = bad127;
    bad128.push_back(227);
    auto window = ImageWindow(0, 3);
    EXPECT_FALSE(PowerUp({bad127}));
    EXPECT_TRUE(NewSocketFailReports().empty());
    // Page 1 of RBA block 1: the unlocked table, 127 entries filling 512 bytes.
    Bytes table = Slice(Pages(824, 1, *window)[0].data(), 0, 512);
    std::vector<std::pair<u32, u32>> entries;
    // Blocks 824 and 825 are control blocks, so the replacements start at 826, entry value 2, and
    // rise with the bad blocks.
    for (u32 k = 0; k < 127; ++k) entries.push_back({100 + k, 2 + k});
    EXPECT_EQ(table, TableSector(entries));

    // PowerUp returns false again: the overflow is reported as a failure of one socket, in the
    // event log and in a report with mask 1, and does not end the power-up with an error.
    EXPECT_FALSE(PowerUp({bad128}));
    EXPECT_EQ(EventLogLines("Map table is too small for 128 blocks on DUT1 \n"), 1);
    auto reports = NewSocketFailReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 1u);
    EXPECT_EQ(reports[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(reports[0].detail, 1u);
}

// ---------------------------------------------------------------- pages

TEST_F(Gbbm, UpcbPagesOnThisDeviceByteForByte) {
    SetLayout(Host());
    BuildInitialized(28);
    ASSERT_FALSE(PowerUp({kWorkedBad, {}}));
    // The window has to hold image blocks 1000 to 1002, since half of a control block's page 0 is
    // taken from the image.
    auto w = ImageWindow(1000, 3);
    struct Socket {
        u32 rba1, rba2, top;
        std::vector<std::pair<u32, u32>> unlocked, locked;
    } sockets[2] = {{1000, 1002, 1022, {{500, 3}}, {{50, 21}}}, {1000, 1001, 1023, {}, {}}};
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const Socket& k = sockets[s];
        // The two copies point at each other: the page in RBA block 1 names block 2 and the other
        // way round. The top page names the block it is in.
        const Bytes ul1 = PcbSector("ULOCKPCH", k.rba2), ul2 = PcbSector("ULOCKPCH", k.rba1);
        const Bytes lpcb = PcbSector("LOCKPCHD", k.top);
        const Bytes ut = TableSector(k.unlocked), lt = TableSector(k.locked);
        // Sectors 2 and 3 of a table page have the table header and nothing after it.
        Bytes head = Bytes(512, 0xFF);
        std::memcpy(head.data(), ut.data(), 4);
        for (u32 rbaBlock = 0; rbaBlock < 2; ++rbaBlock) {
            const Bytes& pcb = rbaBlock == 0 ? ul1 : ul2;
            // In page 0 the scheme builds sectors 0 and 1 with their spare pieces; sectors 2 and 3
            // and pieces 2 and 3 (bytes 2080 to 2111) come from the image.
            Bytes image = ImagePage(*w, 1000 + rbaBlock, 0);
            EXPECT_EQ(Pages(1000 + rbaBlock, 0, *w)[s],
                      LargePage({pcb, pcb, Slice(image.data(), 1024, 512), Slice(image.data(), 1536, 512)},
                                {kLargePiece, kLargePiece, Slice(image.data(), 2080, 16),
                                 Slice(image.data(), 2096, 16)}));
            EXPECT_EQ(Pages(1000 + rbaBlock, 1, *w)[s],
                      LargePage({ut, ut, head, head}, {kLargePiece, kLargePiece, kLargePiece, kLargePiece}));
            EXPECT_EQ(Pages(1000 + rbaBlock, 2, *w)[s], Bytes(2112, 0xFF));
        }
        Bytes image = ImagePage(*w, 1002, 0);
        EXPECT_EQ(Pages(1002, 0, *w)[s],
                  LargePage({lpcb, lpcb, Slice(image.data(), 1024, 512), Slice(image.data(), 1536, 512)},
                            {kLargePiece, kLargePiece, Slice(image.data(), 2080, 16), Slice(image.data(), 2096, 16)}));
        EXPECT_EQ(Pages(1002, 1, *w)[s],
                  LargePage({lt, lt, head, head}, {kLargePiece, kLargePiece, kLargePiece, kLargePiece}));
        EXPECT_EQ(Pages(1002, 63, *w)[s], Bytes(2112, 0xFF));
    }
    // User blocks are the image pages, shared.
    auto user = ImageWindow(50, 1);
    EXPECT_EQ(Pages(50, 3, *user)[0], ImagePage(*user, 50, 3));
}

TEST_F(Gbbm, Gbbm2PagesOnSixteenBitLargePagesWithWordsExchanged) {
    SixteenBitLargeGeometry();
    SetLayout(Host());
    BuildInitialized(33);
    ASSERT_FALSE(PowerUp({kWorkedBad}));
    auto w = ImageWindow(1000, 3);
    const Bytes ul = PcbSector("ULOCKPCH", 1002), lpcb = PcbSector("LOCKPCHD", 1022);
    const Bytes ut = TableSector({{500, 3}}), lt = TableSector({{50, 21}});
    Bytes utHead(512, 0xFF), ltHead(512, 0xFF);
    std::memcpy(utHead.data(), ut.data(), 4);
    std::memcpy(ltHead.data(), lt.data(), 4);
    const Bytes p = kLargePiece;
    // Buffers are built in little-endian order and then have every word's
    // bytes exchanged (option 8 is 0); image parts stay as the image has them.
    EXPECT_EQ(Pages(1000, 0, *w)[0], Swapped(LargePage({ul, ul, {}, {}}, {p, p, {}, {}})));
    EXPECT_EQ(Pages(1000, 1, *w)[0], Swapped(LargePage({ut, ut, utHead, utHead}, {p, p, p, p})));
    EXPECT_EQ(Pages(1000, 2, *w)[0], Bytes(2112, 0xFF));
    // Id 33 leaves RBA block 2 blank, where id 28 writes a second copy that names block 1.
    EXPECT_EQ(Pages(1001, 0, *w)[0], Bytes(2112, 0xFF));
    Bytes image = ImagePage(*w, 1002, 0);
    // Exchange first, then lay the image parts over it: the other way round would exchange the
    // image bytes too, which are served as they are in the image. 2080 is the start of spare piece
    // 2.
    Bytes top = Swapped(LargePage({lpcb, lpcb, {}, {}}, {p, p, {}, {}}));
    std::memcpy(top.data() + 1024, image.data() + 1024, 1024);
    std::memcpy(top.data() + 2080, image.data() + 2080, 32);
    EXPECT_EQ(Pages(1002, 0, *w)[0], top);
    EXPECT_EQ(Pages(1002, 1, *w)[0], Swapped(LargePage({lt, lt, ltHead, ltHead}, {p, p, p, p})));
    // A table header reads FC FE 00 01 in buffer order.
    EXPECT_EQ(Slice(Pages(1000, 1, *w)[0].data(), 0, 4), (Bytes{0xFC, 0xFE, 0x00, 0x01}));

    // Option 8 keeps the little-endian order.
    Host().SetOption(8, 1);
    // The pages are made at power-up, so the option shows after another one.
    ASSERT_FALSE(PowerUp({kWorkedBad}));
    EXPECT_EQ(Pages(1000, 0, *w)[0], LargePage({ul, ul, {}, {}}, {p, p, {}, {}}));
}

TEST_F(Gbbm, UpcbSecondCopyNamesRbaBlock1InPageByteOrder) {
    SixteenBitLargeGeometry();
    SetLayout(Host());
    BuildInitialized(28);
    ASSERT_FALSE(PowerUp({kWorkedBad}));
    auto w = ImageWindow(1000, 3);
    // 1000 = 0x03E8, exchanged: 03 E8 at 10 and 522; the first copy names 1002.
    Bytes second = Pages(1001, 0, *w)[0], first = Pages(1000, 0, *w)[0];
    EXPECT_EQ(Slice(second.data(), 10, 2), (Bytes{0x03, 0xE8}));
    EXPECT_EQ(Slice(second.data(), 522, 2), (Bytes{0x03, 0xE8}));
    EXPECT_EQ(Slice(first.data(), 10, 2), (Bytes{0x03, 0xEA}));
}

TEST_F(Gbbm, SmallPagesCarryTheAddressedSpareFormAndImagePages) {
    SmallGeometry();
    SetLayout(Host());
    BuildInitialized(33);
    ASSERT_FALSE(PowerUp({kWorkedBad}));
    auto w = ImageWindow(1000, 3);
    // Composes a 528-byte page. The spare area starts with the 24-bit page address, low byte
    // first, when there is one, then the FE FF FF mark, three code bytes and two zeros; without an
    // address the same bytes simply start at 0.
    auto expectSmall = [&](Bytes main, bool withAddress, u32 address) {
        Bytes page(528, 0xFF);
        std::memcpy(page.data(), main.data(), 512);
        // EccGen3 leaves its result in the global ecc_gen, so it must run on the finished main
        // bytes before the spare list below reads it.
        EccGen3(page.data(), false);
        Bytes spare;
        if (withAddress) spare = {u8(address), u8(address >> 8), u8(address >> 16)};
        for (u8 b : {u8(0xFE), u8(0xFF), u8(0xFF), ecc_gen[0], ecc_gen[1], ecc_gen[2], u8(0), u8(0)})
            spare.push_back(b);
        std::memcpy(page.data() + 512, spare.data(), spare.size());
        return page;
    };
    const Bytes ulPage = expectSmall(PcbSector("ULOCKPCH", 1002), true, 1000 * 32);
    EXPECT_EQ(Pages(1000, 0, *w)[0], ulPage);
    // Page 1 repeats page 0 together with page 0's address; the table on page 4 likewise has the
    // address of page 2.
    EXPECT_EQ(Pages(1000, 1, *w)[0], ulPage);
    EXPECT_EQ(Pages(1000, 2, *w)[0], Bytes(528, 0xFF));
    EXPECT_EQ(Pages(1000, 4, *w)[0], expectSmall(TableSector({{500, 3}}), true, 1000 * 32 + 2));
    EXPECT_EQ(Pages(1001, 0, *w)[0], Bytes(528, 0xFF));
    // The address is that of the last device block, 1023 x 32, although socket 0 has this page in
    // block 1022 because 1023 is bad.
    EXPECT_EQ(Pages(1002, 0, *w)[0], expectSmall(PcbSector("LOCKPCHD", 1022), true, 1023 * 32));
    EXPECT_EQ(Pages(1002, 2, *w)[0], ImagePage(*w, 1002, 2));
    EXPECT_EQ(Pages(1002, 3, *w)[1], ImagePage(*w, 1002, 3));
    // The locked table has no address, so its mark is at byte 0 of the spare area. Pages 2 and 3
    // in front of it are plain image pages.
    EXPECT_EQ(Pages(1002, 5, *w)[0], expectSmall(TableSector({{50, 21}}), false, 0));
}

TEST_F(Gbbm, SixteenBitSmallPagesGbbm2AllOnesUpcbAddressedForm) {
    SmallGeometry(16);
    for (u32 id : {33u, 28u}) {
        SCOPED_TRACE(id);
        SetLayout(Host());
        BuildInitialized(id);
        ASSERT_FALSE(PowerUp({}));
        auto w = ImageWindow(1000, 3);
        Bytes page = Pages(1000, 0, *w)[0];
        Bytes spare = Slice(page.data(), 1024, 16);
        // The same geometry gives two forms: id 33 leaves the spare area blank, id 28 writes
        // address and mark there.
        if (id == 33) {
            EXPECT_EQ(spare, Bytes(16, 0xFF));
        } else {
            // u24 address 1000 x 32 = 0x007D00 and FE, words exchanged.
            EXPECT_EQ(Slice(spare.data(), 0, 4), (Bytes{0x7D, 0x00, 0xFE, 0x00}));
        }
    }
}

// ---------------------------------------------------------------- settings

TEST_F(Gbbm, RefusedPageGeometries) {
    // Page sizes are in words. The last case has 2048 main bytes but 32 spare bytes, where four
    // pieces of 16 need 64.
    struct Case {
        const char* what;
        u32 mainWords, spareWords;
        u8 width;
        const char* message;
    } cases[] = {
        {"256 main words", 256, 8, 8, "Under development."},
        {"1024 main words of an 8-bit device", 1024, 32, 8, "Not defined spare area."},
        {"4096 main words", 4096, 128, 8, "Not defined spare area."},
        {"spare too small for four pieces", 2048, 32, 8, "Not defined spare area."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.mainWords = c.mainWords;
        geometry.spareWords = c.spareWords;
        geometry.dataWidth = c.width;
        SetLayout(Host());
        Build(28);
        sim::HostException e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(std::string(e.message), c.message);
    }
}

TEST_F(Gbbm, LayoutChecks) {
    // A case departs from the valid layout where its message says. Ends are start plus size: 1001
    // + 24 = 1025 passes the device, 990 + 24 = 1014 stops short of it, and 1022 + 2 = 1024 ends
    // correctly but has two blocks for three control blocks.
    struct Case {
        u32 rbaStart, rbaSize, unlocked, uba, imgBlocks;
        const char* message;
    } cases[] = {
        {1000, 24, 100, 0, 1025, "Image blks exceed device blks"},
        {1000, 24, 100, 1024, 1024, "UBA area exceeds device size."},
        {1001, 24, 100, 0, 1024, "RBA area exceeds device size."},
        {990, 24, 100, 0, 1024, "RBA area is not at the end of the device"},
        {1000, 24, 1010, 1000, 1024, "UBA start block is in RBA area."},
        {1000, 24, 5, 10, 1024, "Start of second partition is below UBA start"},
        {1000, 24, 1000, 0, 1024, "Start of second partition overlaps with RBA area"},
        // Would wrap the user block count.
        {1000, 24, 10, 0, 20, "Image blks do not reach beyond UBA start and RBA area."},
        // Too small for the control blocks (the limit would wrap), or larger than the device.
        {1022, 2, 100, 0, 1024, "RBA area is too small for its control blocks."},
        {0, 2000, 100, 0, 1024, "RBA area exceeds device size."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        geometry.imgBlocks = c.imgBlocks;
        SixteenBitLargeGeometry();
        SetLayout(Host(), c.rbaStart, c.rbaSize, c.unlocked, c.uba);
        Build(33);
        sim::HostException e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(std::string(e.message), c.message);
    }
}

TEST_F(Gbbm, Gbbm2SelectsItsControlBlocksAndNeedsTheOsSettings) {
    SixteenBitLargeGeometry();
    SetLayout(Host(), 1000, 24, 100, 10);
    Host().SetAllBlockFlags(1, false);
    Host().SetAllBlockFlags(0, false);
    BuildInitialized(33);
    // 1000 - 10 = 990 user blocks plus three control blocks. The control blocks are therefore
    // logical 990 to 992, and their flags, cleared before, were set by Initialize, with one commit
    // for the lot.
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 993u);
    for (u32 b : {990u, 991u, 992u}) {
        EXPECT_TRUE(Host().GetBlockFlag(1, b));
        EXPECT_TRUE(Host().GetBlockFlag(0, b));
    }
    EXPECT_FALSE(Host().GetBlockFlag(1, 989));
    EXPECT_EQ(Host().CommitBlockFlagsCount(), 1u);
    ASSERT_FALSE(PowerUp({{15}}));
    EXPECT_EQ(Translate(5)[0], 1022u);  // UBA 10 + 5 = 15 is bad, locked area
    EXPECT_EQ(Translate(6)[0], 16u);

    Host().RemoveSetting("OS: Number of blocks");
    Build(33);
    sim::HostException e = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(std::string(e.message), "Missing parameter: OS: Number of blocks");
}

// ---------------------------------------------------------------- UPCB location

TEST_F(Gbbm, UpcbLocationChoosesTheLockedPcbSourcePage) {
    // programSource is the image block behind sectors 2 and 3 of the page that is programmed,
    // readSource the block a read is compared with. They differ for location 2; an unknown
    // location such as 5 is logged and treated as 0.
    struct Case {
        u32 location;
        const char* line;
        u32 programSource, readSource;
    } cases[] = {
        {0, "m_LPCB_Location=0, Next block after UPCB#2", 1002, 1002},
        {1, "m_LPCB_Location=1, Last block of device image", 1023, 1023},
        {2, "m_LPCB_Location=2, Last block of device image (DLL handle)", 1023, 1002},
        {5, "Error: m_LPCB_Location = 5 is larger than 2", 1002, 1002},
    };
    // Blocks 1002 and 1023 differ by 21 x 7 = 147 in every byte, modulo 256, so taking the wrong
    // source cannot pass.
    MakeImage(1024, [](u32 block, u32 page, u32 column) { return u8(block * 7 + page * 3 + column); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        SetLayout(Host());
        Host().SetSetting("LPCB location in image file", c.location);
        BuildInitialized(28);
        EXPECT_EQ(EventLogLines(c.line), 1);
        ASSERT_FALSE(PowerUp({}));
        // The window ends before the last device block: that page comes through the host.
        auto w = EngineBench::ImageWindow(1000, 3);
        Bytes page = Pages(1002, 0, *w)[0];
        EXPECT_EQ(Slice(page.data(), 1024, 1024), Slice(EngineBench::ImagePage(c.programSource, 0), 1024, 1024));
        // Null at first, so that the assertion can tell that the scheme set it. The read path
        // delivers one page, not one per socket.
        u8* read = nullptr;
        Scheme()->PageDataGetRead(1002, 5, read, w->info);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Slice(read, 0, 2112), Slice(EngineBench::ImagePage(c.readSource, 5), 0, 2112));
    }
}

TEST_F(Gbbm, UpcbExtraPageOutsideTheImageIsError40) {
    MakeImage(1010, [](u32, u32, u32) { return u8(0x5A); });
    SetLayout(Host());
    Host().SetSetting("LPCB location in image file", 1);
    // Initialising and powering up succeed with a source block outside the image; the error
    // appears when the page is asked for, as the window misses block 1023 too and the host has no
    // bytes for it.
    BuildInitialized(28);
    ASSERT_FALSE(PowerUp({}));
    auto w = EngineBench::ImageWindow(1000, 3);
    // The image file ends at block 1010: the host reads nothing for block 1023.
    EXPECT_EQ(Raised([&] { Pages(1002, 0, *w); }).code, 40u);
}

}  // namespace
