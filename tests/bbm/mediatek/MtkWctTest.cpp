// Schemes 178 "MTK WCT/SE2/CS5 Style" and 185 "... V306": the control pages
// byte for byte, the 256-block file-system regions, the image-described
// regions with their replacements, the rotated partitions of the revision,
// and the layouts and sockets they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "MtkFixture.h"
#include "MtkSpareCodes.h"

namespace {

typedef std::vector<u8> Bytes;

struct Part {
    u32 start, size, attr, maxBlks;
};

class MtkWct : public mtktest::MtkFixture {
protected:
    void SetParts(const std::vector<Part>& parts) {
        Host().SetSetting("Max Partitions", u32(parts.size()));
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string n = "MTK Partition " + std::to_string(i) + " ";
            Host().SetSetting(n + "Start", parts[i].start);
            Host().SetSetting(n + "Size", parts[i].size);
            Host().SetSetting(n + "Attribute", parts[i].attr);
            Host().SetSetting(n + "Max Blks", parts[i].maxBlks);
        }
    }
    // A 64-block device whose one code partition, blocks 0-59, is counted
    // from block 0 (feature mode 3, no file system).
    void SixtyBlockCodeArea() {
        geometry.devBlocks = 64;
        geometry.imgBlocks = 64;
        SetParts({{0, 60, 0, 0}});
        Host().SetSetting("Feature set", 3);
        Host().SetSetting("FielSystem Start Block", 0xFFFFFFFF);
    }
    size_t BlockBytes() const { return size_t(geometry.pagesPerBlock) * PageBytes(); }
    // An erased image of `blocks` blocks.
    Bytes Image(u32 blocks) const { return Bytes(blocks * BlockBytes(), 0xFF); }
    static void PutLe32(Bytes& image, size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) image.at(at + i) = u8(v >> (8 * i));
    }
    static Bytes At(const Bytes& page, u32 at, u32 n) { return Bytes(page.begin() + at, page.begin() + at + n); }
    Bytes ImagePage(u32 block, u32 page) {
        auto window = ImageWindow(block, 1);
        const u8* at = window->bytes.data() + size_t(page) * PageBytes();
        return Bytes(at, at + PageBytes());
    }
    // Spare layout 1 of a code page, computed from the page's main bytes:
    // the four sector codes at 44.. and the 16-bit word sum at 62.
    static void ExpectCodePageSpare(const Bytes& page) {
        for (u32 k = 0; k < 4; ++k) {
            u8 code[4];
            MtkSpareCodes::GetECCVal(page.data() + 512 * k, code);
            EXPECT_EQ(At(page, 2048 + 44 + 4 * k, 4), Bytes(code, code + 4)) << "sector " << k;
        }
        u32 sum = 0;
        for (u32 w = 0; w < 31; ++w) sum += Le16(page, 2048 + 2 * w);
        EXPECT_EQ(Le16(page, 2048 + 62), sum & 0xFFFF);
    }
};

// ---------------------------------------------------------------- control pages

// Feature mode 2, FMD 4: boot 0-2, the list block 3, a "RESB" partition 4-5,
// an "MFlash" partition 6-8, a budget partition 9-10 (4 blocks, attribute
// 0x08). File system from image block 12: 4 data blocks, pattern block 16,
// the map table in block 17 page 1 (pattern data in its page 0), one region
// from device block 16. Socket 0 has bad blocks 1 (code) and 17 (FS).
class MtkWctControlPages : public MtkWct {
protected:
    void SetUp() override {
        Configure(16);
        BuildInitialized(178);
        ASSERT_FALSE(PowerUp({{1, 17}}));
    }
    void Configure(u32 fsStartPhysical) {
        SetParts({{0, 3, 0, 0}, {3, 1, 0, 0}, {4, 2, 0x02, 0}, {6, 3, 0x01, 0}, {9, 2, 0x08, 4}});
        Host().SetSetting("Feature set", 2);
        Host().SetSetting("FielSystem Start Block", 12);
        Host().SetSetting("FielSystem Start Physical Block", fsStartPhysical);
        Host().SetSetting("FileSystem Physical number of Blocks", 256);
        const size_t table = (17 * 4 + 1) * size_t(PageBytes());
        Host().SetSetting("Map Table Offset", u32(table));
        Bytes image = Image(18);
        for (size_t i = 0; i < PageBytes(); ++i) image[table - PageBytes() + i] = u8(0xA0 + i % 7);
        PutLe32(image, table, 4);
        for (u32 j = 0; j < 4; ++j) PutLe32(image, table + 4 + 4 * j, j);
        Host().SetImage(image);
    }
};

