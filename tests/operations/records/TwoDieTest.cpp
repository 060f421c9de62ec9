// A device of two dies, each behind its own chip-enable pin and answering
// its own ID, with a block numbering that starts anew on each die: every
// die's blocks are scanned, erased, programmed, verified, read and blank
// checked, and a logical block may lie on different dies on different
// sockets.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "LM_Phapi.h"
#include "TestRecord.h"

namespace operationstest {
namespace {

constexpr u32 kDieBlocks = 16;
constexpr u32 kBlocks = 2 * kDieBlocks;
constexpr u32 kDie1Pin = 0xA1;
constexpr u32 kDie0Id = 0xF1;
constexpr u32 kDie1Id = 0xDA;
constexpr u32 kImageBlocks = 20;
// Two dies (bits 8-11: dies - 1), die blocks counted from each die's first block.
constexpr u32 kTwoDiesFromDieStart = 0x1100;

// Device blocks bad per socket: block 3 of die 0 on socket 1, die block 2 of
// die 1 (device block 18) on socket 2.
const std::vector<u32> kBad[MAX_SOCKETS] = {{}, {3}, {18}, {}};

class TwoDieTest : public EngineFixture {
public:
    ~TwoDieTest() override { DestroyEngine(); }

    void StartTwoDies(Generation generation) {
        DestroyEngine();
        NewProgrammer(generation);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            sim::NandDevice& device = Fpga().Device(s) ? Device(s) : Fpga().InsertDevice(s);
            device.SetDieChipEnables({PIN_CE, kDie1Pin});
            device.Die(1).SetIdBytes({0xAD, u8(kDie1Id), 0x80, 0x1D});
            for (u32 block : kBad[s]) Die(s, block).MarkFactoryBad(block % kDieBlocks);
        }
        m_record = TestRecord(kBlocks);
        DescribeTwoDies(generation);
        Host().SetSetting("BB: max allowed", 4);
        Start(kSkip, [this] { return m_record.Create(); });
        PowerUp();
    }

    // Outside the legacy adapter every chip enable is a host pin, so each
    // die can have its own; the control lines are those the FPGA offers.
    void DescribeTwoDies(Generation generation) {
        m_record.parms.m_AdapterNum = 0;
        m_record.params.m_pinOE = 5;
        m_record.params.m_pinWE = 6;
        if (generation != Generation::kStandard) {
            m_record.params.m_pinALE = 0xB2;
            m_record.params.m_pinCLE = 0xB1;
            Fpga().SetControlLines(1u << 17, 1u << 18);
        }
        m_record.parms.m_OptFlags3 = kTwoDiesFromDieStart;
        m_record.AddDie(kDie0Id, PIN_CE, 0, kDieBlocks - 1);
        m_record.AddDie(kDie1Id, kDie1Pin, kDieBlocks, kBlocks - 1);
    }

    sim::NandDevice& Die(int socket, u32 deviceBlock) { return Device(socket).Die(deviceBlock / kDieBlocks); }
    std::vector<u8> StoredPage(int socket, u32 deviceBlock, u32 page) {
        std::vector<u8> bytes(kPageBytes);
        Die(socket, deviceBlock).PageRead((deviceBlock % kDieBlocks) * kPages + page, bytes.data());
        return bytes;
    }
    bool Erased(int socket, u32 deviceBlock, u32 page) {
        return Die(socket, deviceBlock).PageErased((deviceBlock % kDieBlocks) * kPages + page);
    }
    void Written(int socket, u32 deviceBlock, u32 page) {
        std::vector<u8> bytes(kPageBytes, 0x5A);
        bytes[kMainBytes] = 0xFF;
        Die(socket, deviceBlock).PageLoad((deviceBlock % kDieBlocks) * kPages + page, bytes.data());
    }

    TestRecord m_record{kBlocks};
};

TEST_F(TwoDieTest, ScanFindsEachDiesBadBlocksAtTheirDeviceBlocks) {
    StartTwoDies(Generation::kStandard);
    for (u32 b = 0; b < kBlocks; ++b) {
        u8 expected = 0;
        for (int s = 0; s < MAX_SOCKETS; ++s)
            for (u32 bad : kBad[s])
                if (bad == b) expected = u8(expected | (1u << s));
        EXPECT_EQ(Engine().m_PrimaryBadBlockInfo_p[b], expected) << b;
    }
    // Each die was asked for its own ID on every socket, and none failed.
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        EXPECT_GT(Device(s).Die(1).Stats().pageReads, 2 * kDieBlocks - 1) << s;
        EXPECT_GT(Device(s).Stats().pageReads, 2 * kDieBlocks - 1) << s;
    }
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(m_record.parms.m_DevID, kDie0Id);  // die 0 is selected afterwards
}

TEST_F(TwoDieTest, AWrongIdOnOneDieFailsThatSocket) {
    DestroyEngine();
    NewProgrammer(Generation::kStandard);
    for (int s = 0; s < MAX_SOCKETS; ++s) Fpga().InsertDevice(s).SetDieChipEnables({PIN_CE, kDie1Pin});
    DescribeTwoDies(Generation::kStandard);
    // Die 1 of socket 2 answers die 0's ID: wrong for die 1.
    Device(3).Die(1).SetIdBytes({0xAD, u8(kDie1Id), 0x80, 0x1D});
    Device(0).Die(1).SetIdBytes({0xAD, u8(kDie1Id), 0x80, 0x1D});
    Device(1).Die(1).SetIdBytes({0xAD, u8(kDie1Id), 0x80, 0x1D});
    Start(kSkip, [this] { return m_record.Create(); });
    PowerUp();
    const std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].op, AlgorithmTypes::IDCHECK);
    EXPECT_EQ(reports[0].mask, 0x4);
    EXPECT_EQ(reports[0].detail, kDie1Id);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xB);
}

