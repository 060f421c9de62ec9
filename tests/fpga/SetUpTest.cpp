// The FPGA interface's set-up against the model: generation and version
// checks, self-tests, control pins, defaults and the hardware restore.
#include <cstdio>

#include "FpgaFixture.h"

namespace fpgatest {
namespace {

using Gen = NandFpga::Generation;

// Writes a pin as the host's call log does, with two upper-case digits after 0x, so that expected
// calls can be built by joining strings.
std::string Hex(PIN_NAME_E pin) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", unsigned(pin));
    return text;
}

// Creates the interface without initialising it, so that a test can make the Initialize call
// itself and look at its answer or exception. The object is also kept in m_api for the fixture; a
// test that deletes it sets m_api to null, so that no stale pointer stays there.
class ApiSetUp : public FpgaFixture {
protected:
    NANDHardwareAPIProbe* Create() {
        m_api = NANDHardwareAPIProbe::CreateObj();
        return m_api;
    }
};

TEST_F(ApiSetUp, VersionChecksByGeneration) {
    struct Case {
        Gen generation;
        u16 version;
        u8 revision;
        u32 error;  // 0: accepted
        const char* message;
        std::vector<std::string> lines;
        bool speedUp;
        bool kt;
    };
    // The rows lie on both sides of each lower limit: standard version 8, accelerated revision 3,
    // streamed revision 2. A version without a name of its own, such as 0xF555, gets the general
    // log line and is still accepted.
    const Case cases[] = {
        {Gen::kStandard, 0x0007, 0, 553, "wrong FPGA version",
         {"FPGA version (0x7; revision 0)",
          "I expect to see a standard FPGA version 8 or higher, but this is version 0x7"}, false, false},
        {Gen::kStandard, 0x0008, 0, 0, "", {"FPGA version (0x8; revision 0)", "Using standard FPGA (0x8)"}, false, false},
        {Gen::kStandard, 0xF019, 1, 0, "", {"Using Nandx16 TSOP FPGA (0xF019)"}, false, false},
        {Gen::kStandard, 0xF555, 9, 0, "", {"FPGA version (0xF555; revision 9)"}, false, false},
        {Gen::kAccelerated, 0xF110, 2, 32, "obsolete FPGA revision 0x2",
         {"Using Nand accelerated FPGA (0xF110; revision 2)"}, false, false},
        {Gen::kAccelerated, 0xF110, 3, 0, "", {"Using Nand accelerated FPGA (0xF110; revision 3)"}, true, false},
        {Gen::kAccelerated, 0xF111, 6, 0, "", {"FPGA version (0xF111; revision 6)"}, true, false},
        {Gen::kStreamed, 0xF112, 1, 32, "obsolete FPGA revision 0x1", {"Using Nand-KT FPGA (0xF112; revision 1)"},
         false, false},
        {Gen::kStreamed, 0xF112, 2, 0, "", {"Using Nand-KT FPGA (0xF112; revision 2)"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "version 0x" << c.version << " revision " << int(c.revision));
        Sim().SetFpgaGeneration(c.generation);
        Fpga().SetIdentity(c.version, c.revision);
        Host().ClearEventLog();
        NANDHardwareAPIProbe* api = Create();
        if (c.error) {
            sim::HostException e = Raised([&] { api->Initialize(&Host(), true); });
            EXPECT_EQ(e.code, c.error);
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.file, "..\\NANDAPI");
        } else {
            EXPECT_EQ(api->Initialize(&Host(), true), 0);
        }
        for (const std::string& line : c.lines) EXPECT_TRUE(EventLogHas(line)) << line;
        EXPECT_EQ(api->SpeedUpInstalled(), c.speedUp);
        EXPECT_EQ(api->IsKTSupported(), c.kt);
        // The log shows the streamed FPGA's revision but the member reads 0, so a condition such
        // as m_FPGARevision >= 6 does not hold there.
        if (c.generation == Gen::kStreamed) {
            EXPECT_EQ(api->m_FPGARevision, 0);
        }
        api->DeleteObj();
        m_api = nullptr;
    }
    // The refused cases count as well: what an Initialize that throws has allocated must still be
    // freed by DeleteObj.
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
}

TEST_F(ApiSetUp, InitializeWithoutHostAnswersOne) {
    NANDHardwareAPIProbe* api = Create();
    EXPECT_EQ(api->m_FPGAVersion, 12);
    EXPECT_EQ(api->m_DataWidth, 8);
    EXPECT_EQ(api->Initialize(nullptr, false), 1);
}

TEST_F(ApiSetUp, RegistersFoundThroughTheHostAndTheRegisterPage) {
    StartApi();
    const u32 page = sim::addr::kFpgaPage;
    // This address and the next come from the host's register table, while the engine's registers
    // and buffers below are offsets from the register page. The address registers at 0x12000 lie
    // between the two buffers.
    EXPECT_EQ(Api().m_CtrlReg_p, sim::addr::FpgaReg(4));
    EXPECT_EQ(Api().m_DutDataReg_p[3], sim::addr::FpgaReg(16));
    EXPECT_EQ(Api().m_SM_CTRL_REG, page + 0x80);
    EXPECT_EQ(Api().m_SM_BUSYWAIT_REG, page + 0xAC);
    EXPECT_EQ(Api().m_FPGA_BRAM_p, page + 0x10000);
    EXPECT_EQ(Api().m_FPGA_BRAM3_p, page + 0x14000);
    EXPECT_EQ(Api().m_SM_AddrRegs_p, page + 0x12000);
    EXPECT_EQ(Api().m_MS_Reg_p[7], 0xFA80024Cu);
    EXPECT_EQ(Api().m_KT_BRAMAddrReg_p, page + 0x250);
}

TEST_F(ApiSetUp, SelfTestsPassOnAHealthyFpgaAndNameTheFailingPart) {
    StartApi();
    EXPECT_TRUE(TraceHas("FPGARegisterTest\n"));
    EXPECT_TRUE(TraceHas("FPGATest_BRAM\n"));
    EXPECT_EQ(Host().LiveAllocations(), 0u);
    Api().DeleteObj();
    m_api = nullptr;

    struct Case {
        const char* what;
        Gen generation;
        u32 address;
        u32 bits;
        const char* message;
    };
    const u32 page = sim::addr::kFpgaPage;
    // The messages are compared whole: those of the register test end in a newline, those of the
    // block RAM test do not. The last address is 0x47FC bytes into the streamed window, which
    // starts 0x18000 after the register page.
    const Case cases[] = {
        {"register 7", Gen::kAccelerated, sim::addr::FpgaReg(7), 0x0001, "FPGARegisterTest failed - code 6\n"},
        {"compare data port", Gen::kAccelerated, sim::addr::kCompareDataPort, 0x0100, "FPGARegisterTest failed - code 1\n"},
        {"first buffer", Gen::kAccelerated, page + 0x10010, 0x1, "Reset to solve: BRAM failed - code 1"},
        {"second buffer", Gen::kAccelerated, page + 0x14010, 0x1, "Reset to solve: BRAM failed - code 2"},
        {"address banks", Gen::kAccelerated, page + 0x12004, 0x80000000, "Reset to solve: BRAM failed - code 51"},
        {"streamed window", Gen::kStreamed, page + 0x1C7FC, 0x1, "Reset to solve: BRAM failed - code 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stuck bits belong to the model, so it is rebuilt for each case; otherwise a bit from an
        // earlier row could be found first and give the wrong code.
        ApiSetUp::TearDown();
        FpgaFixture::SetUp();
        Sim().SetFpgaGeneration(c.generation);
        Fpga().SetStuckBits(c.address, c.bits);
        NANDHardwareAPIProbe* api = Create();
        sim::HostException e = Raised([&] { api->Initialize(&Host(), true); });
        EXPECT_EQ(e.code, 32u);
        EXPECT_EQ(e.message, c.message);
        // The test buffer from the host has to be given back on the throwing path too.
        EXPECT_EQ(Host().LiveAllocations(), 0u);
    }
}

TEST_F(ApiSetUp, RegisterNineIsComparedInItsLowByteOnly) {
    // Bit 8 lies just above the compared byte. A stuck bit in the low byte of register 7 stops the
    // set-up, while this one must let it through.
    Fpga().SetStuckBits(sim::addr::FpgaReg(9), 0x0100);
    StartApi();
    EXPECT_TRUE(Api().SpeedUpInstalled());
}

TEST_F(ApiSetUp, BramTestWithoutAHostBufferStops) {
    // Makes the first host allocation fail. A refused buffer stops with 553, whereas memory that
    // reads back wrong stops with 32.
    Host().SetMemAllocFailAt(1);
    NANDHardwareAPIProbe* api = Create();
    sim::HostException e = Raised([&] { api->Initialize(&Host(), true); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "FPGATest_BRAM: no memory for the test buffer");
}

TEST_F(ApiSetUp, LegacyPinsUseTheControlRegisterAndNoHostPinDrivers) {
    Host().ClearHardwareCalls();
    StartApi(true);
    EXPECT_EQ(Api().m_CLEBit, 0x10u);
    EXPECT_EQ(Api().m_ALEBit, 0x20u);
    EXPECT_EQ(Api().m_SwitchMask1, 0xF0u);
    EXPECT_EQ(IoRead16(Host().FPGARegAddrGet(26)) & 0x110, 0x110);  // legacy mode and set-up bit
    EXPECT_EQ(IoRead32(Host().FPGARegAddrGet(8)) & 0xFF, 0x3Fu);
    const std::vector<std::string> calls = Host().HardwareCalls();
    // The whole list is compared, so this also proves that no PinConfigure call is made, unlike
    // for the other pin choices.
    EXPECT_EQ(calls, std::vector<std::string>{"NandCtrlPinsSet(16,0xA6,0xA7,0xA5,0xA4)"});

    // The CLE pin stands in the place of ALE: one pin that does not fit the legacy set is enough
    // to be refused.
    sim::HostException e = Raised([&] { Api().InitPins(PIN_CE, PIN_FPGA_WE, PIN_FPGA_RE, PIN_FPGA_CLE, PIN_FPGA_CLE); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_FALSE(e.hasMessage);
}

TEST_F(ApiSetUp, PinChoicesOfTheOtherFpgas) {
    struct Case {
        Gen generation;
        PIN_NAME_E we, oe, ale, cle;
        u32 error;
        const char* message;
        u32 aleBit = 0, cleBit = 0, switchMask1 = 0, switchMask2 = 0, regA0 = 0;
    };
    // For pins from 0xB1 up the bit is the pin number less 0xA0: 0xB2 gives 1 << 18, 0xBC gives 1
    // << 28. The first mask joins the bits of WE and OE, and on the accelerated FPGA those of ALE
    // and CLE too, so 0xBA, 0xBC and 0xBD make 0x34000000. In the second, a low-numbered WE pin
    // adds 2 and a low-numbered OE pin 1; the row with OE on pin 9 and WE on 0xBA has 1.
    const Case cases[] = {
        {Gen::kStandard, PIN_NAME_E(6), PIN_NAME_E(5), PIN_FPGA_ALE, PIN_FPGA_CLE, 0, "", 0x20, 0x10, 0, 3, 0},
        {Gen::kStandard, PIN_NAME_E(0xBA), PIN_NAME_E(0xBB), PIN_NAME_E(0xB2), PIN_NAME_E(0xB1), 0, "", 1u << 18,
         1u << 17, 0x0C000000, 0, 0x00400000},
        {Gen::kAccelerated, PIN_NAME_E(0xBA), PIN_NAME_E(9), PIN_NAME_E(0xBC), PIN_NAME_E(0xBD), 0, "", 0x10000000,
         0x20000000, 0x34000000, 1, 0x0E000000},
        {Gen::kAccelerated, PIN_NAME_E(0x0A), PIN_NAME_E(5), PIN_NAME_E(0xBE), PIN_NAME_E(0xB1), 0, "", 0x40000000,
         0x00020000, 0x40020000, 3, 0x20000000},
        {Gen::kStandard, PIN_NAME_E(6), PIN_FPGA_RE, PIN_FPGA_ALE, PIN_FPGA_CLE, 33, "unsupported setting for OE pin"},
        {Gen::kStandard, PIN_FPGA_WE, PIN_NAME_E(5), PIN_FPGA_ALE, PIN_FPGA_CLE, 33, "unsupported setting for WE pin"},
        {Gen::kStandard, PIN_NAME_E(6), PIN_NAME_E(5), PIN_NAME_E(0x20), PIN_FPGA_CLE, 33,
         "unsupported setting for ALE pin"},
        {Gen::kAccelerated, PIN_NAME_E(6), PIN_NAME_E(5), PIN_FPGA_ALE, PIN_FPGA_CLE, 33,
         "unsupported setting for ALE pin"},
        {Gen::kAccelerated, PIN_NAME_E(6), PIN_NAME_E(5), PIN_NAME_E(0xB2), PIN_FPGA_CLE, 33,
         "unsupported setting for CLE pin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "we 0x" << c.we << " oe 0x" << c.oe << " ale 0x" << c.ale
                                        << " cle 0x" << c.cle);
        Sim().SetFpgaGeneration(c.generation);
        NANDHardwareAPIProbe* api = Create();
        ASSERT_EQ(api->Initialize(&Host(), false), 0);
        if (c.error) {
            sim::HostException e = Raised([&] { api->InitPins(PIN_CE, c.we, c.oe, c.ale, c.cle); });
            EXPECT_EQ(e.code, c.error);
            EXPECT_EQ(e.message, c.message);
        } else {
            Host().ClearHardwareCalls();
            api->InitPins(PIN_CE, c.we, c.oe, c.ale, c.cle);
            EXPECT_EQ(api->m_ALEBit, c.aleBit);
            EXPECT_EQ(api->m_CLEBit, c.cleBit);
            EXPECT_EQ(api->m_SwitchMask1, c.switchMask1);
            EXPECT_EQ(api->m_SwitchMask2, c.switchMask2);
            EXPECT_EQ(Fpga().PageEngineRegister(0xA0), c.generation == Gen::kStandard ? 0 : c.regA0);
            // Compared as a whole list, so the order counts: ALE and CLE are configured before
            // chip enable, WE and OE last.
            const std::vector<std::string> expected = {
                "NandCtrlPinsSet(16," + Hex(c.we) + "," + Hex(c.oe) + "," + Hex(c.ale) + "," + Hex(c.cle) + ")",
                "PinConfigure(" + Hex(c.ale) + ",1,0)", "PinConfigure(" + Hex(c.cle) + ",1,0)",
                "PinConfigure(0x08,1,1)", "PinConfigure(" + Hex(c.we) + ",4,1)", "PinConfigure(" + Hex(c.oe) + ",4,1)"};
            EXPECT_EQ(Host().HardwareCalls(), expected);
        }
        api->DeleteObj();
        m_api = nullptr;
    }
}

TEST_F(ApiSetUp, ReadEnableOnLine0xBBSetsRegister21) {
    Sim().SetFpgaGeneration(Gen::kStandard);
    NANDHardwareAPIProbe* api = Create();
    ASSERT_EQ(api->Initialize(&Host(), false), 0);
    IoWrite32(Host().FPGARegAddrGet(21), 0x00AB0FFF);
    api->InitPins(PIN_CE, PIN_NAME_E(0xBA), PIN_NAME_E(0xBB), PIN_FPGA_ALE, PIN_FPGA_CLE);
    // OE: low 12 bits 0x800; then WE: low 10 bits 0x100.
    EXPECT_EQ(IoRead32(Host().FPGARegAddrGet(21)), 0x00AB0900u);
}

TEST_F(ApiSetUp, ChipEnableOnALegacyFpgaFollowsTheActiveSockets) {
    StartApi(true);
    Host().SocketStateSet(4, 3);  // socket index 1 out
    Api().PinSet(PIN_CE, PIN_HIGH);
    Api().PinSet(PIN_CE, PIN_LOW);
    // Chip enable is active low: the three sockets in use are pulled to 0 and the bit of socket
    // index 1 stays high. Raising it again sets all four bits, whatever the socket states.
    EXPECT_EQ(Fpga().ControlRegister() & 0xF, 0x2u);
    Api().PinSet(PIN_CE, PIN_HIGH);
    EXPECT_EQ(Fpga().ControlRegister() & 0xF, 0xFu);
    sim::HostException e = Raised([&] { Api().PinSet(PIN_CE, PIN_LEVEL_E(2)); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_FALSE(e.hasMessage);

    Host().ClearHardwareCalls();
    // Write protect goes to the host's pin driver even when chip enable is in the control
    // register.
    Api().PinSet(PIN_WP, PIN_HIGH);
    EXPECT_EQ(Host().HardwareCalls(), std::vector<std::string>{"PinLevelSet(0x0C,1)"});
}

TEST_F(ApiSetUp, ChipEnableOfOtherFpgasGoesToTheHost) {
    Sim().SetFpgaGeneration(Gen::kStandard);
    m_api = NANDHardwareAPIProbe::CreateObj();
    ASSERT_EQ(Api().Initialize(&Host(), false), 0);
    Api().InitPins(PIN_CE, PIN_NAME_E(6), PIN_NAME_E(5), PIN_FPGA_ALE, PIN_FPGA_CLE);
    Host().ClearHardwareCalls();
    Api().PinSet(PIN_CE, PIN_LOW);
    EXPECT_EQ(Host().HardwareCalls(), std::vector<std::string>{"PinLevelSet(0x08,0)"});
    // Not legacy: the data-line drive is left alone.
    const u64 writes = Fpga().Stats().gangWrites;
    Api().SetDataPins(0xFFFF, true);
    EXPECT_EQ(Fpga().Stats().gangWrites, writes);
}

TEST_F(ApiSetUp, DefaultsClearThePageEngineAndARegisterThatStaysSetStops) {
    StartApi();
    // Non-zero values go in first, so that the zeros read afterwards prove the clearing.
    IoWrite32(Api().m_SM_COUNT_REG, 0x1234);
    IoWrite32(Api().m_SM_SwitchMaskReg_p[1], 0xF0);
    Api().SetFPGADefaults();
    EXPECT_EQ(Fpga().PageEngineRegister(0x84), 0u);
    EXPECT_EQ(Fpga().PageEngineRegister(0x94), 0u);

    // A bit that cannot be cleared stands for hardware that ignores the write; the defaults must
    // notice it and stop.
    Fpga().SetStuckBits(Api().m_SM_SwitchMaskReg_p[1], 0x10);
    sim::HostException e = Raised([&] { Api().SetFPGADefaults(); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "SetFPGADefaults: Register reset fail");
}

TEST_F(ApiSetUp, DeletingTheInterfaceRestoresTheHardware) {
    StartApi();
    Host().ClearHardwareCalls();
    const int live = LM_Phapi::AlignedBufLiveCount();
    Api().DeleteObj();
    m_api = nullptr;
    // The interface holds one aligned buffer, which goes with it. The host and the model outlive
    // the object, so the registers can still be read below.
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), live - 1);
    EXPECT_EQ(IoRead16(Host().FPGARegAddrGet(26)) & 0x110, 0);
    EXPECT_EQ(Host().HardwareCalls(), std::vector<std::string>{"BusModeSet(0)"});
    EXPECT_EQ(Fpga().PageEngineRegister(0x80), 0u);
}

TEST_F(ApiSetUp, ExternalPinsNeedRevisionFive) {
    Fpga().SetIdentity(0xF111, 5);
    StartApi();
    Api().ExtPinSet(PIN_EXT_E2, PIN_HIGH, 0x5);
    Api().ExtPinSet(PIN_CE, PIN_HIGH, 0x8);
    Api().ExtPinSet(PIN_EXT_E2, PIN_LOW, 0x1);
    // E2 has bits 4 to 7 and chip enable bits 16 to 19, one per socket. The mask 0x5 sets 0x50,
    // the mask 0x8 sets 0x80000, and taking E2 low for mask 0x1 clears bit 4, leaving 0x00080040.
    EXPECT_EQ(Fpga().PageEngineRegister(0xA8), 0x00080040u);
    EXPECT_EQ(Raised([&] { Api().ExtPinSet(PIN_NAME_E(0xE5), PIN_HIGH, 1); }).code, 39u);
    EXPECT_EQ(Raised([&] { Api().ExtPinSet(PIN_EXT_E1, PIN_LEVEL_E(3), 1); }).code, 39u);

    IoWrite16(Host().FPGARegAddrGet(5), 0x0008 | 0x0040);
    Api().ExtPinEnable(true);
    // Enabling drives chip enable and E2 high on all four sockets, whatever was set before. In
    // register 5 it adds 0x4000 and keeps the other bits, and disabling takes just that bit away.
    EXPECT_EQ(Fpga().PageEngineRegister(0xA8), 0x000F00F0u);
    EXPECT_EQ(IoRead16(Host().FPGARegAddrGet(5)), 0x4048);
    Api().ExtPinEnable(false);
    EXPECT_EQ(IoRead16(Host().FPGARegAddrGet(5)), 0x0048);

    Api().DeleteObj();
    m_api = nullptr;
    Fpga().SetIdentity(0xF111, 4);
    StartApi();
    // Even switching the pins off is refused below revision 5, so a caller has to know the
    // revision before either call.
    sim::HostException e = Raised([&] { Api().ExtPinEnable(false); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "assert failed: IsDUTSpecificCESupported()==true");
}

}  // namespace
}  // namespace fpgatest
