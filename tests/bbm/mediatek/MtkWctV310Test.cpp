// Scheme 232 "MTK WCT/SE2/CS5 Style V310": the sector BCH code against its
// vector and an independent division, the maps read from a small image
// description, the rebuilt pages byte for byte, the dummy block, the mark
// check and the descriptions it refuses.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BBMgr_MTK_WCT_V310.h"
#include "MtkFixture.h"

namespace {

typedef std::vector<u8> Bytes;

// ---------------------------------------------------------------- sector code

// The remainder of the sector's bit sequence (bit n = bit n mod 8 of byte
// n / 8; bit 0 the highest degree) over bits [0, bits), divided bit by bit
// by the degree-52 generator.
u64 Remainder(const Bytes& sector, u32 bits) {
    const u64 g = 0x14523043AB86ABull;  // x^52 term included
    u64 r = 0;
    for (u32 n = 0; n < bits; ++n) {
        r = (r << 1) | ((sector[n / 8] >> (n % 8)) & 1);
        if (r >> 52) r ^= g;
    }
    return r;
}

Bytes Sector(u8 fill) { return Bytes(528, fill); }

TEST(MtkV310SectorCode, VectorsAndPlacement) {
    Bytes ones = Sector(0xFF);
    BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31(ones.data());
    EXPECT_EQ(Bytes(ones.begin() + 520, ones.end()), (Bytes{0x26, 0x20, 0x98, 0x1B, 0x87, 0x6E, 0xFC, 0xFF}));
    Bytes zeros = Sector(0x00);
    BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31(zeros.data());
    EXPECT_EQ(zeros, Sector(0x00));
}

TEST(MtkV310SectorCode, EveryCodewordDividesByTheGenerator) {
    Bytes sector(528);
    u32 state = 7;
    for (int round = 0; round < 8; ++round) {
        for (auto& b : sector) b = u8((state = state * 1664525u + 1013904223u) >> 24);
        const Bytes before = sector;
        BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31(sector.data());
        EXPECT_EQ(Remainder(sector, 4212), 0u) << "round " << round;
        EXPECT_TRUE(std::equal(sector.begin(), sector.begin() + 520, before.begin()));
        EXPECT_EQ(sector[526] & 0xF0, before[526] & 0xF0);
        EXPECT_EQ(sector[527], before[527]);
    }
}

// ---------------------------------------------------------------- the scheme

struct Entry {
    u32 start, blocks, attr, maxBlks;
};

// Pages of 2048 + 64 bytes, 4 pages a block. The description in image
// block 0: boot regions 1-2 and 3 (budget 2), code images 4 (control
// block), 5-6 (block table) and 7, and a file-system disk 8-11 whose one
// region has no leading blocks: map block 8, data blocks 9-11 on entries
// 20, 21, 22, reserved entries 23 (group 0), 24 (group 1), 25 (group 0).
// The control list names device blocks 0 .. 19.
class MtkWctV310 : public mtktest::MtkFixture {
protected:
    static constexpr u32 kBootAt = 64, kImagesAt = 128, kCtrlAt = 256;

