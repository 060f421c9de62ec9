// Scheme 267: the per-socket partition header on page 0 of image block 0,
// its spare area and parity, the deselected gaps, and the refusal of
// partition settings the header or the gaps cannot use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BBMgr_Skip_Avaya.h"
#include "BchCodes.h"
#include "BchEncoder.h"
#include "ByteOrder.h"
#include "SchemeFixture.h"
#include "SocketPages.h"

namespace {

using bbmtest::Partition;
typedef std::vector<u8> Bytes;

constexpr u32 kBlockBytes = 64 * 2048;  // 0x20000

class SkipAvaya : public bbmtest::SchemeFixture {
protected:
    // Nine contiguous partitions of ten blocks from block 0, five in use each.
    void NinePartitions(u32 first = 0) {
        std::vector<Partition> rows;
        for (u32 j = 0; j < 9; ++j) rows.push_back({first + 10 * j, first + 10 * j + 9, 5});
        SetPartitions(rows);
    }
    BBMgr_Skip_Avaya* Avaya() { return static_cast<BBMgr_Skip_Avaya*>(Scheme()); }
    // The header page each socket gets.
    std::vector<Bytes> HeaderPages() {
        auto window = ImageWindow(0, 1);
        return skiptest::SocketPages(Scheme(), 0, 0, window->info, PageBytes());
    }
    struct Entry {
        u32 start, size, span;
    };
    static Entry EntryOf(const Bytes& page, u32 j) {
        const u8* at = page.data() + 8 + 28 * j;
        return {ByteOrder::GetLe32(at), ByteOrder::GetLe32(at + 4), ByteOrder::GetLe32(at + 8)};
    }
};

TEST_F(SkipAvaya, ContiguousPartitionsWithoutBadBlocks) {
    NinePartitions();
    BuildInitialized(267);
    ASSERT_FALSE(PowerUp({}));
    const Bytes page = HeaderPages()[0];
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 8), (Bytes{0xAD, 0xF1, 0x05, 0xB0, 9, 0, 0, 0}));
    const char* names[] = {"boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "AvayaFS"};
    for (u32 j = 0; j < 9; ++j) {
        const Entry e = EntryOf(page, j);
        EXPECT_EQ(e.start, 10 * j * kBlockBytes) << j;
        EXPECT_EQ(e.span, 10 * kBlockBytes) << j;
        EXPECT_EQ(e.size, 5 * kBlockBytes) << j;
        const std::string name(reinterpret_cast<const char*>(page.data() + 20 + 28 * j), 16);
        EXPECT_EQ(name, std::string(names[j]) + std::string(16 - std::strlen(names[j]), '\0')) << j;
    }
    EXPECT_EQ(Bytes(page.begin() + 260, page.begin() + 428), Bytes(168, 0));
    EXPECT_EQ(Bytes(page.begin() + 428, page.begin() + 2048), Bytes(1620, 0xFF));
    // The gaps after each used length are deselected.
    std::vector<u32> off = Host().BlocksFlagOff(1, 1024);
    EXPECT_EQ(std::count(off.begin(), off.end(), 5u) + std::count(off.begin(), off.end(), 9u), 2);
    EXPECT_EQ(std::count(off.begin(), off.end(), 4u), 0);
    EXPECT_EQ(std::count(off.begin(), off.end(), 1023u), 1);
}

TEST_F(SkipAvaya, HeaderPageSpareAreaAndParity) {
    NinePartitions();
    BuildInitialized(267);
    ASSERT_FALSE(PowerUp({}));
    for (const Bytes& page : HeaderPages()) {
        const u8* spare = page.data() + 2048;
        EXPECT_EQ(spare[0], 0xFF);
        EXPECT_EQ(spare[1], 0x85);
        EXPECT_EQ(spare[2], 0x19);
        for (u32 q = 0; q < 4; ++q) {
            u8 parity[13];
            BchEncoder::Encode(kBchGf13T8, page.data() + 512 * q, 512, parity);
            EXPECT_EQ(Bytes(spare + 16 * q + 3, spare + 16 * q + 16), Bytes(parity, parity + 13)) << q;
            if (q) {
                EXPECT_EQ(Bytes(spare + 16 * q, spare + 16 * q + 3), Bytes(3, 0xFF)) << q;
            }
        }
    }
}

TEST_F(SkipAvaya, ABadBlockMovesOnlyThatSocketsLaterPartitions) {
    NinePartitions();
    BuildInitialized(267);
    ASSERT_FALSE(PowerUp({{}, {12}}));
    const std::vector<Bytes> pages = HeaderPages();
    for (u32 j = 0; j < 9; ++j) {
        EXPECT_EQ(EntryOf(pages[0], j).start, 10 * j * kBlockBytes) << j;
        EXPECT_EQ(EntryOf(pages[2], j).span, 10 * kBlockBytes) << j;
        EXPECT_EQ(EntryOf(pages[1], j).start, (10 * j + (j >= 2 ? 1 : 0)) * kBlockBytes) << j;
        EXPECT_EQ(EntryOf(pages[1], j).span, (j == 1 ? 11 : 10) * kBlockBytes) << j;
    }
}

