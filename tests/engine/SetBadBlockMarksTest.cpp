// Marking every bad block anew on demand: the marks are read again, the
// scheme is told the result as at power-up, and the mark pages of each bad
// block are written with zeros on the sockets where it is bad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DebugPrint.h"
#include "EngineFixture.h"
#include "LM_Phapi.h"
#include "NandDevice.h"

namespace enginetest {
namespace {

constexpr u32 kPages = 64;
const std::vector<u8> kZeroPage(2112, 0x00);

class SetBadBlockMarks : public EngineFixture {
protected:
    std::vector<u8> Page(int socket, u32 block, u32 page) {
        std::vector<u8> bytes(2112);
        Device(socket).PageRead(block * kPages + page, bytes.data());
        return bytes;
    }
    bool Erased(int socket, u32 block, u32 page) { return Device(socket).PageErased(block * kPages + page); }
};

struct MarkCase {
    const char* name;
    MARK_REQUEST_E request;  // the scheme's answer for block 5 on socket 1
    bool block5Written;
    std::vector<Reported> reported;
};

TEST_F(SetBadBlockMarks, RereadsReportsAndWritesTheMarkPages) {
    const std::vector<MarkCase> cases = {
        {"no request", MARK_REQUEST_NONE, false, {{0x4, 7}, {0x1, 9}}},
        {"write request", MARK_REQUEST_WRITE, true, {{0x2, 5}, {0x4, 7}, {0x1, 9}}},
        {"table only", MARK_REQUEST_TABLE_ONLY, false, {{0x2, 5}, {0x4, 7}, {0x1, 9}}},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyEngine();
        NewProgrammer(Generation::kStandard);
        StartServices();
        RegisterSchemes([] { BadBlockMgr::AddBBScheme(&EngineTestScheme::Query); });
        Host().SetSetting("Bad block handling type", EngineTestScheme::kId);
        CreateEngine();
        EngineTestScheme::config.markRequest = c.request;
        EngineTestScheme::config.blocksToMark[1] = {5};
        EngineTestScheme::config.markPages = 1;
        Device(2).MarkFactoryBad(7, 1);
        Initialize();
        Engine().PowerUp();
        // Block 9 goes bad on socket 0 after power-up: only the re-read finds it.
        Device(0).MarkFactoryBad(9);
        Scheme().calls.clear();
        Scheme().reported.clear();
        sim::DebugPrint::Clear();

        Engine().SetBadBlockMarks();

        EXPECT_EQ(Scheme().reported, c.reported);
        const std::vector<std::string> told = {"NewDevicesNotify", "ReportBadBlock"};
        ASSERT_GE(Scheme().calls.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(Scheme().calls.begin() + 1, Scheme().calls.begin() + 3), told);
        EXPECT_EQ(Scheme().calls.back(), "BadBlocksReadNotify");
        EXPECT_TRUE(TraceHas("StdNand::SetBadBlockMarks()\n"));
        // Both mark pages of each bad block, on its socket only.
        for (u32 page : {0u, 1u}) {
            EXPECT_EQ(Page(2, 7, page), kZeroPage) << page;
            EXPECT_EQ(Page(0, 9, page), kZeroPage) << page;
            EXPECT_EQ(Page(1, 5, page) == kZeroPage, c.block5Written) << page;
        }
        EXPECT_TRUE(Erased(2, 7, 2));
        for (int s : {0, 1, 3}) EXPECT_TRUE(Erased(s, 7, 0) && Erased(s, 7, 1)) << s;
        for (int s : {1, 2, 3}) EXPECT_TRUE(Erased(s, 9, 0)) << s;
        // The array keeps every bad block, the scheme's included.
        EXPECT_EQ(Engine().m_PrimaryBadBlockInfo_p[7], 0x4);
        EXPECT_EQ(Engine().m_PrimaryBadBlockInfo_p[9], 0x1);
        EXPECT_EQ(Engine().m_PrimaryBadBlockInfo_p[5], c.request == MARK_REQUEST_NONE ? 0x0 : 0x2);
        EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xF);
        EXPECT_TRUE(Host().SocketFailReports().empty());
        Engine().PowerDown();
    }
}

TEST_F(SetBadBlockMarks, MarkPagesFollowTheDeviceFlags) {
    // Last and next-to-last page of each block carry the marks.
    DestroyEngine();
    RecreateEngine(0x30);
    Initialize();
    Engine().PowerUp();
    Device(3).MarkFactoryBad(20, 62);
    Engine().SetBadBlockMarks();
    EXPECT_EQ(Page(3, 20, 62), kZeroPage);
    EXPECT_EQ(Page(3, 20, 63), kZeroPage);
    EXPECT_TRUE(Erased(3, 20, 0));
    EXPECT_TRUE(Erased(3, 20, 1));
}

TEST_F(SetBadBlockMarks, AFailedRereadIsTheModulesError) {
    Initialize();
    Engine().PowerUp();
    for (int s = 0; s < MAX_SOCKETS; ++s) Device(s).SetHang(sim::NandDevice::kHangReset);
    const sim::HostException e = Raised([&] { Engine().SetBadBlockMarks(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Unknown error calling BadBlockMemUpdate");
    for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_EQ(Device(s).StoredPages(), 0u) << s;
}

}  // namespace
}  // namespace enginetest