    void SetUp() override {
        boot = {{1, 2, 0, 0}, {3, 1, 0, 2}};
        images = {{4, 1, 0, 0}, {5, 2, 0x01, 0}, {7, 1, 0, 0}, {8, 4, 0x04, 0}};
        for (u32 i = 0; i < 20; ++i) ctrl.push_back(i);
    }
    size_t BlockBytes() const { return size_t(geometry.pagesPerBlock) * PageBytes(); }
    static void Put32(Bytes& image, size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) image.at(at + i) = u8(v >> (8 * i));
    }
    static void Put16(Bytes& image, size_t at, u32 v) {
        image.at(at) = u8(v);
        image.at(at + 1) = u8(v >> 8);
    }
    Bytes Description() const {
        Bytes image(16 * BlockBytes(), 0xFF);
        Put16(image, 0, pageSize);
        Put16(image, 2, geometry.pagesPerBlock * 2048 / 1024);
        image[8] = u8(geometry.dataWidth);
        image[9] = image[10] = image[11] = 0;
        Put16(image, 12, 0x500);
        Put16(image, 14, 3);
        Put32(image, 16, 1);
        Put32(image, 32, kBootAt);
        Put32(image, 36, kImagesAt);
        Put32(image, 40, kCtrlAt);
        Put16(image, 44, u32(boot.size()));
        Put16(image, 46, u32(images.size()));
        auto table = [&](size_t at, const std::vector<Entry>& t) {
            for (size_t i = 0; i < t.size(); ++i) {
                Put32(image, at + 16 * i, t[i].start);
                Put32(image, at + 16 * i + 4, t[i].blocks);
                Put32(image, at + 16 * i + 8, t[i].attr);
                Put32(image, at + 16 * i + 12, t[i].maxBlks);
            }
        };
        table(kBootAt, boot);
        table(kImagesAt, images);
        Put32(image, kCtrlAt, u32(ctrl.size()));
        for (size_t i = 0; i < ctrl.size(); ++i) Put32(image, kCtrlAt + 4 + 4 * i, ctrl[i]);
        // The region header at image block 8 and its entry list.
        const size_t region = 8 * BlockBytes();
        const u32 header[8] = {0, 2, 6, 3, 0, 3, 0, tableBytes};
        for (u32 i = 0; i < 8; ++i) Put32(image, region + 4 * i, header[i]);
        const u32 entries[6][2] = {{20, 0}, {21, 1}, {22, 0}, {23, 0}, {24, 1}, {25, 0}};
        for (u32 i = 0; i < 6; ++i) Put32(image, region + 48 + 4 * i, entries[i][0] << 8 | entries[i][1]);
        // A 16-bit device's image holds each word high-order byte first.
        if (geometry.dataWidth == 16)
            for (size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
        return image;
    }
    BBMgr_MTK_WCT_V310* Build(const bbmtest::BadBlocks& bad = {}) {
        Host().SetImage(Description());
        BuildInitialized(232);
        EXPECT_FALSE(PowerUp(bad)) << EventLogJoined();
        return static_cast<BBMgr_MTK_WCT_V310*>(Scheme());
    }
    // The image page in 528-byte sectors, as written without a new code.
    Bytes Sectored(u32 block, u32 page) {
        const Bytes raw = ImagePage(block, page);
        Bytes out;
        for (u32 k = 0; k < 4; ++k) {
            out.insert(out.end(), raw.begin() + 512 * k, raw.begin() + 512 * (k + 1));
            out.insert(out.end(), raw.begin() + 2048 + 16 * k, raw.begin() + 2048 + 16 * (k + 1));
        }
        return out;
    }
    Bytes ImagePage(u32 block, u32 page) {
        auto window = ImageWindow(block, 1);
        const u8* at = window->bytes.data() + size_t(page) * PageBytes();
        return Bytes(at, at + PageBytes());
    }
    // `raw` (an image page, main then spare) in 528-byte sectors, with the
    // code bytes of the page the scheme built; the codes are checked apart.
    static Bytes SectoredWithCodesOf(const Bytes& raw, const Bytes& built) {
        Bytes out;
        for (u32 k = 0; k < 4; ++k) {
            out.insert(out.end(), raw.begin() + 512 * k, raw.begin() + 512 * (k + 1));
            out.insert(out.end(), raw.begin() + 2048 + 16 * k, raw.begin() + 2048 + 16 * (k + 1));
            std::copy(built.begin() + 528 * k + 520, built.begin() + 528 * k + 527, out.begin() + 528 * k + 520);
        }
        return out;
    }
    // Each sector of a built page is a codeword.
    static void ExpectCodewords(const Bytes& page) {
        for (u32 k = 0; k < 4; ++k)
            EXPECT_EQ(Remainder(Bytes(page.begin() + 528 * k, page.begin() + 528 * (k + 1)), 4212), 0u) << "sector " << k;
    }
    // The page with its named 32-bit words as given and every other byte of
    // the sectored image page; the codes are checked separately.
    void ExpectBuilt(const Bytes& got, u32 block, u32 page, const std::vector<std::pair<u32, u32>>& words) {
        Bytes want = Sectored(block, page);
        for (const auto& w : words) Put32(want, w.first, w.second);
        for (u32 k = 0; k < 4; ++k) std::copy(got.begin() + 528 * k + 520, got.begin() + 528 * k + 527, want.begin() + 528 * k + 520);
        EXPECT_EQ(got, want);
        ExpectCodewords(got);
    }

public:
    std::vector<Entry> boot, images;
    std::vector<u32> ctrl;
    u32 pageSize = 2048;
    u32 tableBytes = 64;
};

TEST_F(MtkWctV310, MapsWithoutBadBlocks) {
    Build();
    // Image block -> device block on socket 0: the dummy at the top, boot
    // region 0 from block 0, the rest on list positions, the file system on
    // its entries with the map block on the last group-0 entry.
    const std::vector<std::pair<u32, u32>> want = {{0, 1023}, {1, 0}, {2, 1}, {3, 2}, {4, 4}, {5, 5},
                                                   {6, 6},    {7, 7}, {8, 25}, {9, 20}, {10, 21}, {11, 22}};
    for (const auto& w : want) EXPECT_EQ(Translate(w.first)[0], w.second) << "image block " << w.first;
}

TEST_F(MtkWctV310, ControlPagesForASmallDescription) {
    Build();
    // Boot records: region 0 pages 4-8, region 1 pages 8-16 (budget 2).
    ExpectBuilt(PageOf(1, 1).socket[0], 1, 1, {{12, 8}, {16, 16}, {28, 8}, {32, 16}});
    ExpectBuilt(PageOf(4, 0).socket[0], 4, 0, {{64, 4}});
    // List: last boot position 3, code from 4, image 0 ends at 4; images 1
    // and 2 at pages 20-27 and 28-31.
    ExpectBuilt(PageOf(4, 2).socket[0], 4, 2, {{20, 3}, {24, 4}, {28, 4}, {52, 20}, {56, 27}, {68, 28}, {72, 31}});
    // Block table of image 1: the positions of blocks 6 and 7.
    ExpectBuilt(PageOf(5, 0).socket[0], 5, 0, {{0, 6}, {4, 7}});
    // Not built: another page of the table block, a boot page, a data page.
    for (auto bp : std::vector<std::pair<u32, u32>>{{5, 1}, {1, 0}, {2, 3}, {9, 0}}) {
        auto page = PageOf(bp.first, bp.second);
        EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_SHARED) << bp.first << ":" << bp.second;
        EXPECT_EQ(page.socket[0], Sectored(bp.first, bp.second)) << bp.first << ":" << bp.second;
    }
}

