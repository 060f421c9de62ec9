// The streamed FPGA's mass-storage window and page engine through the FPGA
// interface, against the model and the host's image stream.
#include "FpgaFixture.h"

namespace fpgatest {
namespace {

constexpr u32 kWindow = NANDHardwareAPI::KT_PAGE_RAM_SIZE;

class Streamed : public StreamedFixture {
protected:
    void SetUp() override {
        StreamedFixture::SetUp();
        StartApi();
        PowerUp();
        Reset();
        NAND_API_PARMS parms{kPageBytes, 4, 8, 0, true, 0};
        Api().SM_InitNandParameters(&parms);
        Api().SM_Clear();
    }

    void SetAddress(u32 row, bool bank) {
        const u32 bytes[3] = {(row & 0xFF) * 0x01010101u, ((row >> 8) & 0xFF) * 0x01010101u,
                              ((row >> 16) & 0xFF) * 0x01010101u};
        const u32 words[5] = {0, 0, bytes[0], bytes[1], bytes[2]};
        Api().SM_SetNandAddr(words, bank);
    }

    // Positions the stream at `position`, keeps the window one page ahead,
    // and runs `pages` pages of `kind` to rows from `firstRow`, collecting
    // each page's result one page later; answers the OR of the results.
    u8 Run(AlgorithmTypes::DEV_OP_E kind, u64 position, u32 firstRow, u32 pages) {
        Api().SD_MassStorageWaitDone();
        u64 a = 0, b = 0, c = 0;
        EXPECT_TRUE(Host().StreamControl(1, &a, &b, &c));
        EXPECT_EQ(a, 1u);
        if (b != position) {
            b = position;
            EXPECT_TRUE(Host().StreamControl(3, &a, &b, &c));
        }
        u32 loaded = 0x2000, required = 0, offset = 0;
        Api().SD_MassStorageWaitDone();
        Api().KT_MassStorageSetAddrWrapMode(1);
        Api().KT_MassStorageSetBRAMAddr(loaded);
        auto refill = [&](u32 bytes) {
            required += bytes;
            if (loaded >= required) return;
            const u32 n = (required - loaded + 511) / 512;
            Api().SD_MassStorageWaitDone();
            Api().SD_MassStorageLoad(int(n));
            loaded += 512 * n;
        };
        Api().SM_SetSwitchMask(2, 0);
        IoWrite16(Host().CompareMaskPortGet(), 0xFF00);
        refill(kPageBytes);
        u8 result = 0;
        bool bank = false;
        for (u32 p = 0; p < pages; ++p) {
            if (p + 1 < pages) refill(kPageBytes);
            SetAddress(firstRow + p, bank);
            result |= Api().SM_VerData_GetResult();
            Api().KT_StartOp(kind, kPageBytes, offset, true, false, bank);
            offset += kPageBytes;
            bank = !bank;
        }
        result |= Api().SM_VerData_GetResult();
        Api().SD_MassStorageWaitDone();
        Api().SM_ResetSwitchMask();
        return result;
    }

