// The page engine through the FPGA interface, against the model.
#include "FpgaFixture.h"

namespace fpgatest {
namespace {

// Runs pages through the page engine's block RAM on a powered device. Program and Compare share
// one order: address, data into the bank, start, result. The bank flag has to be the same in the
// first three calls, or the engine starts on a buffer or address that was not the one just filled.
class PageEngine : public PoweredFixture {
protected:
    void SetUp() override {
        PoweredFixture::SetUp();
        InitEngine();
    }

    void InitEngine() {
        NAND_API_PARMS parms{kPageBytes, 4, 8, 0, true, 0};
        Api().SM_InitNandParameters(&parms);
        Api().SM_Clear();
        Api().SM_SetSwitchMask(2, 1);
        IoWrite16(Host().CompareMaskPortGet(), 0xFF00);
    }

    // Column 0, then the row of each socket, a byte per socket per word.
    void SetAddress(const u32 rows[MAX_SOCKETS], bool bank) {
        u32 bytes[3] = {0, 0, 0};
        // Turns the rows into byte lanes: word k holds byte k of every row, with socket s in bits
        // 8s to 8s+7. Rows 200 to 203 give bytes[0] = 0xCBCAC9C8 and zero in the other two.
        for (int s = 0; s < MAX_SOCKETS; ++s)
            for (int k = 0; k < 3; ++k) bytes[k] |= ((rows[s] >> (8 * k)) & 0xFF) << (8 * s);
        const u32 words[5] = {0, 0, bytes[0], bytes[1], bytes[2]};
        Api().SM_SetNandAddr(words, bank);
    }
    void SetAddress(u32 row, bool bank) {
        const u32 rows[MAX_SOCKETS] = {row, row, row, row};
        SetAddress(rows, bank);
    }

    // Answers a bit per failing socket, repeated in both nibbles: socket index 1 alone gives 0x22,
    // all four give 0xFF, and 0 means that no socket in use failed.
    u8 Program(u32 row, const std::vector<u8>& page, bool bank = false) {
        SetAddress(row, bank);
        Api().CopyData2BRAM(page.data(), bank, kPageBytes);
        Api().SM_DataWriteBuff8(kPageBytes, bank);
        return Api().SM_ProgData_GetResult();
    }
    // Answers a bit per miscomparing socket in the low nibble, so socket index 3 gives 0x8; 0xFF
    // stands for a timeout of the engine itself.
    u8 Compare(u32 row, const std::vector<u8>& page, bool bank = false) {
        SetAddress(row, bank);
        Api().CopyData2BRAM(page.data(), bank, kPageBytes);
        Api().SM_DataCompareBuff8(kPageBytes, bank, true);
        return Api().SM_VerData_GetResult();
    }
};

TEST_F(PageEngine, ProgramsAndComparesAPageFromEitherBankOnEveryRevision) {
    for (u8 revision : {3, 4, 6}) {
        SCOPED_TRACE(testing::Message() << "revision " << int(revision));
        // The set-up steps run one by one here because the identity has to be in the model before
        // StartApi. Starting afresh also drops the read flip of the previous round, which would
        // make the first compare of row 100 fail.
        PageEngine::TearDown();
        FpgaFixture::SetUp();
        Fpga().SetIdentity(0xF111, revision);
        StartApi();
        PowerUp();
        Reset();
        InitEngine();

        const std::vector<u8> first = Pattern(11), second = Pattern(12);
        EXPECT_EQ(Program(100, first, false), 0);
        // The second bank with a different page on each socket.
        const u32 rows[MAX_SOCKETS] = {200, 201, 202, 203};
        // The data is the same for all four sockets and only the rows differ, so a swapped byte
        // lane in the address shows as a page stored at the wrong row.
        SetAddress(rows, true);
        Api().CopyData2BRAM(second.data(), true, kPageBytes);
        Api().SM_DataWriteBuff8(kPageBytes, true);
        EXPECT_EQ(Api().SM_ProgData_GetResult(), 0);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            EXPECT_EQ(Stored(s, 100), first) << "socket " << s;
            EXPECT_EQ(Stored(s, rows[s]), second) << "socket " << s;
        }
        EXPECT_EQ(Compare(100, first, false), 0);
        // Mask 0x21 has two bits set, so socket index 3 answers 1 << 3 = 0x8 and the count 2
        // stands in its four-bit field at bit 12. The compare uses the second bank although the
        // page was written from the first: a bank is a buffer and not tied to a row.
        Device(3).AddReadFlip(100 / kPagesPerBlock, 100 % kPagesPerBlock, 17, 0x21);
        EXPECT_EQ(Compare(100, first, true), 0x8);
        EXPECT_EQ(IoRead32(Api().m_SM_BitErrReg_p), 2u << 12);  // two bits on socket index 3
    }
}

TEST_F(PageEngine, AProgramWhoseStatusFailsIsInTheSocketsResult) {
    // The argument is a block, hence the program to the first page of block 3. The later program
    // to block 4 shows that the failure does not outlast the reset pulse.
    Device(1).FailProgramOn(3);
    const u64 before = Sim().Clock().NowNs();
    EXPECT_EQ(Program(3 * kPagesPerBlock, Pattern(13)), 0x22);
    EXPECT_TRUE(TraceHas("ProgData_GetResult: DUT timeout, mask 0x2\n"));
    // The failure only shows once all 1,000,001 polls ran out.
    EXPECT_GE(Sim().Clock().NowNs() - before, 1000001ull * NandFpga::BusCycleNs(2));
    EXPECT_EQ(IoRead32(Api().m_SM_CTRL_REG) & 0xFF, 0u);  // the reset pulse cleared it
    EXPECT_EQ(Program(4 * kPagesPerBlock, Pattern(13)), 0);
}

// A miscompare of the verify after programming is not a program failure: it
// shows in the compare result and the bit-error count, as for a compare, and
// the program result stays clean so the module can judge the bit errors.
// A socket that times out fails the program; the reset pulse of the failed
// wait then clears the other results.
TEST_F(PageEngine, FailuresPerSocket) {
    struct Case {
        const char* what;
        int socket;
        u8 hang;
        bool verifyAfterProgram;
        u8 flipBits;
        u8 programResult;
        u32 compareResult;
        u32 bitErrors;
    };
    const Case cases[] = {
        {"clean verify after programming", 0, 0, true, 0x00, 0x00, 0x0, 0x000},
        {"one bit miscompares on socket index 0", 0, 0, true, 0x80, 0x00, 0x1, 0x001},
        {"three bits miscompare on socket index 2", 2, 0, true, 0x07, 0x00, 0x4, 0x300},
        {"a flipped bit without the verify", 1, 0, false, 0x10, 0x00, 0x0, 0x000},
        {"stuck device times out", 2, NandDevice::kHangProgram, false, 0x00, 0x44, 0x0, 0x000},
    };
    // The row moves on by one per case, so that a read flip left behind by one case cannot reach
    // the next.
    u32 row = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing clears a hang at the end of a case, so the stuck device comes last: a following
        // case on another socket would still time out on this one.
        Device(c.socket).SetHang(c.hang);
        if (c.flipBits) Device(c.socket).AddReadFlip(row / kPagesPerBlock, row % kPagesPerBlock, 0, c.flipBits);
        Api().SM_SetInterleavedVerify(c.verifyAfterProgram);
        EXPECT_EQ(Program(row, Pattern(14)), c.programResult);
        EXPECT_EQ(IoRead32(Api().m_SM_COMP_Q_REG), c.compareResult);
        EXPECT_EQ(IoRead32(Api().m_SM_BitErrReg_p), c.bitErrors);
        // The flips are in what the part outputs: the page itself is written.
        if (!c.hang) {
            EXPECT_EQ(Stored(c.socket, row), Pattern(14));
        }
        row += 1;
    }
}