TEST_F(MtkWctV310, SpacePage) {
    Build();
    Bytes got = PageOf(4, 3).socket[0];
    std::vector<std::pair<u32, u32>> words = {{8, 5}, {12, 6}, {16, 6}, {20, 7}, {24, 7}, {28, 7}};
    for (u32 w = 32; w < 36; ++w) words.push_back({4 * w, 0xFFFFFFFF});
    Bytes want = Sectored(4, 3);
    for (const auto& w : words) Put32(want, w.first, w.second);
    u32 sum = 0;
    for (u32 w = 0; w < 67; ++w) sum += mtktest::MtkFixture::Le32(want, 4 * w);
    words.push_back({268, sum});
    ExpectBuilt(got, 4, 3, words);
}

TEST_F(MtkWctV310, DummyBlockCarriesTheRemark) {
    Build();
    auto page0 = PageOf(0, 0);
    Bytes want(PageBytes(), 0xFF);
    std::memcpy(want.data(), "REMARKED BLOCK", 14);
    want[512] = 0x34;
    want[513] = 0x12;
    EXPECT_EQ(page0.mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(page0.socket[0], want);
    EXPECT_EQ(PageOf(0, 1).socket[0], Bytes(PageBytes(), 0xFF));
}

TEST_F(MtkWctV310, BadBlocksMoveBlocksAndPatchTheirSocket) {
    // Socket 0: block 1 (boot region 0) and 5 (code image 1); socket 1:
    // file-system data entry 21 (group 1), replaced by entry 24.
    Build({{1, 5}, {21}});
    EXPECT_EQ(Translate(1)[0], 0u);
    EXPECT_EQ(Translate(2)[0], 2u);
    EXPECT_EQ(Translate(3)[0], 3u);  // position 3 after region 0 ended on device block 2
    // Region 1 from position 3 keeps a budget of 2: code from position 5,
    // which is bad, so image 4 takes the pool's first position, 6.
    EXPECT_EQ(Translate(4)[0], 6u);
    EXPECT_EQ(Translate(5)[0], 7u);
    EXPECT_EQ(Translate(10)[1], 24u);
    // Socket 1's table: slot 1 = 4 / 2, the group slot of group 1 = 3.
    auto map = PageOf(8, 0);
    EXPECT_EQ(map.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    // The table is page 0 of image block 8 as the host image holds it
    // (the region header opens it: the region has no leading blocks).
    const Bytes image = Description();
    Bytes raw(image.begin() + 8 * BlockBytes(), image.begin() + 8 * BlockBytes() + PageBytes());
    Put16(raw, 2, 2);
    Put16(raw, 64 - 16 + 2, 3);
    EXPECT_EQ(map.socket[1], SectoredWithCodesOf(raw, map.socket[1]));
    ExpectCodewords(map.socket[1]);
    EXPECT_EQ(map.socket[0], Sectored(8, 0));
    EXPECT_EQ(PageOf(8, 1).mode, BadBlockMgr::DATA_MODE_SHARED);
}

// A table of T bytes fills ceil(T / 2048) pages of its map block, however
// large T is, while its map blocks stay within the disk: with T = 8192 the
// whole map block (4 pages) is table, the group slots in its last page.
TEST_F(MtkWctV310, ARegionTableOfAnySizeWithinItsDiskIsPatched) {
    tableBytes = 8192;
    Build({{}, {21}});
    EXPECT_EQ(Translate(10)[1], 24u);
    const Bytes image = Description();
    for (u32 p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        auto map = PageOf(8, p);
        ASSERT_EQ(map.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        const size_t at = 8 * BlockBytes() + size_t(p) * PageBytes();
        Bytes raw(image.begin() + at, image.begin() + at + PageBytes());
        if (p == 0) Put16(raw, 2, 2);            // slot 1 = 4 / 2
        if (p == 3) Put16(raw, 2048 - 16 + 2, 3);  // group slot of group 1 at table byte 8178
        EXPECT_EQ(map.socket[1], SectoredWithCodesOf(raw, map.socket[1]));
        ExpectCodewords(map.socket[1]);
        EXPECT_EQ(map.socket[0], Sectored(8, p));
    }
}

TEST_F(MtkWctV310, RotatedCodeImage) {
    images[1].attr = 0x40;  // blocks 5, 6 on positions 6, 5
    Build();
    EXPECT_EQ(Translate(5)[0], 6u);
    EXPECT_EQ(Translate(6)[0], 5u);
}

TEST_F(MtkWctV310, BudgetOverrunFailsTheSocket) {
    // Boot region 1: two blocks in a budget of two positions from position
    // 2. With position 3 bad it needs positions 2-4, and the code area
    // would begin on position 4, which the region already holds.
    boot[1] = {3, 2, 0, 2};
    images[0] = {5, 1, 0, 0};
    images[1] = {6, 1, 0x01, 0};
    Build({{3}});
    EXPECT_EQ(Host().FailedMask(), 0x1) << EventLogJoined();
    EXPECT_EQ(EventLogLinesWith("Not enough blocks on SKT 4"), 1) << EventLogJoined();
    EXPECT_EQ(Translate(5)[1], 4u);  // the other sockets go on
}

TEST_F(MtkWctV310, MalformedDescriptionsAreRefused) {
    struct Case {
        const char* what;
        std::function<void(MtkWctV310&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"4096-byte pages", [](MtkWctV310& t) { t.pageSize = 4096; }, "IM File is unmatch with device"},
        {"boot region at block 0", [](MtkWctV310& t) { t.boot[0].start = 0; }, "DummyBlk shouldn't be programmed!"},
        {"entry past the programmed blocks", [](MtkWctV310& t) { t.images[2] = {1000, 5, 0, 0}; },
         "IM File Error: an image entry lies beyond the programmed blocks.\n"},
        {"budget below its blocks", [](MtkWctV310& t) { t.images[1].maxBlks = 1; },
         "IM File Error: an image entry's block budget does not fit.\n"},
        {"list block twice", [](MtkWctV310& t) { t.ctrl[7] = 3; }, "IM File Error: the control list names a block twice.\n"},
        {"list block past the device", [](MtkWctV310& t) { t.ctrl[7] = 5000; },
         "IM File Error: a control list block lies beyond the device.\n"},
        {"list longer than the device", [](MtkWctV310& t) { t.ctrl.resize(1025, 0); },
         "IM File Error: the control list size does not fit the device.\n"},
        {"no boot region", [](MtkWctV310& t) { t.boot.clear(); }, "Invalid parameter for GetImageData.\n"},
        // 8 map blocks of 4 pages: the region runs past its 4-block disk.
        {"region table past its disk", [](MtkWctV310& t) { t.tableBytes = 0x10000; }, "IM File Error.\n"},
    };
    for (const Case& c : cases) {
        ctrl.clear();
        SetUp();
        pageSize = 2048;
        tableBytes = 64;
        c.change(*this);
        Host().SetImage(Description());
        sim::HostException e = Raised([&] { BuildInitialized(232); });
        EXPECT_EQ(e.code, 553u) << c.what;
        EXPECT_EQ(e.message, c.message) << c.what;
    }
}

TEST_F(MtkWctV310, ListNamingARegionZeroBlockIsRefused) {
    // Region 0 takes device blocks 0 and 1; block 1 stands at position 0, so
    // the later entries begin at position 1, which names block 0 again.
    ctrl = {1, 0};
    for (u32 i = 2; i < 20; ++i) ctrl.push_back(i);
    Host().SetImage(Description());
    BuildInitialized(232);
    sim::HostException e = Raised([&] { PowerUp({}); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "IM File Error: the control list names a block of the first boot region.\n");

    // Position 2, boot region 1's first, names the top block: the dummy.
    ctrl = {0, 1, 1023};
    for (u32 i = 2; i < 20; ++i) ctrl.push_back(i);
    Host().SetImage(Description());
    BuildInitialized(232);
    e = Raised([&] { PowerUp({}); });
    EXPECT_EQ(e.message, "IM File Error: the control list names the dummy block.\n");
}

TEST_F(MtkWctV310, SixteenBitDeviceWritesTheDeviceByteStream) {
    geometry.dataWidth = 16;
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    Build();
    // The control block's 4 at bytes 64..67 of the device byte stream: each
    // word's bytes exchanged in the handed-out page.
    Bytes got = PageOf(4, 0).socket[0];
    EXPECT_EQ(Bytes(got.begin() + 64, got.begin() + 68), (Bytes{0x00, 0x04, 0x00, 0x00}));
    // The sector codes are over the device byte stream.
    for (size_t i = 0; i + 1 < got.size(); i += 2) std::swap(got[i], got[i + 1]);
    ExpectCodewords(got);
}

// ---------------------------------------------------------------- mark check

TEST_F(MtkWctV310, MarkCheckFindsTheRemarkedBlock) {
    auto* scheme = Build();
    std::vector<u16> data(2048 + 64), mask(2048 + 64), result(2048 + 64, 0);
    int page = -1;
    scheme->BB_MarkQueryPage(1, 1023, page, data.data(), mask.data());
    EXPECT_EQ(page, 0);
    EXPECT_EQ(data[512], 0x34);
    EXPECT_EQ(data[513], 0x12);
    EXPECT_EQ(mask[512], 0xFF00);
    // The real mark: spare byte 0 against all ones.
    scheme->BB_MarkQueryPage(2, 1023, page, data.data(), mask.data());
    EXPECT_EQ(data[2048], 0xFF);
    EXPECT_EQ(mask[2048], 0xFF00);
    EXPECT_EQ(mask[512], 0xFFFF);

    // Every block differs from all ones on socket 0 (written blocks); 1023
    // is factory-bad (its maker's mark is read), 1022 carries the remark.
    // Bit s of a result = socket index s read another value; all four here.
    auto analyze = [&](int index, u32 block, u16 bits) {
        std::fill(result.begin(), result.end(), 0);
        result[512] = result[513] = result[2048] = bits;
        scheme->BB_MarkAnalyzePageResult(index, int(block), result.data());
    };
    for (u32 b = 0; b < 1024; ++b) {
        analyze(0, b, b == 1023 ? 0 : 0xF);  // 1023 reads erased at the remark position
        analyze(1, b, b == 1022 ? 0 : 0xF);
        analyze(2, b, b == 1023 ? 0xF : 0);
    }
    std::vector<u8> info(1024, 0);
    ASSERT_EQ(scheme->BB_GetBadBlockInfo(info.data()), 1);
    EXPECT_EQ(info[1023], 0xF);  // found through the maker's mark
    EXPECT_EQ(info[1022], 0);  // the remarked block counts as good

    // Without its maker's mark the erased top block ends the check.
    for (u32 b = 0; b < 1024; ++b) analyze(2, b, 0);
    for (u32 b = 0; b < 1024; ++b) analyze(0, b, b == 1023 ? 0 : 0xF);
    EXPECT_EQ(scheme->BB_GetBadBlockInfo(info.data()), 0);
}

}  // namespace