TEST_F(SkipAvaya, PartitionsFromBlockFourKeepBlockZeroSelected) {
    NinePartitions(4);
    BuildInitialized(267);
    const std::vector<u32> off = Host().BlocksFlagOff(1, 1024);
    EXPECT_EQ(std::vector<u32>(off.begin(), off.begin() + 3), (std::vector<u32>{1, 2, 3}));
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(EntryOf(HeaderPages()[0], 0).start, 4 * kBlockBytes);
}

TEST_F(SkipAvaya, OtherPagesAreTheImagesShared) {
    NinePartitions();
    BuildInitialized(267);
    ASSERT_FALSE(PowerUp({}));
    auto window = ImageWindow(0, 2);
    for (auto bp : {std::make_pair(0u, 1u), std::make_pair(1u, 0u)})
        skiptest::ExpectSharedImagePage(Scheme(), bp.first, bp.second, window->info, PagePattern(bp.first, bp.second));
}

TEST_F(SkipAvaya, NotContiguousPostsBothLines) {
    std::vector<Partition> rows;
    for (u32 j = 0; j < 9; ++j) rows.push_back({10 * j + (j == 3 ? 1 : 0), 10 * j + 9, 5});
    SetPartitions(rows);
    sim::HostException e = Raised([&] { BuildInitialized(267); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_FALSE(e.hasMessage);
    const auto& log = Host().EventLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "BBMgr_Skip_Avaya::Initialize===> Partition table check failed!");
    EXPECT_EQ(log.back(), "Partition 3 start 31 not contiguous with Parition 2 end 29\n");
}

// An absent end reads as all ones: its translation would wrap into a wrong
// header on a socket with bad blocks. Refused before any block flag moves.
TEST_F(SkipAvaya, HeaderValuesThatCannotBeTranslatedAreRefusedFirst) {
    struct Case {
        const char* name;
        u32 row, start, end;
    } cases[] = {
        {"absent end of partition 3", 2, 20, 0xFFFFFFFF},
        {"end of partition 9 past the device", 8, 80, 1024},
        {"absent start of partition 1", 0, 0xFFFFFFFF, 9},
    };
    for (const auto& c : cases) {
        std::vector<Partition> rows;
        for (u32 j = 0; j < 9; ++j) rows.push_back({10 * j, 10 * j + 9, 5});
        rows[c.row] = {c.start, c.end, 5};
        SetPartitions(rows);
        const u32 flagsBefore = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { BuildInitialized(267); });
        EXPECT_EQ(e.code, 40u) << c.name;
        EXPECT_EQ(e.file, "..\\BBMgr_Skip_Avaya") << c.name;
        EXPECT_EQ(Host().SetBlockFlagCount(), flagsBefore) << c.name;
    }
}

TEST_F(SkipAvaya, AUsedLengthPastTheNextStartIsRefused) {
    std::vector<Partition> rows;
    for (u32 j = 0; j < 9; ++j) rows.push_back({10 * j, 10 * j + 9, 5});
    rows[1].length = 11;  // blocks 10-20, into partition 3
    SetPartitions(rows);
    sim::HostException e = Raised([&] { BuildInitialized(267); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Partition 2 length runs past the start of the next partition");
    EXPECT_EQ(Host().SetBlockFlagCount(), 0u);
}

TEST(SkipAvayaBch, FixedCodewordForms) {
    Bytes data(512, 0);
    data[511] = 0x01;
    Bytes ecc(20, 0xEE);
    ASSERT_EQ(BBMgr_Skip_Avaya::bch_ecc(data.data(), 512, ecc.data(), 13, 8), 0);
    EXPECT_EQ(Bytes(ecc.begin(), ecc.begin() + 13), (Bytes{0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41,
                                                          0xC5, 0xC4, 0xFB, 0x23}));
    EXPECT_EQ(ecc[13], 0xEE);
    std::mt19937 random(2);
    for (auto& b : data) b = u8(random());
    for (auto te : {std::make_pair(4, 7), std::make_pair(12, 20)}) {
        ecc.assign(20, 0xEE);
        ASSERT_EQ(BBMgr_Skip_Avaya::bch_ecc(data.data(), 512, ecc.data(), te.second, te.first), 0);
        EXPECT_EQ(ecc[0] >> 4, 0) << te.first;
        // The field is the codeword's tail: message, 4 zero bits, remainder.
        BchEncoder check(te.first == 4 ? BchEncoder(kBchGf13T4) : BchEncoder(kBchGf13T12));
        check.Feed(data.data(), 512);
        check.FeedZeroBits(4);
        Bytes plain(te.second);
        check.Finish(plain.data(), BchEncoder::Packing{true, true, 4, false});
        EXPECT_EQ(Bytes(ecc.begin(), ecc.begin() + te.second), plain) << te.first;
    }
    for (auto bad : {std::make_pair(511, 13), std::make_pair(513, 13), std::make_pair(512, 12)}) {
        ecc.assign(20, 0xEE);
        EXPECT_EQ(BBMgr_Skip_Avaya::bch_ecc(data.data(), bad.first, ecc.data(), bad.second, 8), -1);
        EXPECT_EQ(ecc, Bytes(20, 0xEE));
    }
}

}  // namespace
