// Scheme 250: the partition table read from the image and the block maps it
// gives, the erase-counter header page with its check value and spare code,
// the pages served for UBI blocks, the tables it refuses, and the sockets
// whose device range is too short.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BBMgr_HUMAX_UBI.h"
#include "Bch4SpareCode.h"
#include "ByteOrder.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;
typedef std::array<u32, MAX_SOCKETS> Four;
constexpr u32 kId = 250;
constexpr u32 kNone = 0xFFFFFFFFu;

struct Entry {
    u32 lStart, lSize, pStart, pSize;
    bool ubi;
};

// The worked table: a UBI partition of 10 image blocks in device blocks
// 1-20, then 30 image blocks in device blocks 21-60.
const std::vector<Entry> kExample = {{0, 10, 1, 20, true}, {10, 30, 21, 40, false}};
constexpr u32 kExampleBlocks = 51;  // 41 image blocks with data, 10 empty UBI blocks

// The UBI check value as UBI defines it, bit by bit: CRC-32, reflected
// polynomial 0xEDB88320, register from all ones, no final inversion.
u32 ReferenceUbiCrc(const u8* data, size_t bytes) {
    u32 reg = 0xFFFFFFFF;
    for (size_t i = 0; i < bytes; ++i) {
        reg ^= data[i];
        for (int b = 0; b < 8; ++b) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return reg;
}

Bytes Slice(const u8* page, size_t from, size_t bytes) { return Bytes(page + from, page + from + bytes); }

class HumaxUbi : public bbmtest::SchemeFixture {
protected:
    u32 BlockBytes() const { return PageBytes() * geometry.pagesPerBlock; }
    u8* PageAt(u32 block, u32 page) { return m_image.data() + size_t(block) * BlockBytes() + size_t(page) * PageBytes(); }

    // An image of `blocks` blocks: each page tagged with its block and page,
    // the spare area erased; block 0 page 0 holds the partition table.
    void MakeUbiImage(u32 blocks, const std::vector<Entry>& entries, u32 count) {
        m_image.assign(size_t(blocks) * BlockBytes(), 0x00);
        for (u32 b = 0; b < blocks; ++b)
            for (u32 p = 0; p < geometry.pagesPerBlock; ++p) {
                u8* at = PageAt(b, p);
                const auto tag = PagePattern(b, p);
                std::copy(tag.begin(), tag.end(), at);
                std::memset(at + MainBytes(), 0xFF, PageBytes() - MainBytes());
            }
        u8* table = PageAt(0, 0);
        ByteOrder::PutLe32(table + 4, count);
        for (size_t i = 0; i < entries.size(); ++i) {
            u8* e = table + 512 + 16 * i;
            ByteOrder::PutLe32(e, entries[i].lStart);
            ByteOrder::PutLe32(e + 4, entries[i].lSize);
            ByteOrder::PutLe32(e + 8, entries[i].pStart);
            ByteOrder::PutLe32(e + 12, entries[i].pSize);
            table[752 + i] = entries[i].ubi ? 1 : 0;
        }
    }
    void MakeUbiImage(u32 blocks, const std::vector<Entry>& entries) {
        MakeUbiImage(blocks, entries, u32(entries.size()));
    }
    void EraseBlocks(u32 first, u32 last) {
        for (u32 b = first; b <= last; ++b) std::memset(PageAt(b, 0), 0xFF, BlockBytes());
    }
    u32 MainBytes() const { return geometry.mainWords * geometry.dataWidth / 8; }

    // Hands the image to the host and initialises the scheme over it, every
    // block selected.
    BBMgr_HUMAXUBI* Start() {
        Host().SetImage(m_image);
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        return static_cast<BBMgr_HUMAXUBI*>(BuildInitialized(kId));
    }
    BBMgr_HUMAXUBI* Ubi() { return static_cast<BBMgr_HUMAXUBI*>(Scheme()); }

    // What PageDataGet hands each socket, over a window of the whole image.
    std::array<const u8*, MAX_SOCKETS> Serve(u32 block, u32 page, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        ImagePageInfo info{};
        info.beg_data_p = m_image.data();
        info.end_data_p = m_image.data() + m_image.size() - 1;
        info.BegOffsetSet(0);
        info.num_blks = u32(m_image.size() / BlockBytes());
        info.paging_kind = ImagePageInfo::kStreamWindow;
        info.stream_pos = ImagePageInfo::kNoStreamPos;
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, info);
        if (modeOut) *modeOut = mode;
        return {data[0], data[1], data[2], data[3]};
    }
    // Page 0 of empty UBI block `block` (its image page erased), socket 0.
    Bytes HeaderPageOf(u32 block) { return Slice(Serve(block, 0)[0], 0, PageBytes()); }

    std::vector<u8> m_image;
};

