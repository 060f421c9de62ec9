// The model hands plain-path data cycles to the devices in runs and answers
// the page engine's busy polls on the bus: whatever reaches the FPGA between
// the cycles of a run must see the devices exactly as after single cycles.
#include "FpgaFixture.h"

namespace fpgatest {
namespace {

class CycleRuns : public PoweredFixture {
protected:
    u16 DutData(int socket) { return IoRead16(Host().FPGARegAddrGet(13 + socket)); }
};

// An override switched on halfway through the data: the first half must
// reach socket 2 as written, the second as its register's byte.
TEST_F(CycleRuns, AnOverrideInTheMiddleOfTheDataSplitsIt) {
    const std::vector<u8> data = Pattern(5);
    const u32 row = 3 * kPagesPerBlock + 1;
    Command(0x80);
    FullAddress(0, row);
    Api().DataWriteBuff8(data.data(), 1000);
    IoWrite16(Host().FPGARegAddrGet(2), 0x5A);
    IoWrite16(Host().FPGARegAddrGet(7), 0x4);
    Api().DataWriteBuff8(data.data() + 1000, kPageBytes - 1000);
    IoWrite16(Host().FPGARegAddrGet(7), 0);
    Command(0x10);
    IoSpin(10);
    EXPECT_EQ(ProgramStatus(kProgramPolls, 10).failing, 0);
    std::vector<u8> overridden = data;
    for (u32 i = 1000; i < kPageBytes; ++i) overridden[i] = 0x5A;
    for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_EQ(Stored(s, row), s == 2 ? overridden : data) << "socket " << s;
}

// A page read in pieces: the registers of the last bus values in between,
// a socket taken out halfway, and the bytes past the page's end.
TEST_F(CycleRuns, AReadInPiecesKeepsItsPlaceAndItsLastValues) {
    const std::vector<u8> data = Pattern(9);
    const u32 row = 7 * kPagesPerBlock;
    ASSERT_EQ(ProgramPage(row, data.data()).failing, 0);
    Device(1).AddReadFlip(7, 0, 1500, 0x01);
    ASSERT_LT(ReadSetUp(row).reads, kReadPolls);
    EXPECT_EQ(ComparePage(data.data(), 100), 0);
    for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_EQ(DutData(s), 0xFF00 | data[99]) << "socket " << s;
    EXPECT_EQ(ComparePage(data.data() + 100, 1000), 0);
    // Socket index 3 leaves the active sockets: it is neither read nor
    // advanced, and reads on from where it stood once back.
    Fpga().SetActiveSockets(0x7);
    EXPECT_EQ(ComparePage(data.data() + 1100, 500), 0x2);  // socket index 1's flipped byte
    Fpga().SetActiveSockets(0xF);
    EXPECT_EQ(ComparePage(data.data() + 1600, kPageBytes - 1600), 0x8);
    EXPECT_EQ(DutData(3), 0xFF00 | data[kPageBytes - 1 - 500]);
    // The others are past the page's end and read erased; socket index 3,
    // 500 bytes behind, still reads page data.
    const std::vector<u8> erased(8, 0xFF);
    EXPECT_EQ(ComparePage(erased.data(), 8), 0x8);
}

// While the engine is busy the bus answers the polls itself: a change of
// the chip select's wait states must change what a poll costs at once, and
// a reset must end the busy answer.
TEST_F(CycleRuns, BusyPollsFollowWaitStatesAndAReset) {
    NAND_API_PARMS parms{kPageBytes, 4, 8, 0, true, 0};
    Api().SM_InitNandParameters(&parms);
    Api().SM_Clear();
    Api().SM_SetSwitchMask(2, 1);
    const u32 words[5] = {0, 0, 5, 0, 0};
    Api().SM_SetNandAddr(words, false);
    const std::vector<u8> page = Pattern(2);
    Api().CopyData2BRAM(page.data(), false, kPageBytes);
    Api().SM_DataWriteBuff8(kPageBytes, false);
    const u32 status = Api().m_SM_CTRL_REG;
    auto pollCost = [&] {
        const u64 before = Sim().Clock().NowNs();
        EXPECT_EQ(IoRead32(status) & 0x1, 0x1u);
        return Sim().Clock().NowNs() - before;
    };
    EXPECT_EQ(pollCost(), NandFpga::BusCycleNs(2));
    const u32 or3 = (IoImmrGet() & 0xFFFF0000u) + 0x11C;
    const u32 wide = IoRead32(or3);
    IoWrite32(or3, (wide & ~0xF0u) | 0x50);
    EXPECT_EQ(pollCost(), NandFpga::BusCycleNs(5));
    IoWrite32(or3, wide);
    EXPECT_EQ(pollCost(), NandFpga::BusCycleNs(2));
    IoWrite32(status, 0x10000);
    EXPECT_EQ(IoRead32(status) & 0xFF, 0u);
    IoWrite32(status, 0);
}

}  // namespace
}  // namespace fpgatest
