// Every socket-fail report of power-up, identification, the mark scan,
// power-down and the mark writing, with its operation, sockets, failure
// address and detail, in one table.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "EngineFixture.h"
#include "NandDevice.h"

namespace enginetest {
namespace {

// The table's steps reach the fixture through a reference, so its helpers are public.
class SocketFailTable : public EngineFixture {
public:
    using EngineFixture::Engine;
    using EngineFixture::Host;
    // Dereferences without a check, so the socket must hold a device when a step asks for it.
    sim::NandDevice& Device(int socket) { return *Sim().Device(socket); }
};

TEST_F(SocketFailTable, ReportsOfPowerUpIdentificationScanAndMarks) {
    struct Case {
        const char* what;
        u32 flags3;
        // May be null, and the loop then skips it; act is called without a test, so every row has
        // to give one.
        std::function<void(SocketFailTable&)> arrange;  // before Initialize
        std::function<void(SocketFailTable&)> act;      // after Initialize
        AlgorithmTypes::DEV_OP_E op;
        u8 mask;
        u32 address;
        u32 detail;
    };
    // For rows whose fault is already in place before Initialize, so that power-up itself runs
    // into it.
    auto powerUp = [](SocketFailTable& t) { t.Engine().PowerUp(); };
    const Case cases[] = {
        {"ID loop, maker byte", 0, [](SocketFailTable& t) { t.Device(0).SetIdBytes({0x98, 0xF1}); }, powerUp,
         AlgorithmTypes::IDCHECK, 0x1, 0, 0xAD},
        {"ID loop, device byte", 0, [](SocketFailTable& t) { t.Device(3).SetIdBytes({0xAD, 0x00}); }, powerUp,
         AlgorithmTypes::IDCHECK, 0x8, 0, 0xF1},
        {"reset that stays busy", 0, [](SocketFailTable& t) { t.Device(1).SetHang(sim::NandDevice::kHangReset); },
         powerUp, AlgorithmTypes::READ, 0x2, 0, 0},
        {"mark read that stays busy, last page of block 0", 0x10,
         [](SocketFailTable& t) { t.Device(2).SetHang(sim::NandDevice::kHangRead); }, powerUp,
         AlgorithmTypes::READ, 0x4, 0x3F, 0},
        {"safety ID check in the scan", 0, nullptr,
         [](SocketFailTable& t) {
             // Power-up runs with the right ID and adds no report. The maker byte changes only
             // afterwards, so the scan's own check has to find it. The detail is the expected byte
             // 0xAD, not the 0x2C that was read.
             t.Engine().PowerUp();
             t.Device(2).SetIdBytes({0x2C, 0xF1});
             t.Engine().BadBlockMemUpdate(t.Engine().m_SecondaryBadBlockInfo_p);
         },
         AlgorithmTypes::IDCHECK, 0x4, 0, 0xAD},
        {"host ID check, device byte", 0, nullptr,
         [](SocketFailTable& t) {
             t.Engine().PowerUp();
             t.Device(1).SetIdBytes({0xAD, 0xF0});
             t.Engine().IDCheck();
         },
         AlgorithmTypes::IDCHECK, 0x2, 0, 0xF1},
        {"host ID check, first extra ID", 0,
         [](SocketFailTable& t) {
             // The value 0x80 is compared with the third ID byte, which act later turns into 0x81;
             // the report carries the expected 0x80.
             t.Host().SetSetting("extra ID: check extra IDs", 1);
             t.Host().SetSetting("extra ID: 1th ID value", 0x80);
         },
         [](SocketFailTable& t) {
             t.Engine().PowerUp();
             t.Device(0).SetIdBytes({0xAD, 0xF1, 0x81});
             t.Engine().IDCheck();
         },
         AlgorithmTypes::IDCHECK, 0x1, 0xED00, 0x80},
        {"scheme style without bad-block info", 0,
         [](SocketFailTable& t) {
             t.Host().SetSetting("bad block detection", 1);
             EngineTestScheme::config.style = BBMARK_PAGECHECK;
         },
         [](SocketFailTable& t) {
             // Power-up may raise a host exception here. Left uncaught, it would end the whole
             // test before the report is compared.
             try {
                 t.Engine().PowerUp();
             } catch (const sim::HostException&) {
             }
         },
         AlgorithmTypes::BBCHECK, 0xF, 0, 0},
        {"marks changed during the job", 0, nullptr,
         [](SocketFailTable& t) {
             // The marks appear after power-up, so power-down finds a difference. Sockets 3 and 1
             // share one report: 0x8 | 0x2 = 0xA.
             t.Engine().PowerUp();
             t.Device(3).MarkFactoryBad(600);
             t.Device(1).MarkFactoryBad(601, 1);
             t.Engine().PowerDown();
         },
         AlgorithmTypes::READ, 0xA, 0, 0},
        {"mark page that does not finish programming", 0,
         [](SocketFailTable& t) {
             EngineTestScheme::config.markRequest = MARK_REQUEST_WRITE;
             EngineTestScheme::config.blocksToMark[1] = {5};
             EngineTestScheme::config.markPages = 1;
         },
         [](SocketFailTable& t) {
             // The hang starts after power-up, so the write of block 5's mark page is what meets
             // it. The expected address is 5 << 12 = 0x5000.
             t.Engine().PowerUp();
             t.Device(1).SetHang(sim::NandDevice::kHangProgram);
             t.Engine().WriteNewBadBlocks();
         },
         AlgorithmTypes::PROGRAM, 0x2, 5u << 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyEngine();
        // The scheme's settings are static and outlive the engine. They are reset before arrange
        // runs, or one row's mark request or style would leak into the next.
        EngineTestScheme::config = TestSchemeConfig();
        for (int s = 0; s < MAX_SOCKETS; ++s) Sim().SetSocketDevice(s, true);
        Host().ResetSockets();
        // Reports pile up over the rows, so each row is measured against the count at its start.
        const size_t before = Host().SocketFailReports().size();
        if (c.arrange) c.arrange(*this);
        RecreateEngine(c.flags3);
        Initialize();
        c.act(*this);
        // Exactly one new report is allowed, which also makes back() below this row's report. A
        // mismatch leaves the test, and the remaining rows do not run.
        ASSERT_EQ(Host().SocketFailReports().size(), before + 1);
        const sim::SocketFailReport& r = Host().SocketFailReports().back();
        EXPECT_EQ(r.op, c.op);
        EXPECT_EQ(r.mask, c.mask);
        EXPECT_EQ(r.address, c.address);
        EXPECT_EQ(r.detail, c.detail);
        // Host settings stay from row to row, so the switches that rows turn on are removed here,
        // also after rows that never set them.
        Host().RemoveSetting("bad block detection");
        Host().RemoveSetting("extra ID: check extra IDs");
    }
}

}  // namespace
}  // namespace enginetest
