// The device model behind the FPGA, driven with the bus sequences the engine
// issues: each test is a behaviour a wrong model would get wrong.
#include <sstream>

#include "../fpga/FpgaFixture.h"

namespace fpgatest {
namespace {

using DeviceModel = PoweredFixture;

TEST_F(DeviceModel, PageProgrammedThroughGangCyclesReadsBackOnEverySocket) {
    const u32 row = 5 * kPagesPerBlock + 3;
    const std::vector<u8> page = Pattern(1);
    const Poll program = ProgramPage(row, page.data());
    EXPECT_EQ(program.failing, 0);

    ASSERT_EQ(ReadSetUp(row).failing, 0);
    EXPECT_EQ(ComparePage(page.data()), 0);
    for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_EQ(Stored(s, row), page) << "socket " << s;

    // A read from a column outputs from there: byte 100 first.
    ASSERT_EQ(ReadSetUp(row, 100).failing, 0);
    EXPECT_EQ(ComparePage(page.data() + 100, kPageBytes - 100), 0);
    // The per-socket read-back registers hold the last byte each socket sent.
    for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_EQ(IoRead16(Api().m_DutDataReg_p[s]), 0xFF00 | page.back());
}

TEST_F(DeviceModel, ErasedPagesReadAllOnesAndProgrammingOnlyClearsBits) {
    const u32 row = 2 * kPagesPerBlock;
    const std::vector<u8> ones(kPageBytes, 0xFF);
    ASSERT_EQ(ReadSetUp(row).failing, 0);
    EXPECT_EQ(ComparePage(ones.data()), 0);

    const std::vector<u8> high(kPageBytes, 0xF0), low(kPageBytes, 0x0F), zeros(kPageBytes, 0x00);
    ProgramPage(row, high.data());
    ProgramPage(row, low.data());
    ReadSetUp(row);
    EXPECT_EQ(ComparePage(zeros.data()), 0);

    EXPECT_EQ(EraseBlock(2).failing, 0);
    ReadSetUp(row);
    EXPECT_EQ(ComparePage(ones.data()), 0);
    EXPECT_TRUE(Device(0).PageErased(row));
}

TEST_F(DeviceModel, PerSocketDataCyclesReachEachSocket) {
    // The data-cycle form of the address override: socket i gets register i.
    const u32 row = 7;
    const u16 perSocket[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    Command(0x80);
    FullAddress(0, row);
    Api().PerSocketCycle(perSocket, false, false);
    Command(0x10);
    EXPECT_EQ(ProgramStatus(kProgramPolls, 10).failing, 0);
    for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_EQ(Stored(s, row)[0], perSocket[s]) << "socket " << s;
}

TEST_F(DeviceModel, FactoryBadBlocksReadAsBadOnTheirSocketsOnly) {
    Device(2).MarkFactoryBad(7, 0);
    Device(0).MarkFactoryBad(9, 1, 0xF0);
    struct Case {
        u32 block;
        u32 page;
        u16 bad;
    };
    const Case cases[] = {{7, 0, 0x4}, {7, 1, 0x0}, {9, 0, 0x0}, {9, 1, 0x1}, {8, 0, 0x0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.block << " page " << c.page);
        // The default mark read: spare column 0, compared with all ones.
        ASSERT_EQ(ReadSetUp(c.block * kPagesPerBlock + c.page, NandDevice::kMainBytes).failing, 0);
        CompareSetUp(0xFFFF, 0xFF00);
        EXPECT_EQ(GangRead(), c.bad);
    }
}

TEST_F(DeviceModel, ProgramFailureShowsInTheStatusOfItsSocket) {
    Device(1).FailProgramOn(3);
    const std::vector<u8> page = Pattern(2);
    const Poll program = ProgramPage(3 * kPagesPerBlock, page.data());
    EXPECT_EQ(program.failing, 0x2);
    EXPECT_TRUE(Device(1).PageErased(3 * kPagesPerBlock));
    EXPECT_EQ(Stored(0, 3 * kPagesPerBlock), page);
    // The next operation clears the fail bit.
    EXPECT_EQ(ProgramPage(4 * kPagesPerBlock, page.data()).failing, 0);
}

TEST_F(DeviceModel, EraseFailureShowsInTheStatusAndKeepsTheBlock) {
    const std::vector<u8> page = Pattern(3);
    ProgramPage(6 * kPagesPerBlock, page.data());
    Device(3).FailEraseOn(6);
    EXPECT_EQ(EraseBlock(6).failing, 0x8);
    EXPECT_EQ(Stored(3, 6 * kPagesPerBlock), page);
    EXPECT_TRUE(Device(2).PageErased(6 * kPagesPerBlock));
}

TEST_F(DeviceModel, MaskedOutSocketIsAbsentFromGangResultsAndCycles) {
    Host().SocketStateSet(4, 4 - 1);  // host socket 3 is socket index 1
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xD);
    EXPECT_EQ(IoRead16(Host().FPGARegAddrGet(6)) >> 12, 0xD);

    CompareSetUp(0x1234, 0x0000);  // nobody answers this
    EXPECT_EQ(GangRead(), 0xD);

    const std::vector<u8> page = Pattern(4);
    ProgramPage(10, page.data());
    EXPECT_TRUE(Device(1).PageErased(10));
    EXPECT_EQ(Stored(3, 10), page);

    Host().SocketFail(AlgorithmTypes::PROGRAM, 0x4, 0, 0);
    CompareSetUp(0x1234, 0x0000);
    EXPECT_EQ(GangRead(), 0x9);
    Host().SocketStateSet(1, 3);
    CompareSetUp(0x1234, 0x0000);
    EXPECT_EQ(GangRead(), 0xB);
}

// A healthy part finishes well inside the device record's poll counts with
// the engine's pauses; a stuck part uses them all up. One poll of a program
// costs a gang read (two clocks plus two wait states at 50 MHz, 80 ns) and
// ten 100 ns loop turns: about 1.08 us, so 200 us take about 186 polls. An
// erase poll adds 100 turns: 2 ms take about 198 of the 10,000 polls.
TEST_F(DeviceModel, HealthyOperationsFinishWithinThePollCountsAndStuckOnesExhaustThem) {
    const std::vector<u8> page = Pattern(5);
    const Poll program = ProgramPage(20 * kPagesPerBlock, page.data());
    EXPECT_EQ(program.failing, 0);
    EXPECT_NEAR(program.reads, 200.0 / 1.08, 6);
    const Poll erase = EraseBlock(20);
    EXPECT_EQ(erase.failing, 0);
    EXPECT_NEAR(erase.reads, 2000.0 / 10.08, 6);
    const Poll read = ReadSetUp(20 * kPagesPerBlock);
    EXPECT_EQ(read.failing, 0);
    EXPECT_LT(read.reads, 40);

    Device(2).SetHang(NandDevice::kHangProgram | NandDevice::kHangErase);
    const Poll stuckProgram = ProgramPage(21 * kPagesPerBlock, page.data());
    EXPECT_EQ(stuckProgram.reads, kProgramPolls);
    EXPECT_EQ(stuckProgram.failing, 0x4);
    const Poll stuckErase = EraseBlock(21);
    EXPECT_EQ(stuckErase.reads, kErasePolls);
    EXPECT_EQ(stuckErase.failing, 0x4);
    // The reset cannot revive it; a power cycle does.
    Reset();
    EXPECT_TRUE(Device(2).Hung());
    Device(2).SetHang(NandDevice::kHangNone);
    Host().Supply1Set(0, 1);
    Host().Supply1Set(330, 1);
    Reset();
    EXPECT_FALSE(Device(2).Hung());
}

TEST_F(DeviceModel, AnAccessCostsTheBusCycleOfTheProgrammedWaitStates) {
    struct Case {
        int waitStates;
        u64 ns;  // two clocks plus the wait states at 50 MHz
    };
    for (const Case& c : {Case{0, 40}, Case{2, 80}, Case{15, 340}}) {
        LM_Phapi::SetFPGAAccessWS(c.waitStates);
        const u64 before = Sim().Clock().NowNs();
        for (int i = 0; i < 100; ++i) (void)GangRead();
        EXPECT_EQ(Sim().Clock().NowNs() - before, 100 * c.ns) << c.waitStates << " wait states";
    }
    LM_Phapi::SetFPGAAccessWS(-1);
}

TEST_F(DeviceModel, PartialProgrammingBeyondFourProgramsIsReported) {
    const u32 row = 30 * kPagesPerBlock + 1;
    std::vector<u8> chunk(512, 0x00);
    for (u32 k = 0; k < 4; ++k) ProgramPage(row, chunk.data(), 512, 512 * k);
    EXPECT_TRUE(Device(0).PartialProgramViolations().empty());
    EXPECT_EQ(Device(0).ProgramCount(row), 4u);
    ProgramPage(row, chunk.data(), 64, NandDevice::kMainBytes);
    ASSERT_EQ(Device(0).PartialProgramViolations().size(), 1u);
    EXPECT_EQ(Device(0).PartialProgramViolations()[0], row);
    // An erase starts the count again.
    EraseBlock(30);
    ProgramPage(row, chunk.data(), 512);
    EXPECT_EQ(Device(0).ProgramCount(row), 1u);
    EXPECT_EQ(Device(0).PartialProgramViolations().size(), 1u);
}

TEST_F(DeviceModel, FactoryMarksGoToTheGivenSpareBytesOnly) {
    Device(0).MarkFactoryBad(11, 1, 0x00, {0, 5, 63, 64});
    std::vector<u8> page(NandDevice::kPageBytes);
    Device(0).PageRead(11 * kPagesPerBlock + 1, page.data());
    for (u32 byte = 0; byte < NandDevice::kPageBytes; ++byte) {
        const u32 spare = byte - NandDevice::kMainBytes;
        const bool marked = byte >= NandDevice::kMainBytes && (spare == 0 || spare == 5 || spare == 63);
        EXPECT_EQ(page[byte], marked ? 0x00 : 0xFF) << "byte " << byte;
    }
    EXPECT_TRUE(Device(0).PageErased(11 * kPagesPerBlock));
    EXPECT_TRUE(Device(0).IsFactoryBad(11));
}

TEST_F(DeviceModel, ErasingAFactoryBadBlockClearsItsMarkUnlessSetToFail) {
    Device(0).MarkFactoryBad(40);
    Device(1).MarkFactoryBad(40);
    Device(1).SetFactoryBadErase(NandDevice::FactoryBadErase::kFails);
    EXPECT_EQ(EraseBlock(40).failing, 0x2);

    ReadSetUp(40 * kPagesPerBlock, NandDevice::kMainBytes);
    CompareSetUp(0xFFFF, 0xFF00);
    EXPECT_EQ(GangRead(), 0x2);  // socket 0's mark is gone, socket 1's stays
}

TEST_F(DeviceModel, WriteProtectRefusesProgramAndErase) {
    const std::vector<u8> page = Pattern(6);
    ProgramPage(50 * kPagesPerBlock, page.data());
    Host().PinLevelSet(PIN_WP, 0, 0, 0);
    EXPECT_EQ(ProgramPage(51 * kPagesPerBlock, page.data()).failing, 0xF);
    EXPECT_EQ(EraseBlock(50).failing, 0xF);
    EXPECT_TRUE(Device(0).PageErased(51 * kPagesPerBlock));
    EXPECT_EQ(Stored(0, 50 * kPagesPerBlock), page);
    Host().PinLevelSet(PIN_WP, 1, 0, 0);
    EXPECT_EQ(EraseBlock(50).failing, 0);
}

TEST_F(DeviceModel, IdentificationWithWrongIdAndEmptySocket) {
    Device(1).SetIdBytes({0xEC, 0xF1});
    Sim().SetSocketDevice(3, false);
    Device(0).SetIdBytes({0xAD, 0xF1, 0x80, 0x1D, 0x42});
    Command(0x90);
    Api().AddrWriteSet(0, 0, 0, 0);
    const u16 expected[] = {0xAD, 0xF1, 0x80, 0x1D};
    const u16 mismatches[] = {0xA, 0x8, 0xA, 0xA};  // socket 1 gives no more ID bytes than two
    for (int k = 0; k < 4; ++k) {
        CompareSetUp(expected[k], 0xFF00);
        EXPECT_EQ(GangRead(), mismatches[k]) << "ID byte " << k;
    }
    // The empty socket floats high: its status reads as failed.
    EXPECT_EQ(ProgramStatus(1, 0).failing, 0x8);
}

TEST_F(DeviceModel, ReadFlipsAreCountedByTheCountingCompare) {
    const u32 row = 60 * kPagesPerBlock;
    const std::vector<u8> page = Pattern(7);
    ProgramPage(row, page.data());
    Device(2).AddReadFlip(60, 0, 5, 0x01);
    Device(2).AddReadFlip(60, 0, 9, 0x03);
    ReadSetUp(row);
    IoWrite16(Host().CompareMaskPortGet(), 0xFF00);
    u32 results[4] = {0, 0, 0, 0};
    EXPECT_EQ(Api().DataCompareBuff8(page.data(), kPageBytes, 0, results), 0x4);
    EXPECT_EQ(results[2], 5u | 1u << 24);  // passed the limit at byte 5; byte 9 no longer counted
    ReadSetUp(row);
    IoWrite16(Host().CompareMaskPortGet(), 0xFF00);
    EXPECT_EQ(Api().DataCompareBuff8(page.data(), kPageBytes, 3, results), 0);
    EXPECT_EQ(Stored(2, row), page);  // flips are on the way out only
}

TEST_F(DeviceModel, ChipEnableHighOrDriversOffReachNoSocket) {
    Api().PinSet(PIN_CE, PIN_HIGH);
    const std::vector<u8> page = Pattern(8);
    ProgramPage(70, page.data());
    EXPECT_TRUE(Device(0).PageErased(70));
    Api().PinSet(PIN_CE, PIN_LOW);
    Host().DutOutputsEnable(0);
    ProgramPage(70, page.data());
    EXPECT_TRUE(Device(0).PageErased(70));
    Host().DutOutputsEnable(1);
    EXPECT_EQ(ProgramPage(70, page.data()).failing, 0);
    EXPECT_EQ(Stored(0, 70), page);
}

TEST_F(DeviceModel, StorageIsSparseAndSavedContentsLoadBack) {
    const std::vector<u8> a = Pattern(9), b = Pattern(10);
    ProgramPage(100, a.data());
    ProgramPage(64 * 1023 + 63, b.data());
    const std::vector<u8> ones(kPageBytes, 0xFF);
    ProgramPage(101, ones.data());  // all ones costs nothing
    EXPECT_EQ(Device(1).StoredPages(), 2u);

    std::stringstream saved;
    Device(1).Save(saved);
    NandDevice copy;
    ASSERT_TRUE(copy.Load(saved));
    EXPECT_EQ(copy.StoredPages(), 2u);
    std::vector<u8> got(kPageBytes);
    copy.PageRead(64 * 1023 + 63, got.data());
    EXPECT_EQ(got, b);

    std::string broken = saved.str();
    broken.resize(broken.size() - 10);
    std::stringstream truncated(broken);
    EXPECT_FALSE(copy.Load(truncated));
    EXPECT_EQ(copy.StoredPages(), 2u);  // a broken file changes nothing
}

}  // namespace
}  // namespace fpgatest
