// The table-page variants of the boot ROM family: AtmelECC (201),
// InternalECC (230), InternalECC V2 (233), BCH ECC (248) and Boot Rom (225):
// their check bytes and spare layouts against the worked examples and the
// codes' own published vectors, and Boot Rom's movable reserved area.
#include <gtest/gtest.h>

#include "BBMgr_Monahans_AtmelECC.h"
#include "ByteOrder.h"
#include "ECC_Monahans_6BYTE.h"
#include "MonahansFixture.h"
#include "Monahans_BCH.h"
#include "SourceLines.h"

namespace {

using montest::Bytes;
using montest::Slice;

constexpr u32 kAtmel = 201, kBootRom = 225, kInternal = 230, kInternalV2 = 233, kBch = 248;

class MonahansVariants : public montest::MonahansFixture {
protected:
    void Start(u32 id, u32 reserved = 16) {
        Set(id == kBootRom ? "RBA area: Number of blocks" : "MON: Number of Reserved blocks", reserved);
        BuildInitialized(id);
    }
    // Pages of 2048 + 64 bytes in words of `width` bits.
    void Width(u8 width) {
        geometry.dataWidth = width;
        geometry.mainWords = 2048 * 8 / width;
        geometry.spareWords = 64 * 8 / width;
    }
    void SixteenBit() { Width(16); }
    // Replacement of the j-th listed bad block of socket 0, as the table page shows it.
    u16 TableReplacement(u32 j) { return ByteOrder::GetLe16(TablePage(0).data() + 6 + 4 * j); }
};

TEST_F(MonahansVariants, AtmelPieceCodeVectors) {
    struct Case {
        const char* what;
        u32 byte;
        u8 value;
        Bytes ecc;
    } cases[] = {
        {"zeros", 0, 0x00, Bytes(6, 0xFF)},
        {"bit 0 of byte 0", 0, 0x01, {0xAA, 0xA9, 0xAB, 0xFF, 0xFF, 0xFF}},
        {"bit 7 of byte 511", 511, 0x80, {0xFF, 0xFF, 0xFF, 0x55, 0x56, 0x57}},
    };
    for (const Case& c : cases) {
        Bytes piece(512, 0);
        piece[c.byte] = c.value;
        const Bytes before = piece;
        Bytes ecc(8, 0xA5);
        BBMgr_Monahans_AtmelECC::ECC_Monahans_2_3BByte(piece.data(), ecc.data());
        EXPECT_EQ(Slice(ecc, 0, 6), c.ecc) << c.what;
        EXPECT_EQ(Slice(ecc, 6, 2), Bytes(2, 0xA5)) << c.what;
        EXPECT_EQ(piece, before) << c.what;
    }
    Bytes ones(512, 0xFF), ecc(6);
    BBMgr_Monahans_AtmelECC::ECC_Monahans_2_3BByte(ones.data(), ecc.data());
    EXPECT_EQ(ecc, Bytes(6, 0xFF));
}

TEST_F(MonahansVariants, AtmelCodesInSpare40AndTheSwapSetting) {
    struct Case {
        bool sixteenBit;
        int swapSetting;  // -1 absent
        bool pairExchanged;
    } cases[] = {{false, -1, false}, {true, -1, true}, {true, 0, true}, {true, 1, false}};
    for (const Case& c : cases) {
        geometry = bbmtest::Geometry();
        if (c.sixteenBit) SixteenBit();
        Host().RemoveSetting("ECC Byte Swap Enable");
        if (c.swapSetting >= 0) Set("ECC Byte Swap Enable", u32(c.swapSetting));
        Set("Spare area", 1);
        Start(kAtmel);
        ASSERT_FALSE(PowerUp({{100}}));
        const Bytes page = TablePage(0);
        EXPECT_EQ(Slice(page, 2048, 40), Slice(ImageTablePage(), 2048, 40));
        for (u32 k = 0; k < 4; ++k) {
            u8 e[6];
            BBMgr_Monahans_AtmelECC::ECC_Monahans_2_3BByte(page.data() + 512 * k, e);
            const Bytes want = c.pairExchanged ? Bytes{e[1], e[0], e[3], e[2], e[5], e[4]} : Bytes(e, e + 6);
            EXPECT_EQ(Slice(page, 2048 + 40 + 6 * k, 6), want) << c.sixteenBit << c.swapSetting << " piece " << k;
        }
    }
}

TEST_F(MonahansVariants, InternalEccLeavesTheOnChipCodeBytesErased) {
    for (u32 spareArea : {0u, 1u}) {
        Set("Spare area", spareArea);
        Start(kInternal);
        ASSERT_FALSE(PowerUp({}));
        const Bytes spare = Spare(TablePage(0)), image = Spare(ImageTablePage());
        for (u32 i = 0; i < 64; ++i) {
            const bool erased = spareArea && (i % 16) >= 8;
            EXPECT_EQ(spare[i], erased ? 0xFF : image[i]) << spareArea << " spare " << i;
        }
        EXPECT_EQ(Scheme()->QueryExpOnChipECCState(0), 15);
        EXPECT_EQ(Scheme()->QueryExpOnChipECCState(1000), 15);
    }
}

TEST_F(MonahansVariants, InternalEccV2BlockCount) {
    struct Case {
        const char* what;
        s64 count;  // -1: absent
        int firstWithOnChipEcc;
        bool sixByteCode;
    } cases[] = {
        {"absent", -1, 1, true},
        {"zero", 0, 0, false},
        {"five", 5, 5, true},
        {"bit 31 set", 0x80000000LL, 0, false},
    };
    for (const Case& c : cases) {
        Host().RemoveSetting("OMAP ECC Block Cnt");
        if (c.count >= 0) Set("OMAP ECC Block Cnt", u32(c.count));
        Set("Spare area", 1);
        Start(kInternalV2);
        ASSERT_FALSE(PowerUp({}));
        if (c.firstWithOnChipEcc > 0) {
            EXPECT_EQ(Scheme()->QueryExpOnChipECCState(c.firstWithOnChipEcc - 1), 0) << c.what;
        }
        EXPECT_EQ(Scheme()->QueryExpOnChipECCState(c.firstWithOnChipEcc), 15) << c.what;
        const Bytes page = TablePage(0), image = Spare(ImageTablePage());
        if (c.sixByteCode) {
            u8 e[6];
            ECC_Monahans_6BYTE(page.data() + 1536, e, 1);
            EXPECT_EQ(Slice(page, 2048 + 58, 6), Bytes(e, e + 6)) << c.what;
            EXPECT_EQ(Slice(page, 2048 + 8, 8), Slice(image, 8, 8)) << c.what;
        } else {
            EXPECT_EQ(Slice(page, 2048 + 56, 8), Bytes(8, 0xFF)) << c.what;
            EXPECT_EQ(Slice(page, 2048 + 48, 8), Slice(image, 48, 8)) << c.what;
        }
    }
}

TEST_F(MonahansVariants, BchCodeReversedInSpare32To61) {
    Set("Spare area", 1);
    Start(kBch);
    ASSERT_FALSE(PowerUp({{100}}));
    Bytes page = TablePage(0);
    u8 ecc[30];
    CalBootRomEcc(page.data(), ecc);
    for (u32 k = 0; k < 30; ++k) EXPECT_EQ(page[2048 + 32 + k], ecc[29 - k]) << k;
    const Bytes image = Spare(ImageTablePage());
    EXPECT_EQ(Slice(page, 2048, 32), Slice(image, 0, 32));
    EXPECT_EQ(Slice(page, 2048 + 62, 2), Slice(image, 62, 2));
}

TEST_F(MonahansVariants, BchCodeOnSixteenBitDevicesIsPairExchanged) {
    SixteenBit();
    Set("Spare area", 1);
    Start(kBch);
    ASSERT_FALSE(PowerUp({{100}}));
    const Bytes page = TablePage(0);
    Bytes swapped(2080);
    for (u32 i = 0; i < 2080; ++i) swapped[i] = page[i ^ 1];
    u8 ecc[30];
    CalBootRomEcc(swapped.data(), ecc);
    EXPECT_EQ(Slice(page, 2048 + 32, 2), (Bytes{ecc[28], ecc[29]}));
    EXPECT_EQ(Slice(page, 2048 + 60, 2), (Bytes{ecc[0], ecc[1]}));
}

TEST_F(MonahansVariants, BchCodeNeeds2048BytePages) {
    geometry.mainWords = 4096;
    geometry.pagesPerBlock = 64;
    Set("MON: Number of Reserved blocks", 20);
    for (u32 id : {kBch, kBootRom}) {
        Set("RBA area: Number of blocks", 20);
        Build(id);
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 552u) << id;
    }
}

