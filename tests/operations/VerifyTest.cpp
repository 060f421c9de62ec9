// Verify within the bit-error limits, on shared and per-socket pages.
#include "EngineFixture.h"

namespace operationstest {
namespace {

using AT = AlgorithmTypes;
constexpr u32 kNoBudgetUsed = 0xFFFFFFFFu;

class VerifyTest : public EngineFixture {
protected:
    // Programs image blocks [0, blocks) under `scheme`, with the page limit
    // `errorBits` (absent when negative).
    void Programmed(u32 scheme, u32 blocks, int errorBits) {
        if (errorBits >= 0) Host().SetSetting("Error bits allowed in one page", u32(errorBits));
        Start(scheme);
        MakeImage(blocks);
        SelectOnly(1, 0, blocks);
        PowerUp();
        ASSERT_EQ(Program(0, blocks), OP_PASS);
        TakeReports();
    }
};

// Flips within the page limit pass silently; a socket over it fails alone,
// with its count and the byte where it passed the limit. Sockets that pass
// are not charged anything.
TEST_F(VerifyTest, SharedPageBitFlipsWithinAndBeyondTheLimit) {
    Programmed(kSkip, 2, 2);
    Device(3).AddReadFlip(1, 4, 100, 0x01);  // 1 bit: within
    Device(0).AddReadFlip(1, 4, 50, 0x03);   // 2 bits: within
    Device(1).AddReadFlip(1, 4, 200, 0x07);  // 3 bits: beyond
    EXPECT_EQ(Verify(0, 2), OP_PASS);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].op, AT::VERIFY);
    EXPECT_EQ(reports[0].mask, 0x02);
    EXPECT_EQ(reports[0].address, 1u << 12 | 4);
    EXPECT_EQ(reports[0].detail, 0xFFu) << "compare data read back: the page's last (spare) byte";
    EXPECT_TRUE(EventLogHas("Verify blk 1 page 4 - fail Skt3 (3 bit-errors)"));
    EXPECT_TRUE(EventLogHas("Dut#1 found ErrorBits#3 till byte#200 (in one page), block=#1, page=#4"));
    EXPECT_EQ(EventLogCount("- fail Skt"), 1);
    EXPECT_EQ(Engine().m_BlockErrBitsLeft[0], kNoBudgetUsed);
    EXPECT_EQ(Engine().m_BlockErrBitsLeft[3], kNoBudgetUsed);
    EXPECT_EQ(Engine().m_BlockErrBitsLeft[1], kNoBudgetUsed - 3);
}

struct LimitCase {
    const char* what;
    int setting;     // < 0: absent
    int schemeLimit; // ErrorBitsAllowedPerSector
    u8 flippedBits;  // on socket 2, one byte
    bool fails;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.what; }

class VerifyLimitTest : public VerifyTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(VerifyLimitTest, PageLimitIsTheSmallerOfSettingAndScheme) {
    const LimitCase& c = GetParam();
    Steer().errorBitsPerSector = c.schemeLimit;
    Programmed(SteeredScheme::kSteeredId, 1, c.setting);
    Device(2).AddReadFlip(0, 9, 7, c.flippedBits);
    EXPECT_EQ(Verify(0, 1), OP_PASS);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), c.fails ? 1u : 0u);
    if (c.fails) {
        EXPECT_EQ(reports[0].mask, 0x04);
        EXPECT_EQ(reports[0].address, 0u << 12 | 9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyLimitTest,
    ::testing::Values(LimitCase{"NoSettingNoSchemeLimitIsExact", -1, -1, 0x01, true},
                      LimitCase{"SettingZeroIsExact", 0, -1, 0x01, true},
                      LimitCase{"SettingThreeAllowsThree", 3, -1, 0x07, false},
                      LimitCase{"SchemeOneLowersSettingThree", 3, 1, 0x03, true},
                      LimitCase{"SchemeFiveDoesNotRaiseSettingOne", 1, 5, 0x03, true}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.what); });

