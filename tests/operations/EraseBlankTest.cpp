// Erase of the whole device or through the scheme, and the blank check.
#include <cstring>

#include "EngineFixture.h"

namespace operationstest {
namespace {

using AT = AlgorithmTypes;

class EraseBlankTest : public EngineFixture {
public:
    // Fills a page with a pattern on one socket (as if programmed earlier).
    void Written(int socket, u32 block, u32 page) {
        std::vector<u8> bytes(kPageBytes, 0x5A);
        bytes[kMainBytes] = 0xFF;  // clean mark
        Device(socket).PageLoad(block * kPages + page, bytes.data());
    }
    bool Erased(int socket, u32 block, u32 page = 0) { return Device(socket).PageErased(block * kPages + page); }
};

TEST_F(EraseBlankTest, EraseFailureFailsOnlyThatSocket) {
    for (int s = 0; s < MAX_SOCKETS; ++s) Written(s, 4, 7);
    Device(3).FailEraseOn(4);
    Start(kNone);
    SelectOnly(0, 4, 2);
    PowerUp();
    EXPECT_EQ(Engine().Erase(), OP_PASS);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].op, AT::ERASE);
    EXPECT_EQ(reports[0].mask, 0x08);
    EXPECT_EQ(reports[0].address, 4u << 12);
    EXPECT_EQ(reports[0].detail, 0xC0u);
    for (int s = 0; s < 3; ++s) EXPECT_TRUE(Erased(s, 4, 7)) << s;
    EXPECT_FALSE(Erased(3, 4, 7));
}

TEST_F(EraseBlankTest, EraseFailureOnEverySocketEndsWithEraseFail) {
    for (int s = 0; s < MAX_SOCKETS; ++s) Device(s).FailEraseOn(5);
    Start(kNone);
    SelectOnly(0, 5, 1);
    PowerUp();
    EXPECT_EQ(Engine().Erase(), OP_ERASE_FAIL);
    ASSERT_EQ(TakeReports().size(), 1u);
}

// Blocks the image may use follow the host's erase selection; the blocks
// past the scheme's program count are erased whatever it says. A bad block
// is spared on its own socket only.
TEST_F(EraseBlankTest, FullDeviceEraseFollowsSelectionAndSparesBadBlocks) {
    Device(1).MarkFactoryBad(6);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        Written(s, 6, 3);
        Written(s, 10, 0);
        Written(s, 1010, 0);
    }
    Start(kSkip);
    SelectOnly(0, 6, 1);
    PowerUp();
    Host().ClearHardwareCalls();
    EXPECT_EQ(Engine().Erase(), OP_PASS);
    EXPECT_TRUE(TakeReports().empty());
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        EXPECT_FALSE(Erased(s, 10)) << "not selected";
        EXPECT_TRUE(Erased(s, 1010)) << "past the scheme's blocks";
        EXPECT_EQ(Erased(s, 6, 3), s != 1) << s;
    }
    EXPECT_EQ(DevicePage(1, 6, 0)[kMainBytes], 0x00) << "the mark stays";
    // Socket index 1 is host socket 3: out for block 6, back afterwards.
    const auto& calls = Host().SocketStateCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(4, 3));
    EXPECT_EQ(calls[1], std::make_pair(1, 3));
}

TEST_F(EraseBlankTest, NoneSchemeErasesBadBlocksToo) {
    Device(1).MarkFactoryBad(6);
    Written(1, 6, 3);
    Start(kNone);
    SelectOnly(0, 6, 1);
    PowerUp();
    EXPECT_EQ(Engine().Erase(), OP_PASS);
    EXPECT_TRUE(Erased(1, 6, 3));
    EXPECT_TRUE(Erased(1, 6, 0)) << "the model clears the mark of an erased bad block";
}

// Through the scheme's translation: logical blocks go to each socket's own
// device block; nothing past the scheme's blocks is erased.
TEST_F(EraseBlankTest, EraseThroughTheSchemeErasesTranslatedBlocks) {
    Steer().bbmStyleErase = 1;
    Device(2).MarkFactoryBad(1);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 b : {1u, 2u, 1010u}) Written(s, b, 5);
    Start(SteeredScheme::kSteeredId);
    SelectOnly(0, 1, 1);
    PowerUp();
    EXPECT_EQ(Engine().Erase(), OP_PASS);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        SCOPED_TRACE(s);
        // Logical block 1 is device block 2 on socket 2, whose block 1 is bad.
        const u32 erased = s == 2 ? 2 : 1;
        const u32 kept = s == 2 ? 1 : 2;
        EXPECT_TRUE(Erased(s, erased, 5));
        EXPECT_FALSE(Erased(s, kept, 5));
        EXPECT_FALSE(Erased(s, 1010, 5));
    }
    EXPECT_EQ(DevicePage(2, 1, 0)[kMainBytes], 0x00);
}

TEST_F(EraseBlankTest, BlankCheckFailureNamesTheWord) {
    std::vector<u8> page(kPageBytes, 0xFF);
    page[5] = 0x7F;
    Device(2).PageLoad(1 * kPages + 2, page.data());
    Start(kSkip);
    SelectOnly(1, 0, 3);
    PowerUp();
    EXPECT_EQ(Engine().BlankCheck(), OP_PASS);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].op, AT::BLANKCHECK);
    EXPECT_EQ(reports[0].mask, 0x04);
    EXPECT_EQ(reports[0].address, (1u << 12 | 2) + 5);
    EXPECT_EQ(reports[0].detail, 0xFFFFu);
}

TEST_F(EraseBlankTest, BlankCheckFailingEverySocketEndsWithBlankFail) {
    for (int s = 0; s < MAX_SOCKETS; ++s) Written(s, 0, 1);
    Start(kSkip);
    SelectOnly(1, 0, 1);
    PowerUp();
    EXPECT_EQ(Engine().BlankCheck(), OP_BLANK_FAIL);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x0F);
    EXPECT_EQ(reports[0].address, (0u << 12 | 1) + 0);
}

// A scheme that disturbs the blank check chooses the sockets through page
// 0's data, over a window that claims only the two pages its buffer holds;
// a block without page-0 data is not checked at all.
TEST_F(EraseBlankTest, SchemeChoosesTheBlankCheckedBlocksThroughPageZero) {
    Steer().disturbBlankCheck = 1;
    Steer().blankCheckSkipped = {1};
    Written(0, 1, 4);
    Start(SteeredScheme::kSteeredId);
    SelectOnly(1, 0, 3);
    PowerUp();
    EXPECT_EQ(Engine().BlankCheck(), OP_PASS);
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(Steer().blankWindowBytes, 2u * kPageBytes);
    Written(3, 2, 0);
    EXPECT_EQ(Engine().BlankCheck(), OP_PASS);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x08);
    EXPECT_EQ(reports[0].address, 2u << 12);
}

}  // namespace
}  // namespace operationstest