TEST_F(MonahansVariants, BootRomDownwardByDefault) {
    Start(kBootRom, 20);
    ASSERT_FALSE(PowerUp({{100, 1023}}));
    EXPECT_EQ(Translate(100)[0], 1022u);
    EXPECT_EQ(TableReplacement(0), 1022u);
    EXPECT_EQ(TableReplacement(1), 0xFFFFu);
    // Always coded, "Spare area" or not.
    const Bytes page = TablePage(0);
    u8 ecc[30];
    CalBootRomEcc(page.data(), ecc);
    EXPECT_EQ(page[2048 + 32], ecc[29]);
    EXPECT_EQ(page[2048 + 61], ecc[0]);
}

TEST_F(MonahansVariants, BootRomUpwardFromTheAreaStart) {
    geometry.imgBlocks = 500;  // the image stays below the area
    for (u32 direction : {0u, 2u}) {
        Set("Reserved block direction", direction);
        Set("RBA area: Start block", 500);
        Start(kBootRom, 20);
        ASSERT_FALSE(PowerUp({{100, 200, 505}}));
        EXPECT_EQ(Translate(100)[0], 500u) << direction;
        EXPECT_EQ(Translate(200)[0], 501u) << direction;
        EXPECT_EQ(TableReplacement(1), 501u) << direction;
        EXPECT_EQ(TableReplacement(2), 0xFFFFu) << direction;
    }
}