    std::vector<u8> Slice(const std::vector<u8>& image, u32 at) {
        return std::vector<u8>(image.begin() + at, image.begin() + at + kPageBytes);
    }
};

TEST_F(Streamed, PagesAreProgrammedAndVerifiedStraightFromTheHostStream) {
    const std::vector<u8> image = Pattern(20, 12 * kPageBytes);
    Host().SetImage(image);
    Host().SetStreaming(true);

    // Eleven pages run the window round its end more than once.
    EXPECT_EQ(Run(AlgorithmTypes::PROGRAM, 0, 640, 11), 0);
    for (u32 p = 0; p < 11; ++p)
        for (int s = 0; s < MAX_SOCKETS; ++s) ASSERT_EQ(Stored(s, 640 + p), Slice(image, p * kPageBytes)) << p;
    EXPECT_EQ(Run(AlgorithmTypes::VERIFY, 0, 640, 11), 0);

    // From another stream position, after a seek: page 1 of the stream goes to row 700.
    EXPECT_EQ(Run(AlgorithmTypes::PROGRAM, kPageBytes, 700, 2), 0);
    EXPECT_EQ(Stored(2, 700), Slice(image, kPageBytes));
    Device(2).AddReadFlip(640 / kPagesPerBlock, 5, 100, 0x4);
    EXPECT_EQ(Run(AlgorithmTypes::VERIFY, 0, 640, 11), 0x4);
}

TEST_F(Streamed, CopyOutOfTheWindowWrapsAtItsEnd) {
    IoWrite32(sim::addr::kMassStorageWindow + kWindow - 4, 0x11223344);
    IoWrite32(sim::addr::kMassStorageWindow, 0x55667788);
    u8 out[8];
    Api().KT_CopyBRAMBuffer(out, 8, kWindow - 4, true);
    const u8 expected[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    EXPECT_TRUE(std::equal(out, out + 8, expected));
    EXPECT_EQ(IoRead32(Api().m_MS_Reg_p[1]), 8u);
    EXPECT_EQ(IoRead32(Api().m_MS_Reg_p[5]), 8u);
    // The page engine's buffers are the same memory.
    EXPECT_EQ(IoRead32(Api().m_FPGA_BRAM_p), 0x55667788u);
    EXPECT_EQ(Api().m_FPGA_BRAM3_p - Api().m_FPGA_BRAM_p, kWindow / 2);

    EXPECT_EQ(Raised([&] { Api().KT_CopyBRAMBuffer(out, 6, 0, false); }).message, "assert failed: (nBytes%4)==0");
    EXPECT_EQ(Raised([&] { Api().KT_CopyBRAMBuffer(out, 4, 2, false); }).message, "assert failed: (byte_addr%4)==0");
}

TEST_F(Streamed, StartOffsetsWrapAndHalveOnAWideBus) {
    Api().KT_StartOp(AlgorithmTypes::NONE, 16, kWindow, true, true, false);
    EXPECT_EQ(IoRead32(Api().m_KT_BRAMOffsetReg_p), 0u);
    EXPECT_EQ(IoRead32(Api().m_MS_Reg_p[1]), 16u);
    NAND_API_PARMS wide{kPageBytes / 2, 4, 16, 0, true, 0};
    Api().SM_InitNandParameters(&wide);
    Api().KT_StartOp(AlgorithmTypes::NONE, 16, kWindow + 4, true, true, true);
    EXPECT_EQ(IoRead32(Api().m_KT_BRAMOffsetReg_p), 2u);
    EXPECT_EQ(IoRead32(Api().m_MS_Reg_p[5]), 32u);
    EXPECT_EQ(IoRead32(Api().m_SM_START_ADDR_REG), 0x20000010u);
}

TEST_F(Streamed, StartWhileThePageEngineRunsStops) {
    Api().SM_SetSwitchMask(2, 0);
    Api().KT_StartOp(AlgorithmTypes::PROGRAM, kPageBytes, 0, true, false, false);
    sim::HostException e = Raised([&] { Api().KT_StartOp(AlgorithmTypes::PROGRAM, kPageBytes, 0, true, false, false); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "KT_StartOp: SM is busy!");
}

TEST_F(Streamed, MassStorageLoadsAndTheirErrors) {
    Host().SetImage(Pattern(21, 0x4000));
    Api().KT_MassStorageSetAddrWrapMode(1);
    Api().KT_MassStorageSetBRAMAddr(0x100);
    Api().SD_MassStorageLoad(1);
    EXPECT_EQ(Fpga().MassStorageControl() & 0x3F000000, 0u);
    EXPECT_EQ(Fpga().Stats().massStoragePages, 1u);
    // Busy for the 512 bytes' transfer: a second load or an address stops.
    EXPECT_EQ(Raised([&] { Api().SD_MassStorageLoad(1); }).code, 553u);
    sim::HostException busy = Raised([&] { Api().KT_MassStorageSetBRAMAddr(0); });
    EXPECT_EQ(busy.code, 553u);
    EXPECT_EQ(busy.message, "SM_BUSY\n");
    Api().SD_MassStorageWaitDone();

    Fpga().InjectMassStorageError(0x1000);
    sim::HostException error = Raised([&] { Api().SD_MassStorageWaitDone(); });
    EXPECT_EQ(error.code, 553u);
    EXPECT_FALSE(error.hasMessage);

    Api().SD_MassStorageLoad(true);
    EXPECT_EQ(Api().KT_MassStorageGetCurrentBRAMBuffer(), 1);
    Api().SD_MassStorageWaitDone();
    Api().KT_Reset();
    EXPECT_EQ(Fpga().MassStorageControl() & 0x3F800000, 15u << 24);
}

// The mass-storage polls through the bus take the reads, the time and the
// values that the same polls read one at a time take.
TEST_F(Streamed, MassStoragePollsTakeTheTimeOfEveryRead) {
    constexpr u32 kBusy = 0x400;
    constexpr u64 kPageLoadNs = 512 * sim::NandFpga::kStreamByteNs;
    const u32 ctrl = sim::addr::kMassStorageCtrl;
    sim::VirtualClock& clock = Sim().Clock();
    Host().SetImage(Pattern(22, 0x8000));
    Api().KT_MassStorageSetAddrWrapMode(1);
    u64 before = clock.NowNs();
    IoRead32(ctrl);
    const u64 readNs = clock.NowNs() - before;
    auto readsUntilIdle = [&](bool oneAtATime, u32 maxReads) {
        if (oneAtATime) {
            IoPoll poll{0, 0};
            while (poll.reads < maxReads) {
                poll.value = IoRead32(ctrl);
                ++poll.reads;
                if (!(poll.value & kBusy)) break;
            }
            return poll;
        }
        return IoRead32Until(ctrl, IoMaskedEquals(kBusy, 0), maxReads);
    };
    for (int pages : {1, 3}) {
        for (bool oneAtATime : {false, true}) {
            SCOPED_TRACE(testing::Message() << pages << " pages, one read at a time: " << oneAtATime);
            Api().SD_MassStorageLoad(pages);
            before = clock.NowNs();
            // A read sees the load done once the clock, its cost charged, is at its end.
            const u64 loadNs = pages * kPageLoadNs;
            const u32 expectReads = u32((loadNs + readNs - 1) / readNs);
            const IoPoll poll = readsUntilIdle(oneAtATime, 1000000);
            EXPECT_EQ(poll.reads, expectReads);
            EXPECT_EQ(clock.NowNs() - before, expectReads * readNs);
            EXPECT_EQ(poll.value & kBusy, 0u);
        }
    }

    // The address check reads the ready control register ten times and the
    // address 10,000 times, after one read and the address write.
    before = clock.NowNs();
    Api().KT_MassStorageSetBRAMAddr(0x100);
    EXPECT_EQ(clock.NowNs() - before, (1 + 1 + 10 + 10000) * readNs);

    // A busy bit stuck high: every read sees it, to the last.
    Fpga().SetStuckBits(ctrl, kBusy);
    for (bool oneAtATime : {false, true}) {
        before = clock.NowNs();
        const IoPoll poll = readsUntilIdle(oneAtATime, 1000);
        EXPECT_EQ(poll.reads, 1000u);
        EXPECT_EQ(poll.value & kBusy, kBusy);
        EXPECT_EQ(clock.NowNs() - before, 1000 * readNs);
    }
    EXPECT_EQ(Raised([&] { Api().SD_MassStorageWaitDone(); }).code, 553u);
}

TEST_F(Streamed, AnAddressThatReadsBackWrongStopsAtTheFirstRead) {
    Fpga().SetStuckBits(Api().m_KT_BRAMAddrReg_p, 0x8);
    const sim::HostException e = Raised([&] { Api().KT_MassStorageSetBRAMAddr(0x100); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "i=000\n");
}

TEST_F(Streamed, TheBlockRamTestCoversTheWholeWindow) {
    // A stuck bit in the window's last word is found.
    Streamed::TearDown();
    StreamedFixture::SetUp();
    Fpga().SetStuckBits(sim::addr::kFpgaPage + 0x18000 + kWindow - 4, 0x1);
    m_api = NANDHardwareAPIProbe::CreateObj();
    sim::HostException e = Raised([&] { Api().Initialize(&Host(), true); });
    EXPECT_EQ(e.message, "Reset to solve: BRAM failed - code 2");
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

}  // namespace
}  // namespace fpgatest