TEST_F(HumaxUbi, WorkedTableWithBadBlock5) {
    MakeUbiImage(kExampleBlocks, kExample);
    BBMgr_HUMAXUBI* ubi = Start();
    EXPECT_EQ(ubi->m_tot_real_img_blks, 41u);
    EXPECT_EQ(ubi->m_tot_img_blks, 51u);
    EXPECT_EQ(ubi->m_Blank_info[0].start, 41u);
    EXPECT_EQ(ubi->m_Blank_info[0].end, 50u);
    ASSERT_FALSE(PowerUp({{5}}));
    struct Case { u32 logical; Four expect; };
    const Case cases[] = {
        {1, {1, 1, 1, 1}},      {4, {4, 4, 4, 4}},     {5, {6, 5, 5, 5}},     {10, {11, 10, 10, 10}},
        {11, {21, 21, 21, 21}}, {40, {50, 50, 50, 50}}, {41, {12, 11, 11, 11}}, {49, {20, 19, 19, 19}},
        {50, {kNone, 20, 20, 20}}, {0, {kNone, kNone, kNone, kNone}}, {51, {kNone, kNone, kNone, kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logical);
        EXPECT_EQ(Translate(c.logical), c.expect);
    }
    // Block 0 and everything after the empty blocks are not programmed; the
    // UBI partition and its empty blocks are, whatever the host selected.
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 0));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 41));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 50));
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 51));
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1023));
}

TEST_F(HumaxUbi, HeaderPageOfSequenceZero) {
    MakeUbiImage(kExampleBlocks, kExample);
    std::memset(PageAt(1, 0) + 24, 0x00, 4);
    EraseBlocks(41, 50);
    Start();
    ASSERT_FALSE(PowerUp({}));
    const Bytes page = HeaderPageOf(41);
    struct Field { size_t at; Bytes bytes; };
    const Field fields[] = {
        {0, {0x23, 0x49, 0x42, 0x55}}, {4, {0x00, 0x00, 0x00, 0x01}}, {8, Bytes(8, 0x00)},
        {16, {0x00, 0x08, 0x00, 0x00}}, {20, {0x00, 0x10, 0x00, 0x00}}, {24, Bytes(4, 0x00)},
        {28, Bytes(32, 0x00)}, {60, {0x55, 0x7B, 0xCE, 0xDC}}, {64, Bytes(2048 - 64, 0xFF)},
    };
    for (const Field& f : fields) EXPECT_EQ(Slice(page.data(), f.at, f.bytes.size()), f.bytes) << f.at;
    // Each spare chunk: nine erased bytes, then the code of its sector and
    // those nine bytes; sectors 1-3 are all ones.
    const Bytes erasedSectorParity = {0x5A, 0x5C, 0xA9, 0x0D, 0x3F, 0x49, 0xC0};
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Slice(page.data(), 2048 + 16 * k, 9), Bytes(9, 0xFF));
        if (k) {
            EXPECT_EQ(Slice(page.data(), 2048 + 16 * k + 9, 7), erasedSectorParity);
        }
    }
    Bytes message(page.begin(), page.begin() + 512);
    message.resize(521, 0xFF);
    u8 parity[7];
    Bch4SpareCode::Encode(message.data(), parity);
    EXPECT_EQ(Slice(page.data(), 2048 + 9, 7), Bytes(parity, parity + 7));
}