// Upward from block 1010 the count runs off the device end after 14
// blocks; from block 500 it meets the image. Only the sockets whose
// written bad blocks need such a replacement fail.
TEST_F(MonahansVariants, BootRomUpwardAreasFailOnlyTheSocketsTheyCannotServe) {
    std::vector<u32> fourteen, fifteen;
    for (u32 b = 100; b < 114; ++b) fourteen.push_back(b);
    fifteen = fourteen;
    fifteen.push_back(114);
    Set("Reserved block direction", 0);
    Set("RBA area: Start block", 1010);
    Start(kBootRom, 20);
    ASSERT_FALSE(PowerUp({fourteen, fifteen}));
    EXPECT_EQ(Translate(113)[0], 1023u);
    auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x2);
    EXPECT_EQ(EventLogLines("Bad block 114 on DUT3 has no replacement on the device"), 1);
    EXPECT_EQ(Translate(114)[1], 114u);

    Set("RBA area: Start block", 500);
    Start(kBootRom, 20);
    ASSERT_FALSE(PowerUp({{}, {}, {100}, {1010}}));
    fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x4);
    EXPECT_EQ(EventLogLines("Bad block 100 on DUT2 needs block 500 as its replacement, "
                            "which the image also programs"),
              1);
}

// A word size other than one or two bytes has no table form: the Monahans
// scheme leaves the table region erased, Boot Rom stops with its own error.
TEST_F(MonahansVariants, TableWordSizeOtherThanOneOrTwoBytes) {
    Width(32);
    Start(108);
    ASSERT_FALSE(PowerUp({{100}}));
    EXPECT_EQ(Slice(TablePage(0), 0, 68), Bytes(68, 0xFF));
    EXPECT_TRUE(TraceHas("Not Supportted A\n"));
    Start(kBootRom);
    const auto e = Raised([&] { PowerUp({{100}}); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Not Supportted A\n");
    EXPECT_EQ(e.file, "..\\BBMgr_BootRom");
}

TEST_F(MonahansVariants, BootRomRefusedLayouts) {
    struct Case {
        const char* what;
        u32 reserved, start, direction;
        const char* message;
    } cases[] = {
        {"table too big", 511, 0xFFFFFFFF, 1, "No Enough space for the BB table\n"},
        {"over the device", 1025, 0xFFFFFFFF, 1, "the value of 'RBA area: Number of blocks' is over range!"},
    };
    for (const Case& c : cases) {
        Host().RemoveSetting("RBA area: Start block");
        if (c.start != 0xFFFFFFFF) Set("RBA area: Start block", c.start);
        Set("Reserved block direction", c.direction);
        Set("RBA area: Number of blocks", c.reserved);
        Build(kBootRom);
        const u32 flagsBefore = Host().SetBlockFlagCount();
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 553u) << c.what;
        EXPECT_EQ(e.message, c.message) << c.what;
        EXPECT_EQ(e.file, "..\\BBMgr_BootRom") << c.what;
        EXPECT_EQ(Host().SetBlockFlagCount(), flagsBefore) << c.what;
    }
    Host().RemoveSetting("RBA area: Number of blocks");
    Build(kBootRom);
    EXPECT_EQ(Raised([&] { Scheme()->Initialize(); }).message, "Missed Special Feature 'RBA area: Number of blocks'");
}

// Each scheme's errors name its own file and a line of that file that
// raises them or hands its place on, also those of the shared table code.
TEST_F(MonahansVariants, ErrorsNameALineOfTheSchemesOwnFile) {
    const struct Case {
        u32 id;
        const char* file;
    } cases[] = {{108, "BBMgr_Monahans"},          {kAtmel, "BBMgr_Monahans_AtmelECC"},
                 {kBootRom, "BBMgr_BootRom"},      {kInternal, "BBMgr_Monahans_InternalECC"},
                 {kInternalV2, "BBMgr_Monahans_InternalECC_V2"}, {kBch, "BBMgr_Monahans_with_BCH_ECC"}};
    for (const Case& c : cases) {
        const std::string source = std::string("bbm/controller/") + c.file + ".cpp";
        SCOPED_TRACE(source);
        auto expectOwnPlace = [&](const sim::HostException& e, u32 code) {
            EXPECT_EQ(e.code, code);
            EXPECT_EQ(e.file, std::string("..\\") + c.file);
            const std::string line = platform_test::LineText(source, int(e.line));
            const bool raisesHere = line.find("BB_HERE") != std::string::npos ||
                                    line.find("ErrorRaise(") != std::string::npos ||
                                    line.find("BB_MONAHANS_RANGE_CHECKS(") != std::string::npos;
            EXPECT_TRUE(raisesHere) << "line " << e.line << ": \"" << line << "\"";
        };
        Host().RemoveSetting("MON: Number of Reserved blocks");
        Host().RemoveSetting("RBA area: Number of blocks");
        Build(c.id);
        expectOwnPlace(Raised([&] { Scheme()->Initialize(); }), 553);
        Start(c.id);
        ASSERT_FALSE(PowerUp({}));
        expectOwnPlace(Raised([&] { Pages(Scheme()->NumBlocksProgGet(), 0); }), 40);
        expectOwnPlace(Raised([&] { Translate(geometry.devBlocks); }), 40);
    }
}

}  // namespace