TEST_F(TwoDieTest, SwitchToDieSelectsThePinTheIdAndTheSockets) {
    StartTwoDies(Generation::kStandard);
    u32 dieOfSocket[MAX_SOCKETS] = {0, 1, 1, 0};
    EXPECT_TRUE(Engine().CheckDieExist(1, dieOfSocket));
    EXPECT_TRUE(Engine().SwitchToDie(1, dieOfSocket));
    EXPECT_EQ(Engine().m_pinCE, kDie1Pin);
    EXPECT_EQ(m_record.parms.m_DevID, kDie1Id);
    EXPECT_EQ(Engine().m_DisabledDutMask, 0x9u);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0x6);
    for (int s : {1, 2}) EXPECT_EQ(Device(s).SelectedDie(), 1u) << s;
    u32 allOnDie0[MAX_SOCKETS] = {0, 0, 0, 0};
    EXPECT_FALSE(Engine().CheckDieExist(1, allOnDie0));
    EXPECT_TRUE(Engine().SwitchToDie(0, nullptr));
    EXPECT_EQ(Engine().m_pinCE, u32(PIN_CE));
    EXPECT_EQ(m_record.parms.m_DevID, kDie0Id);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xF);
    for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_EQ(Device(s).SelectedDie(), 0u) << s;
}

TEST_F(TwoDieTest, EraseCoversEveryBlockOfBothDiesAndSparesEachSocketsBadBlocks) {
    StartTwoDies(Generation::kStandard);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 b : {2u, 3u, 17u, 18u, 31u}) Written(s, b, 5);
    EXPECT_EQ(Engine().Erase(), OP_PASS);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        for (u32 b : {2u, 3u, 17u, 18u, 31u}) {
            const bool bad = !kBad[s].empty() && kBad[s][0] == b;
            EXPECT_EQ(Erased(s, b, 5), !bad) << "socket " << s << " block " << b;
        }
    }
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(TwoDieTest, MarksAreWrittenAnewOnEachDie) {
    StartTwoDies(Generation::kStandard);
    Engine().SetBadBlockMarks();
    const std::vector<u8> zeros(kPageBytes, 0x00);
    for (u32 page : {0u, 1u}) {
        EXPECT_EQ(StoredPage(1, 3, page), zeros) << page;
        EXPECT_EQ(StoredPage(2, 18, page), zeros) << page;
        // Die 0's block 2 is another block.
        EXPECT_TRUE(Erased(2, 2, page)) << page;
    }
    EXPECT_EQ(Engine().m_PrimaryBadBlockInfo_p[18], 0x4);
    EXPECT_TRUE(TakeReports().empty());
}

struct PathCase {
    const char* name;
    sim::NandFpga::Generation generation;
};

TEST_F(TwoDieTest, ProgramVerifyReadAndBlankCheckOnBothDies) {
    const PathCase cases[] = {{"standard path", Generation::kStandard}, {"fast path", Generation::kAccelerated}};
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartTwoDies(c.generation);
        ASSERT_EQ(Engine().Erase(), OP_PASS);
        SelectOnly(1, 14, 6);  // logical blocks 14-19: on both dies
        EXPECT_EQ(Engine().BlankCheck(), OP_PASS);

        MakeImage(kImageBlocks);
        EXPECT_EQ(EngineFixture::Program(0, kImageBlocks), OP_PASS);
        EXPECT_EQ(Fpga().Stats().pagePrograms > 0, c.generation != Generation::kStandard);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            for (u32 logical = 14; logical < kImageBlocks; ++logical) {
                const u32 device = NthGoodBlock(kBad[s], logical);
                for (u32 p : {0u, 63u})
                    EXPECT_TRUE(std::memcmp(StoredPage(s, device, p).data(), ImagePage(logical, p), kPageBytes) == 0)
                        << "socket " << s << " logical " << logical << " page " << p;
            }
        }
        // Logical block 15 lies on die 1 on socket 1 (its block 3 is bad), on die 0 elsewhere.
        std::vector<u8> first(kPageBytes);
        Device(1).Die(1).PageRead(0, first.data());
        EXPECT_TRUE(std::memcmp(first.data(), ImagePage(15, 0), kPageBytes) == 0);
        Device(0).Die(0).PageRead(15 * kPages, first.data());
        EXPECT_TRUE(std::memcmp(first.data(), ImagePage(15, 0), kPageBytes) == 0);

        EXPECT_EQ(EngineFixture::Verify(0, kImageBlocks), OP_PASS);
        for (int s : {1, 2}) {
            int result = -1;
            const std::vector<u8> read = ReadSocket(s, 14, 6, &result);
            EXPECT_EQ(result, OP_PASS);
            EXPECT_TRUE(std::memcmp(read.data(), ImagePage(14, 0), read.size()) == 0) << s;
        }
        EXPECT_TRUE(TakeReports().empty());
        EXPECT_EQ(Engine().BlankCheck(), OP_BLANK_FAIL);
        PowerDown();
    }
}

}  // namespace
}  // namespace operationstest