TEST_F(HumaxUbi, HeaderCarriesTheImageSequenceAndItsCheckValue) {
    MakeUbiImage(kExampleBlocks, kExample);
    const Bytes sequence = {0x78, 0x56, 0x34, 0x12};
    std::copy(sequence.begin(), sequence.end(), PageAt(1, 0) + 24);
    EraseBlocks(41, 50);
    Start();
    ASSERT_FALSE(PowerUp({}));
    const Bytes page = HeaderPageOf(45);
    EXPECT_EQ(Slice(page.data(), 24, 4), sequence);
    // The check value runs over the header in UBI order (each word's bytes
    // reversed back) and is stored least significant byte first.
    Bytes ubiOrder(60);
    for (size_t i = 0; i < 60; ++i) ubiOrder[i] = page[(i & ~size_t(3)) + 3 - (i & 3)];
    EXPECT_EQ(ByteOrder::GetLe32(page.data() + 60), ReferenceUbiCrc(ubiOrder.data(), ubiOrder.size()));
    EXPECT_EQ(ubiOrder[0], 'U');
}

TEST_F(HumaxUbi, PagesOfUbiAndOtherBlocks) {
    MakeUbiImage(kExampleBlocks, kExample);
    EraseBlocks(3, 3);    // a UBI data block with an erased first page
    EraseBlocks(20, 20);  // the same in the other partition
    EraseBlocks(41, 50);  // empty blocks, but block 42's image page 0 holds data
    PageAt(42, 0)[0] = 0x42;
    Start();
    ASSERT_FALSE(PowerUp({{5}}));
    EXPECT_EQ(Scheme()->BBMDisturbBlankCheck(), 1);
    const Bytes header = HeaderPageOf(41);
    auto isHeader = [&](const u8* p) { return p && Slice(p, 0, PageBytes()) == header; };
    auto isImage = [&](const u8* p, u32 b, u32 pg) { return p == PageAt(b, pg); };

    for (u32 page : {0u, 1u, 63u}) {
        SCOPED_TRACE(page);
        const auto data = Serve(2, page);
        for (const u8* d : data) EXPECT_TRUE(isImage(d, 2, page));
    }
    const auto first = Serve(3, 0);
    for (const u8* d : first) EXPECT_TRUE(isHeader(d));
    for (u32 page : {1u, 63u}) EXPECT_EQ(Serve(3, page)[0], nullptr) << page;
    EXPECT_TRUE(isImage(Serve(20, 0)[0], 20, 0));
    EXPECT_TRUE(isImage(Serve(20, 7)[0], 20, 7));

    // Empty block 50 has no device block on socket 0 (bad block 5 took one).
    BadBlockMgr::DATA_MODE_E mode;
    const auto last = Serve(50, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(last[0], nullptr);
    for (int s = 1; s < MAX_SOCKETS; ++s) EXPECT_TRUE(isHeader(last[size_t(s)])) << s;
    EXPECT_EQ(Serve(41, 1)[0], nullptr);
    EXPECT_EQ(Serve(42, 0)[0], nullptr);
    EXPECT_TRUE(isImage(Serve(0, 0)[0], 0, 0));
}

TEST_F(HumaxUbi, TableOn16BitDeviceHasItsWordsExchanged) {
    geometry.dataWidth = 16;
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    MakeUbiImage(kExampleBlocks, kExample);
    EraseBlocks(41, 50);
    u8* entries = PageAt(0, 0) + 512;
    for (u32 i = 0; i < 240; i += 2) std::swap(entries[i], entries[i + 1]);
    Start();
    ASSERT_FALSE(PowerUp({{5}}));
    EXPECT_EQ(Translate(10), (Four{11, 10, 10, 10}));
    EXPECT_EQ(Translate(41), (Four{12, 11, 11, 11}));
    const Bytes page = HeaderPageOf(42);
    EXPECT_EQ(Slice(page.data(), 0, 4), (Bytes{0x49, 0x23, 0x55, 0x42}));
    EXPECT_EQ(Slice(page.data(), 60, 4), (Bytes{0x7B, 0x55, 0xDC, 0xCE}));
}

TEST_F(HumaxUbi, TablesThatDoNotFitAreRefusedBeforeAnyFlagChanges) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        u32 count;
        u32 imageBlocks;
        u32 code;
        const char* message;
    };
    const Case cases[] = {
        {"no partitions", kExample, 0, kExampleBlocks, 553, "Image Error: Number of Partitions set to 0."},
        {"more than 15 partitions", kExample, 16, kExampleBlocks, 552, nullptr},
        {"first entry without image blocks", {{0, 0, 1, 5, true}, {0, 2, 6, 5, false}}, 2, 20, 552,
         "Image Error: the first partition holds no image blocks."},
        {"more image blocks than device blocks", {{0, 10, 1, 9, true}}, 1, 20, 552, nullptr},
        {"device range past the device end", {{0, 10, 1020, 10, false}}, 1, 20, 552, nullptr},
        {"device range that wraps", {{0, 1, 0xFFFFFFF8u, 0x10, false}}, 1, 20, 552, nullptr},
        {"device ranges that overlap", {{0, 2, 1, 5, false}, {2, 2, 5, 5, false}}, 2, 20, 552, nullptr},
        {"image ranges with a gap", {{0, 2, 1, 5, false}, {4, 2, 6, 5, false}}, 2, 20, 552, nullptr},
        {"data end at the device end", {{0, 1023, 0, 1023, false}}, 1, 20, 32, "assert failed: endPart<m_dev_blocks"},
        {"image shorter than the table", kExample, 2, 50, 552, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeUbiImage(c.imageBlocks, c.entries, c.count);
        Host().SetImage(m_image);
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        Build(kId);
        auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        if (c.message) {
            EXPECT_EQ(e.message, c.message);
        }
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 0));
        DestroyScheme();
    }
}