TEST_F(MtkWctControlPages, BlocksMoveOnTheSocketWithBadBlocks) {
    // Socket 0: counted placement from block 0 skips block 1; the budget
    // partition starts after the MFlash partition's last block; the region's
    // data follow its pattern block, past bad block 17.
    const std::vector<std::pair<u32, std::array<u32, 2>>> cases = {
        {0, {0, 0}}, {1, {2, 1}}, {8, {9, 8}}, {9, {10, 9}}, {10, {11, 10}},
        {16, {16, 16}}, {12, {18, 17}}, {15, {21, 20}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const auto physical = Translate(c.first);
        EXPECT_EQ(physical[0], c.second[0]);
        EXPECT_EQ(physical[1], c.second[1]);
    }
    EXPECT_EQ(Translate(11)[0], 1023u) << "an unmapped block goes to the last device block";
}

TEST_F(MtkWctControlPages, BootHeaderPage) {
    const Page boot = PageOf(0, 0);
    ASSERT_EQ(boot.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const Bytes image = ImagePage(0, 0);
    Bytes expect = image;
    for (u32 r = 0; r < 8; ++r) {
        // Blocks 1 and 2 lie before partition 1: device blocks 2 and 3; the
        // other four values are 0.
        const u8 values[12] = {2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        std::copy(values, values + 12, expect.begin() + 64 * r + 50);
    }
    EXPECT_EQ(At(boot.socket[0], 0, 2048), At(expect, 0, 2048));
    EXPECT_EQ(Le16(boot.socket[1], 50), 1u);
    ExpectCodePageSpare(boot.socket[0]);
}

TEST_F(MtkWctControlPages, ListHeaderPageKeepsTheImageSpare) {
    const Page header = PageOf(3, 0);
    Bytes expect = ImagePage(3, 0);
    const std::string text = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
    std::copy(text.begin(), text.end(), expect.begin());
    EXPECT_EQ(header.socket[0], expect);
    EXPECT_EQ(header.socket[3], expect);
}

TEST_F(MtkWctControlPages, SpacePageWithWordSum) {
    const Bytes space = PageOf(3, 1).socket[0];
    Bytes expect = ImagePage(3, 1);
    auto put = [&](u32 at, u32 v) { PutLe32(expect, at, v); };
    put(4, 3);  // C - 2
    const u32 entries[3][3] = {{5, 6, 6}, {7, 9, 9}, {10, 11, 13}};  // partition 4: budget 10 + 4 - 1
    for (u32 k = 0; k < 14; ++k)
        for (u32 f = 0; f < 3; ++f) put((k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10)) + 4 * f, k < 3 ? entries[k][f] : 0);
    std::fill(expect.begin() + 128, expect.begin() + 144, 0xFF);
    std::fill(expect.begin() + 192, expect.begin() + 268, 0x00);
    u32 sum = 0;
    for (u32 w = 0; w < 67; ++w) sum += Le32(expect, 4 * w);
    put(268, sum);
    EXPECT_EQ(At(space, 0, 2048), At(expect, 0, 2048));
    ExpectCodePageSpare(space);
}

TEST_F(MtkWctControlPages, ListPage) {
    const Bytes list = PageOf(3, 2).socket[0];
    Bytes expect = ImagePage(3, 2);
    for (u32 k = 0; k < 10; ++k) PutLe32(expect, 16 * k + 8, 0);
    PutLe32(expect, 8, 10);  // partition 4 has attribute 0x08: its position overwrites the first record
    PutLe32(expect, 24, 7);
    PutLe32(expect, 40, 10);
    std::copy_n("RESB", 4, expect.begin() + 12);
    std::copy_n("ENFB", 4, expect.begin() + 28);
    PutLe32(expect, 160, 3);
    EXPECT_EQ(At(list, 0, 2048), At(expect, 0, 2048));
    ExpectCodePageSpare(list);
}

TEST_F(MtkWctControlPages, BlockTableStopsAtItsPartition) {
    const Page table = PageOf(6, 0);
    const Bytes image = ImagePage(6, 0);
    EXPECT_EQ(Le32(table.socket[0], 0), 8u);
    EXPECT_EQ(Le32(table.socket[0], 4), 9u);
    EXPECT_EQ(Le32(table.socket[1], 0), 7u);
    // Entry 2 would name block 9, the next partition's first block.
    EXPECT_EQ(At(table.socket[0], 8, 2040), At(image, 8, 2040));
    ExpectCodePageSpare(table.socket[0]);
    EXPECT_TRUE(PageOf(6, 1).sameAsImage);
    EXPECT_TRUE(PageOf(3, 3).sameAsImage) << "page 3 of the list block is no control page";
}

TEST_F(MtkWctControlPages, PatternPageCarriesTheRegionsBadBlocks) {
    const Page pattern = PageOf(16, 0);
    for (int s : {0, 1}) {
        SCOPED_TRACE(s);
        const u32 value = s == 0 ? 13 : 12;
        const Bytes& page = pattern.socket[s];
        EXPECT_EQ(Le32(page, 64), value);
        EXPECT_EQ(Le32(page, 320), value);
        EXPECT_EQ(page[0], 0xA0) << "a copy of the image's pattern page";
        EXPECT_EQ(Le32(page, 2048 + 4), value);
        for (u32 k = 0; k < 4; ++k) {
            u8 code[4];
            MtkSpareCodes::GetECCVal(page.data() + 512 * k, code);
            EXPECT_EQ(At(page, 2048 + 8 + 16 * k, 4), Bytes(code, code + 4));
        }
    }
    EXPECT_TRUE(PageOf(16, 1).sameAsImage);
    EXPECT_TRUE(PageOf(12, 0).sameAsImage);
}

TEST_F(MtkWctControlPages, FileSystemSocketFailures) {
    // The last code block (image block 10) is device block 11 on socket 0
    // and 10 on socket 1; the region holds 244 - 4 = 240 spare blocks.
    struct Case {
        const char* what;
        u32 fsStartPhysical;
        std::vector<u32> badOnSocket0;
        const char* line;
    };
    std::vector<u32> many = {1};
    for (u32 b = 30; b < 30 + 241; ++b) many.push_back(b);
    const Case cases[] = {
        {"code area reaches the FS start", 11, {1}, "FS Image start after 11, on DUT4, currently 11 \n"},
        {"more bad blocks than the regions spare", 16, many, "Found too many bad blocks in FS area: 241, on DUT4, max allowed is 240 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.maxBad = 300;
        Configure(c.fsStartPhysical);
        BuildInitialized(178);
        Host().ClearEventLog();
        EXPECT_FALSE(PowerUp({c.badOnSocket0}));
        EXPECT_EQ(Host().FailedMask() & 0x3, 0x1);
        EXPECT_EQ(EventLogLines(c.line), 1) << EventLogJoined();
        DestroyScheme();
        Host().ResetSockets();
    }
}

// ---------------------------------------------------------------- FMD 4 regions

TEST_F(MtkWct, Fmd4TwoRegionsOf300Blocks) {
    // Feature mode 3: one code partition 0-1, file system from image block
    // 2 with 300 data blocks (logical numbers 0..299) in two regions from
    // device block 10.
    geometry.pagesPerBlock = 2;
    SetParts({{0, 2, 0, 0}});
    Host().SetSetting("Feature set", 3);
    Host().SetSetting("FielSystem Start Block", 2);
    Host().SetSetting("FielSystem Start Physical Block", 10);
    Host().SetSetting("FileSystem Physical number of Blocks", 512);
    const size_t table = size_t(305) * BlockBytes() + PageBytes();
    Host().SetSetting("Map Table Offset", u32(table));
    Bytes image = Image(306);
    PutLe32(image, table, 300);
    for (u32 j = 0; j < 300; ++j) PutLe32(image, table + 4 + 4 * j, j);
    Host().SetImage(image);
    BuildInitialized(178);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(Translate(302)[0], 10u) << "pattern block of region 0";
    EXPECT_EQ(Translate(303)[0], 266u) << "pattern block of region 1";
    EXPECT_EQ(Translate(2)[0], 11u);
    EXPECT_EQ(Translate(2 + 243)[0], 10u + 244);
    EXPECT_EQ(Translate(2 + 244)[0], 10u + 257);
    EXPECT_EQ(Translate(2 + 299)[0], 10u + 257 + 55);
    const Bytes pattern = PageOf(302, 0).socket[0];
    EXPECT_EQ(Le32(pattern, 64), 12u);
    EXPECT_EQ(Le32(pattern, 320), 12u);
}

// ---------------------------------------------------------------- FMD 5

// Feature mode 2, FMD 5, no file system: partition 0 at 0-1, partition 1
// at 2, partition 2 at 3-5 (attribute 0x40). The map table at image byte 0
// names device blocks 0, 1, 2, 10, 11, 12.
class MtkWctFmd5 : public MtkWct {
protected:
    void Setup(u32 id) {
        SetParts({{0, 2, 0, 0}, {2, 1, 0, 0}, {3, 3, 0x40, 0}});
        Host().SetSetting("Feature set", 2);
        Host().SetSetting("FMD Version", 0x500);
        Host().SetSetting("FielSystem Start Block", 0xFFFFFFFF);
        Bytes image = Image(8);
        const u32 entries[] = {0, 1, 2, 10, 11, 12};
        for (u32 i = 0; i < 6; ++i) PutLe32(image, 4 + 4 * i, entries[i]);
        Host().SetImage(image);
        BuildInitialized(id);
        ASSERT_FALSE(PowerUp({}));
    }
};

TEST_F(MtkWctFmd5, RevisionRotatesItsPartitionByOneEntry) {
    Setup(185);
    EXPECT_EQ(Translate(3)[0], 11u);
    EXPECT_EQ(Translate(4)[0], 12u);
    EXPECT_EQ(Translate(5)[0], 10u);
    EXPECT_EQ(Translate(2)[0], 2u);
}

TEST_F(MtkWctFmd5, FirstLayoutKeepsTheTableOrder) {
    Setup(178);
    EXPECT_EQ(Translate(3)[0], 10u);
    EXPECT_EQ(Translate(5)[0], 12u);
}

// Feature mode 1, FMD 5: code partitions 0-1, 2, 3 (the list block), and
// one file-system disk (attribute 0x04) from image block 6 of 4 blocks: a
// region with h = 1, 2 groups, 8 entries, 2 data blocks, reserved entries
// from 4, a 64-byte mapping table.
class MtkWctRegions : public MtkWct {
protected:
    void Setup(u32 maxBad, std::vector<u32> entries) {
        geometry.maxBad = maxBad;
        SetParts({{0, 2, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 0}, {6, 4, 0x04, 0}});
        Host().SetSetting("Feature set", 1);
        Host().SetSetting("FMD Version", 0x500);
        Host().SetSetting("Map Table Offset", 4 * 2048);
        Host().SetSetting("Ex-Header Block", 5);
        Host().SetSetting("Ex-Header Addr", 0);
        Host().SetSetting("FielSystem Start Physical Block", 0);
        Bytes image = Image(10);
        const u32 map[] = {0, 1, 2, 3, 4, 5};
        for (u32 i = 0; i < 6; ++i) PutLe32(image, 4 * PageBytes() + 4 + 4 * i, map[i]);
        const size_t region = 6 * BlockBytes();
        const u32 header[8] = {1, 2, u32(entries.size()), 2, 0, 4, 0, 64};
        for (u32 i = 0; i < 8; ++i) PutLe32(image, region + 4 * i, header[i]);
        for (size_t i = 0; i < entries.size(); ++i) PutLe32(image, region + 48 + 4 * i, entries[i]);
        Host().SetImage(image);
        BuildInitialized(178);
    }
    static u32 Entry(u32 block, u32 group) { return block << 8 | group; }
};

TEST_F(MtkWctRegions, BadDataBlockTakesItsGroupsReservedBlock) {
    Setup(20, {Entry(100, 0), Entry(101, 1), Entry(102, 0), Entry(103, 1), Entry(104, 0), Entry(105, 1),
               Entry(106, 0), Entry(107, 1)});
    ASSERT_FALSE(PowerUp({{101}}));
    EXPECT_EQ(Translate(8)[0], 100u);
    EXPECT_EQ(Translate(9)[0], 105u) << "first reserved entry of group 1 (entry 5)";
    EXPECT_EQ(Translate(9)[1], 101u);
    EXPECT_EQ(Translate(7)[0], 106u) << "map block: the highest good entry of group 0";
    const Page table = PageOf(7, 0);
    // Entry 1's slot holds the reserved ordinal 5 / 2 = 2; group 1's slot at
    // 64 - 16 + 2 the next ordinal 3.
    EXPECT_EQ(Le16(table.socket[0], 2), 2u);
    EXPECT_EQ(Le16(table.socket[0], 50), 3u);
    EXPECT_EQ(At(table.socket[1], 0, 64), At(ImagePage(7, 0), 0, 64));
    EXPECT_TRUE(PageOf(7, 1).sameAsImage) << "the table ends in page 0";
}

TEST_F(MtkWctRegions, MoreReplacementsThanRecordsFailTheSocket) {
    // Every reserved entry of group 0 names the same bad block: each step
    // is a replacement, more than the two records a socket holds.
    Setup(2, {Entry(100, 0), Entry(101, 1), Entry(102, 0), Entry(103, 1), Entry(100, 0), Entry(100, 0),
              Entry(100, 0), Entry(107, 1)});
    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({{100}}));
    EXPECT_EQ(Host().FailedMask(), 0x1);
    EXPECT_EQ(EventLogLines("Too many FS block replacements on DUT4"), 1);
}

TEST_F(MtkWctRegions, ImageBlocksBeforeTheMapBlockAreNotProgrammed) {
    Setup(20, {Entry(100, 0), Entry(101, 1), Entry(102, 0), Entry(103, 1), Entry(104, 0), Entry(105, 1),
               Entry(106, 0), Entry(107, 1)});
    EXPECT_EQ(Host().GetBlockFlag(1, 6), false);
    EXPECT_EQ(Host().GetBlockFlag(1, 7), true);
}

// ---------------------------------------------------------------- feature mode 1

// FMD 5, feature mode 1: code partitions 0-1, 2, 3 (the list block), 4 and
// 5 (attributes `attr4`, `attr5`), a file-system disk of one region from
// image block 6 on clean device blocks. The extended header lies at main byte
// `exAddr` of image blocks 4 and 5; the host image's bytes there count up.
class MtkWctModeOne : public MtkWct {
protected:
    void Setup(u32 id, u32 attr4, u32 attr5, u32 exAddr) {
        SetParts({{0, 2, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 0}, {4, 1, attr4, 0}, {5, 1, attr5, 0}, {6, 4, 0x04, 0}});
        Host().SetSetting("Feature set", 1);
        Host().SetSetting("FMD Version", 0x500);
        Host().SetSetting("Map Table Offset", 8 * 2048);
        Host().SetSetting("Ex-Header Block", 4 | 5 << 16);
        Host().SetSetting("Ex-Header Addr", exAddr);
        Bytes image = Image(10);
        for (u32 i = 0; i < 16; ++i) PutLe32(image, 8 * PageBytes() + 4 + 4 * i, i);
        for (size_t i = 0; i < BlockBytes(); ++i) image[4 * BlockBytes() + i] = u8(i % 251);
        const size_t region = 6 * BlockBytes();
        const u32 header[8] = {1, 1, 4, 2, 0, 2, 0, 64};
        for (u32 i = 0; i < 8; ++i) PutLe32(image, region + 4 * i, header[i]);
        for (u32 i = 0; i < 4; ++i) PutLe32(image, region + 48 + 4 * i, (200 + i) << 8);
        Host().SetImage(image);
        m_image = image;
        BuildInitialized(id);
        ASSERT_FALSE(PowerUp({}));
    }
    // The header as the image holds it at `exAddr` of block 4, with the
    // fields of partition 1 (block 2, position 2) patched in.
    Bytes PatchedHeader(u32 exAddr) const {
        Bytes h(128);
        for (u32 i = 0; i < 128; ++i) {
            const u32 a = exAddr + i;
            h[i] = m_image[4 * BlockBytes() + (a / 2048) * PageBytes() + a % 2048];
        }
        PutLe32(h, 32, 2);
        PutLe32(h, 108, 2);
        return h;
    }
    Bytes m_image;
};

TEST_F(MtkWctModeOne, BootHeaderCarriesTheExtendedHeadersXor) {
    Setup(178, 0, 0, 100);
    const Bytes header = PatchedHeader(100);
    u32 x = 0;
    for (u32 w = 0; w < 32; ++w) x ^= Le32(header, 4 * w);
    const Bytes boot = PageOf(0, 0).socket[2];
    const Bytes image = ImagePage(0, 0);
    for (u32 r = 0; r < 8; ++r) EXPECT_EQ(Le32(boot, 64 * r + 24), Le32(image, 64 * r + 24) ^ x) << r;
}

TEST_F(MtkWctModeOne, ExtendedHeaderCopiedIntoBothBlocks) {
    Setup(178, 0, 0, 2000);
    const Bytes header = PatchedHeader(2000);
    for (u32 block : {4u, 5u}) {
        SCOPED_TRACE(block);
        const Bytes first = PageOf(block, 0).socket[0], second = PageOf(block, 1).socket[0];
        EXPECT_EQ(At(first, 2000, 48), At(header, 0, 48));
        EXPECT_EQ(At(second, 0, 80), At(header, 48, 80));
        ExpectCodePageSpare(first);
        EXPECT_TRUE(PageOf(block, 2).sameAsImage);
    }
}

TEST_F(MtkWctModeOne, RevisionPatchesEachHeaderBlockInPlace) {
    Setup(185, 0, 0x80, 2000);
    for (u32 block : {4u, 5u}) {
        SCOPED_TRACE(block);
        Bytes first = ImagePage(block, 0), second = ImagePage(block, 1);
        PutLe32(first, 2000 + 32, 2);  // header bytes 32..35
        PutLe32(second, 108 - 48, 2);  // header bytes 108..111 continue in page 1
        EXPECT_EQ(At(PageOf(block, 0).socket[1], 0, 2048), At(first, 0, 2048));
        EXPECT_EQ(At(PageOf(block, 1).socket[1], 0, 2048), At(second, 0, 2048));
    }
}

TEST_F(MtkWctModeOne, RevisionUImageBeforeTheBImage) {
    // Partition 3 is a U-Image, partition 4 the B-Image. Partition 3 starts
    // right after partition 2, so its map-table index is 4 + 5 = 9.
    Setup(185, 0x10, 0x80, 0);
    const Bytes space = PageOf(3, 1).socket[0];
    EXPECT_EQ(Le32(space, 4), 0u) << "limit 4 - 3, one less for the U-Image";
    EXPECT_EQ(At(space, 8, 12), Bytes(12, 0x00)) << "the U-Image's own entry";
    EXPECT_EQ(Le32(space, 128), 9u);
    EXPECT_EQ(Le32(space, 132), 9u);
    EXPECT_EQ(Le32(space, 136), 10u);
    EXPECT_EQ(Le32(space, 140), 10u);
    const Bytes list = PageOf(3, 2).socket[0];
    const Bytes image = ImagePage(3, 2);
    EXPECT_EQ(Le32(list, 160), 1u) << "limit 4 - 2, one less for the U-Image";
    EXPECT_EQ(At(list, 16, 16), At(image, 16, 16)) << "partition 3's record keeps the image bytes";
    EXPECT_EQ(Le32(list, 8), 0u) << "the first record's position in mode 1";
}

TEST_F(MtkWct, AtMost255ImageRegionsOnADisk) {
    // Feature mode 3, FMD 5: a disk of `regions` one-block regions (no
    // leading or data blocks, one entry each) from image block 2.
    geometry.pagesPerBlock = 1;
    for (u32 regions : {255u, 256u}) {
        SCOPED_TRACE(regions);
        SetParts({{0, 2, 0, 0}});
        Host().SetSetting("Feature set", 3);
        Host().SetSetting("FMD Version", 0x500);
        Host().SetSetting("FielSystem Start Block", 2);
        Host().SetSetting("Map Table Offset", 0);
        Bytes image = Image(2 + regions);
        PutLe32(image, 0, regions);
        for (u32 r = 0; r < regions; ++r) {
            const size_t at = (2 + r) * BlockBytes();
            const u32 header[8] = {0, 1, 1, 0, 0, 0, 0, 16};
            for (u32 i = 0; i < 8; ++i) PutLe32(image, at + 4 * i, header[i]);
            PutLe32(image, at + 48, (2 + r) << 8);
        }
        Host().SetImage(image);
        if (regions == 255) {
            BuildInitialized(185);
            EXPECT_EQ(Host().GetBlockFlag(1, 2 + 254), true);
            continue;
        }
        sim::HostException e = Raised([&] { BuildInitialized(185); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.message, "More than 255 FS regions.");
    }
}

// ---------------------------------------------------------------- refused

TEST_F(MtkWct, RefusedSettings) {
    struct Case {
        const char* what;
        u32 partitions;
        u32 feature;
        u32 firstStart;
        const char* message;
    };
    const Case cases[] = {
        {"no partitions", 0, 2, 0, "Image Error: Number of Partitions set to 0."},
        {"more than the 16-entry table", 17, 2, 0, "Image Error: Number of Partitions exceeds 16."},
        {"start past the device", 1, 2, 1025, "Partition Address exceeds device size."},
        {"mode 1 without a file-system partition", 1, 1, 0, "Feature set 1 needs a partition with Attribute 0x04."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().SetSetting("Max Partitions", c.partitions);
        Host().SetSetting("Feature set", c.feature);
        Host().SetSetting("FielSystem Start Block", 0xFFFFFFFF);
        Host().SetSetting("MTK Partition 0 Start", c.firstStart);
        Host().SetSetting("MTK Partition 0 Size", 1);
        sim::HostException e = Raised([&] { BuildInitialized(178); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
    }
}

TEST_F(MtkWct, PartitionStartAtTheDeviceEndIsAccepted) {
    SetParts({{0, 2, 0, 0}, {1024, 0, 0, 0}, {0xFFFFFFFF, 0, 0, 0}});
    Host().SetSetting("Feature set", 3);
    Host().SetSetting("FielSystem Start Block", 0xFFFFFFFF);
    BuildInitialized(178);
    EXPECT_FALSE(PowerUp({}));
}

TEST_F(MtkWct, CodeAreaPastTheDeviceEndFailsTheSocket) {
    SixtyBlockCodeArea();
    BuildInitialized(178);
    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({{1, 2, 3, 4, 5}, {1, 2}}));
    EXPECT_EQ(Host().FailedMask(), 0x1) << EventLogJoined();
    EXPECT_EQ(Translate(59)[1], 61u);
}

// The same layout with an image that ends at block 54: what lies beyond it
// may run past the device end.
TEST_F(MtkWct, CodeAreaPastTheDeviceEndBeyondTheImageIsServed) {
    SixtyBlockCodeArea();
    Host().SetAllBlockFlags(1, false);
    for (u32 b = 0; b < 55; ++b) Host().SetBlockFlag(1, b, 1);
    BuildInitialized(178);
    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({{1, 2, 3, 4, 5}, {1, 2}}));
    EXPECT_EQ(Host().FailedMask(), 0x0) << EventLogJoined();
    EXPECT_EQ(Translate(54)[0], 59u);
    Host().SetAllBlockFlags(1, true);
}

TEST_F(MtkWct, RevisionCodeImageRules) {
    // Mode 1: code partitions 0..4, the file system at 5.
    auto setup = [&](u32 attr3, u32 attr4) {
        SetParts({{0, 2, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 0}, {4, 1, attr3, 0}, {5, 1, attr4, 0}, {6, 4, 0x04, 0}});
        Host().SetSetting("Feature set", 1);
        Host().SetSetting("Ex-Header Block", 1);
    };
    setup(0x80, 0);
    EXPECT_EQ(Raised([&] { BuildInitialized(185); }).message, "B-Image is not the last code image");
    setup(0x10, 0);
    EXPECT_EQ(Raised([&] { BuildInitialized(185); }).message, "U-Image is not the last code image");
    EXPECT_EQ(Raised([&] { BuildInitialized(178); }).message, "U-Image is not the last code image");
}

}  // namespace