TEST_F(PageEngine, MaskedOutSocketsAreNeitherWrittenNorReported) {
    // Block 5 would fail on socket index 1, which the next line takes out. Had the engine still
    // reached it, the result would be 0x22 instead of 0.
    Device(1).FailProgramOn(5);
    Host().SocketStateSet(4, 3);
    EXPECT_EQ(Program(5 * kPagesPerBlock, Pattern(15)), 0);
    EXPECT_TRUE(Device(1).PageErased(5 * kPagesPerBlock));
    EXPECT_EQ(Stored(0, 5 * kPagesPerBlock), Pattern(15));
}

TEST_F(PageEngine, WithoutItsSwitchMasksTheEngineReachesNoSocket) {
    Api().SM_ResetSwitchMask();
    EXPECT_EQ(Program(6, Pattern(16)), 0xFF);
    EXPECT_TRUE(Device(0).PageErased(6));
}

TEST_F(PageEngine, ResultsTheModuleMustHandle) {
    // The injected value names socket indexes 0 and 2 in the upper nibble only; the answer repeats
    // them in both.
    Fpga().InjectPageEngineResult({0x50, 0, 0, false});
    EXPECT_EQ(Program(7, Pattern(17)), 0x55);

    // Bit 8 lies above the four socket bits, so the value names no socket and the interface stops
    // instead of answering.
    Fpga().InjectPageEngineResult({0, 0x100, 0, false});
    sim::HostException e = Raised([&] { Compare(7, Pattern(17)); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "VerData_GetResult: invalid SM_COMP_Q_REG");
    EXPECT_TRUE(TraceHas("VerData_GetResult: SM_COMP_Q_REG return 0x100\n"));

    Fpga().InjectPageEngineResult({0, 0, 0, true});
    EXPECT_EQ(Compare(7, Pattern(17)), 0xFF);
    EXPECT_TRUE(TraceHas("VerData_GetResult: SM timeout\n"));
    EXPECT_EQ(IoRead32(Api().m_SM_CTRL_REG) & 0xFF, 0u);
}

TEST_F(PageEngine, ParametersByWidthAndRevision) {
    struct Case {
        u8 revision;
        u32 width;
        u32 busyPollUs;
        u32 pageSize, spare;
        const char* trace;
    };
    const Case cases[] = {
        {3, 16, 0, 0x800, 0x1200, "NandAPI params: PageSize=2112\tNumAddrBytes=4\tTwoByteReadCmd=1\tWaitStates=0\n"},
        {5, 8, 10, 0x4000, 0x2400, "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #10!!!!!\n"},
        {6, 8, 10, 0x4000, 0x2400, "*m_SM_BUSYWAIT_REG = #480(clks at 48Mhz)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "revision " << int(c.revision) << " width " << c.width);
        Api().m_FPGARevision = c.revision;
        sim::DebugPrint::Clear();
        NAND_API_PARMS parms{kPageBytes, 4, c.width, 0, true, c.busyPollUs};
        Api().SM_InitNandParameters(&parms);
        EXPECT_EQ(Api().m_BRAMPageSize, c.pageSize);
        EXPECT_EQ(Api().m_SpareBRAMSize, c.spare);
        EXPECT_TRUE(TraceHas(c.trace)) << sim::DebugPrint::Text();
        // 10 microseconds at 48 MHz are 480 clocks. Revision 5 gets the same request but only
        // traces a warning and leaves the register 0.
        EXPECT_EQ(IoRead32(Api().m_SM_BUSYWAIT_REG), c.revision >= 6 ? 480u : 0u);
    }
    NAND_API_PARMS wide{kPageBytes, 4, 32, 0, true, 0};
    sim::HostException e = Raised([&] { Api().SM_InitNandParameters(&wide); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "unsupported data width");
}

TEST_F(PageEngine, CopyToBlockRamWritesWholeWordsOnly) {
    const std::vector<u8> fill(0x900, 0xAA);
    IoCopyToBus(Api().m_FPGA_BRAM_p, fill.data(), u32(fill.size()));
    const std::vector<u8> page(2049, 0x11);
    // 2049 bytes are 512 words and one byte. That byte lands at the top of word index 512 with
    // zeros over the rest of its filler, and index 513 must keep its 0xAA.
    Api().CopyData2BRAM(page.data(), false, 2049);
    EXPECT_EQ(IoRead32(Api().m_FPGA_BRAM_p + 4 * 511), 0x11111111u);
    EXPECT_EQ(IoRead32(Api().m_FPGA_BRAM_p + 4 * 512), 0x11000000u);  // word 513 of 513, padded
    EXPECT_EQ(IoRead32(Api().m_FPGA_BRAM_p + 4 * 513), 0xAAAAAAAAu);
}

TEST_F(PageEngine, InputAndMultiplexerSelections) {
    Api().SM_SetSwitchMask(2, 1);
    EXPECT_EQ(IoRead32(Api().m_SM_CTRL_REG) & 0x20000, 0x20000u);
    EXPECT_EQ(Fpga().MassStorageControl() >> 30, 2u);
    Api().SM_ResetSwitchMask();
    EXPECT_EQ(IoRead32(Api().m_SM_CTRL_REG) & 0x20000, 0u);
    EXPECT_EQ(Fpga().MassStorageControl() >> 30, 0u);
    EXPECT_EQ(Raised([&] { Api().KT_DataInputSel(2); }).message, "assert failed: false");
    // Puts a value in the field first. The reset above left it 0, so without this the last check
    // would pass even if the refused call cleared nothing.
    Api().KT_SetBRAM_Mux(2);
    EXPECT_EQ(Raised([&] { Api().KT_SetBRAM_Mux(1); }).message, "assert failed: false");
    EXPECT_EQ(Fpga().MassStorageControl() >> 30, 0u);  // cleared before the check
}

TEST_F(PageEngine, StandardFpgaHasPlainPathsOnly) {
    PageEngine::TearDown();
    FpgaFixture::SetUp();
    Sim().SetFpgaGeneration(NandFpga::Generation::kStandard);
    StartApi();
    PowerUp();
    Reset();
    EXPECT_FALSE(Api().SpeedUpInstalled());
    const std::vector<u8> page = Pattern(18);
    EXPECT_EQ(ProgramPage(9, page.data()).failing, 0);
    ReadSetUp(9);
    EXPECT_EQ(ComparePage(page.data()), 0);
    // No page engine answers there.
    IoWrite32(sim::addr::kFpgaPage + 0x80, 0x100);
    // At this offset the interface expects the page engine's control register; here the value just
    // written does not stay.
    EXPECT_EQ(IoRead32(sim::addr::kFpgaPage + 0x80), 0u);
}

TEST_F(PageEngine, ByteWritesGiveTheSameBytesAlignedOrNot) {
    std::vector<u8> buffer(kPageBytes + 1);
    const std::vector<u8> page = Pattern(19);
    std::copy(page.begin(), page.end(), buffer.begin() + 1);
    ProgramPage(10, page.data());
    ProgramPage(11, buffer.data() + 1);
    EXPECT_EQ(Stored(0, 10), page);
    EXPECT_EQ(Stored(0, 11), page);
}

}  // namespace
}  // namespace fpgatest