TEST_F(HumaxUbi, EmptyBlocksPastTheImageLimitAreRefused) {
    geometry.imgBlocks = 50;
    MakeUbiImage(kExampleBlocks, kExample);
    Host().SetImage(m_image);
    Build(kId);
    auto e = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "assert failed: dwEnd < m_img_blocks");
}

// A socket with more bad blocks in a partition's range than its reserve is
// failed; its map never reaches past the range into the next partition.
TEST_F(HumaxUbi, ShortRangeFailsTheSocketAndStaysInside) {
    MakeUbiImage(kExampleBlocks, kExample);
    Start();
    std::vector<u32> bad;
    for (u32 b = 1; b <= 11; ++b) bad.push_back(b);
    ASSERT_FALSE(PowerUp({{}, {}, bad}));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x04);
    EXPECT_EQ(Host().SocketFailReports()[0].detail, 1u);
    EXPECT_NE(EventLogJoined().find("Not enough blocks in partition 0 on SKT 2 \n"), std::string::npos);
    EXPECT_EQ(Translate(9)[2], 20u);
    EXPECT_EQ(Translate(10)[2], kNone);
    EXPECT_EQ(Translate(41)[2], kNone);
    EXPECT_EQ(Translate(11)[2], 21u);
}

TEST_F(HumaxUbi, TableEndsAtItsFirstEmptyEntry) {
    MakeUbiImage(20, {{0, 2, 1, 4, false}, {2, 0, 5, 4, false}, {2, 3, 9, 4, false}}, 3);
    BBMgr_HUMAXUBI* ubi = Start();
    EXPECT_EQ(ubi->m_num_partitions, 1u);
    EXPECT_EQ(ubi->m_tot_img_blks, 3u);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(Translate(2)[0], 2u);
    EXPECT_EQ(Translate(3)[0], kNone);
}

TEST_F(HumaxUbi, SecondInitializeKeepsTheHeaderPages) {
    MakeUbiImage(kExampleBlocks, kExample);
    EraseBlocks(41, 50);
    Start();
    ASSERT_FALSE(PowerUp({}));
    const Bytes before = HeaderPageOf(41);
    PageAt(1, 0)[24] = 0x99;
    Host().SetImage(m_image);
    Scheme()->Initialize();
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(HeaderPageOf(41), before);
}

TEST_F(HumaxUbi, NullAllocationIsTheSchemesError) {
    MakeUbiImage(kExampleBlocks, kExample);
    Host().SetImage(m_image);
    Build(kId);
    Host().SetMemAllocFailAt(1);
    auto e = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.file, "..\\BBMgr_HUMAX_UBI");
}

}  // namespace