// Per-socket pages are compared word by word; the report names the word.
// A socket's bit errors are charged to its block budget once: errors judged
// at an earlier word of the page are not charged (or reported) again.
TEST_F(VerifyTest, PerSocketPageChargesEachBitErrorOnce) {
    Steer().perSocket = true;
    Programmed(SteeredScheme::kSteeredId, 1, 2);
    Device(0).AddReadFlip(0, 3, 10, 0x03);  // 2 bits: within
    Device(0).AddReadFlip(0, 3, 20, 0x01);  // running 3: beyond
    Device(2).AddReadFlip(0, 3, 30, 0x01);  // later miscompare of another socket
    Device(2).AddReadFlip(0, 3, 40, 0x01);
    EXPECT_EQ(Verify(0, 1), OP_PASS);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].op, AT::VERIFY);
    EXPECT_EQ(reports[0].mask, 0x01);
    EXPECT_EQ(reports[0].address, (0u << 12 | 3) + 20);
    EXPECT_EQ(reports[0].detail, 0u);
    EXPECT_TRUE(EventLogHas("Dut#0 found ErrorBits#3 till byte#20 (in one page), block=#0, page =#3"));
    EXPECT_EQ(EventLogCount("Verify blk 0 page 3 - fail Skt4 (3 bit-errors)"), 1);
    EXPECT_EQ(Engine().m_BlockErrBitsLeft[0], kNoBudgetUsed - 3);
    EXPECT_EQ(Engine().m_BlockErrBitsLeft[2], kNoBudgetUsed - 2);
    EXPECT_EQ(Engine().m_BlockErrBitsLeft[1], kNoBudgetUsed);
}

TEST_F(VerifyTest, ExactPerSocketCompareFailsAtTheFirstDifferingWord) {
    Steer().perSocket = true;
    Programmed(SteeredScheme::kSteeredId, 1, -1);
    Device(3).AddReadFlip(0, 63, 2100, 0x80);
    Device(3).AddReadFlip(0, 63, 2105, 0x80);
    EXPECT_EQ(Verify(0, 1), OP_PASS);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x08);
    EXPECT_EQ(reports[0].address, (0u << 12 | 63) + 2100);
}

TEST_F(VerifyTest, WindowBeyondTheSchemesBlocksVerifiesNothing) {
    Programmed(kSkip, 1, -1);
    Device(0).AddReadFlip(0, 0, 0, 0xFF);
    // Skip covers 1024 - 20 blocks.
    std::unique_ptr<Window> w = ImageWindow(0, 1);
    w->info.first_blk = 1004;
    EXPECT_EQ(Engine().Verify(w->info), OP_PASS);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(VerifyTest, TooManyFlipsOnEverySocketEndsWithVerifyFail) {
    Programmed(kSkip, 2, -1);
    for (int s = 0; s < MAX_SOCKETS; ++s) Device(s).AddReadFlip(0, 5, 1, 0x10);
    EXPECT_EQ(Verify(0, 2), OP_VERIFY_FAIL);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x0F);
    EXPECT_EQ(reports[0].address, 0u << 12 | 5);
}

// With the device's on-chip ECC in use the spare area is not compared.
TEST_F(VerifyTest, OnChipEccLeavesTheSpareAreaOut) {
    Host().SetSetting("Hardware ECC", 1);
    Programmed(kSkip, 1, -1);
    Device(0).AddReadFlip(0, 1, 2100, 0x01);
    Device(1).AddReadFlip(0, 1, 2047, 0x01);
    EXPECT_EQ(Verify(0, 1), OP_PASS);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x02);
}

TEST_F(VerifyTest, BlockBudgetFromTheSchemeIsRefusedOnTheStandardPath) {
    Steer().errorBitsPerBlock = 8;
    Programmed(SteeredScheme::kSteeredId, 1, -1);
    sim::HostException e = Raised([&] { Verify(0, 1); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "TotallyErrorBitsAllowedInBlock not supported on QXI");
}

}  // namespace
}  // namespace operationstest
