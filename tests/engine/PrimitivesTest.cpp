// Engine pieces that need no device answers: block translation over dies,
// socket selection, failure reports, mark pages, the bad-block table and the
// image mark check.
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"
#include "LM_Phapi.h"
#include "RegAccess.h"

namespace enginetest {
namespace {

class Primitives : public EngineFixture {};

TEST_F(Primitives, BlockTranslationOverDies) {
    // Two dies of 512 blocks; the test scheme maps logical blocks one to one
    // and covers 1000 program blocks.
    NandDieInfo dies[2] = {{0xF1, 8, 0, 511, {}}, {0xF2, 9, 512, 1023, {}}};
    EngineTestScheme::config.progBlocks = 1000;
    EngineTestScheme::config.readBlocks = 900;
    struct Case {
        const char* what;
        u32 flags3;
        u32 logical;
        u32 given;  // device block preset by the caller (kept when out of range)
        u32 device, die, dieBlock;
    };
    const Case cases[] = {
        {"first die", 0x1100, 5, 77, 5, 0, 5},
        {"second die, start subtracted", 0x1100, 600, 77, 600, 1, 88},
        {"second die, device block kept", 0x0100, 600, 77, 600, 1, 600},
        {"beyond both block counts keeps the given device block", 0x1100, 1000, 700, 700, 1, 188},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyEngine();
        RecreateEngine(c.flags3, dies);
        Initialize();
        u32 devBlocks[MAX_SOCKETS] = {c.given, c.given, c.given, c.given};
        u32 dieBlocks[MAX_SOCKETS];
        u32 dieIndex[MAX_SOCKETS];
        EXPECT_TRUE(Engine().BlockNumTranslate(c.logical, devBlocks, dieBlocks, dieIndex));
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            EXPECT_EQ(devBlocks[s], c.device);
            EXPECT_EQ(dieIndex[s], c.die);
            EXPECT_EQ(dieBlocks[s], c.dieBlock);
        }
    }
    // Without device blocks the logical block is the device block.
    u32 dieBlocks[MAX_SOCKETS];
    Engine().BlockNumTranslate(1020, nullptr, dieBlocks, nullptr);
    EXPECT_EQ(dieBlocks[0], 1020u - 512u);
}

TEST_F(Primitives, SwitchToDieWithNoSocketOnTheDie) {
    NandDieInfo dies[2] = {{0xF1, 8, 0, 511, {}}, {0xF2, 9, 512, 1023, {}}};
    DestroyEngine();
    RecreateEngine(0x100, dies);
    Initialize();
    u32 onDie0[MAX_SOCKETS] = {0, 0, 0, 0};
    EXPECT_FALSE(Engine().SwitchToDie(1, onDie0));
    EXPECT_EQ(Engine().m_pinCE, 8u);
    EXPECT_EQ(Parms().m_DevID, 0xF1);

    // Every socket comes back for die 1 without a list.
    EXPECT_TRUE(Engine().SwitchToDie(1, nullptr));
    EXPECT_EQ(Engine().m_pinCE, 9u);
    EXPECT_EQ(Parms().m_DevID, 0xF2);
    EXPECT_EQ(Engine().m_DisabledDutMask, 0u);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0x0F);
}

TEST_F(Primitives, SocketsHeldOutComeBackButFailedOnesStayOut) {
    Initialize();
    // The host fails socket index 2 (host socket 2).
    Host().SocketFail(AlgorithmTypes::PROGRAM, 0x4, 0, 0);
    EXPECT_TRUE(Engine().SetDutsState(0x01));
    EXPECT_EQ(Engine().m_DisabledDutMask, 0x0Au);  // 1 and 3; 2 was already out
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0x01);
    EXPECT_TRUE(Engine().SetDutsState(0x0F));
    EXPECT_EQ(Engine().m_DisabledDutMask, 0u);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0x0B);

    // Holding out every socket leaves none.
    EXPECT_FALSE(Engine().SetDutsState(0x00));
    EXPECT_TRUE(Engine().SetDutsState(0xFF));
}

TEST_F(Primitives, MisCompareRecordsAndReports) {
    Initialize();
    EXPECT_FALSE(Engine().MisCompare(AlgorithmTypes::READ, 0, 0x1234, 0));  // nothing to report
    EXPECT_TRUE(Host().SocketFailReports().empty());

    EXPECT_TRUE(Engine().MisCompare(AlgorithmTypes::VERIFY, 0x5, 0x3007, 0xAB));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    const sim::SocketFailReport& r = Host().SocketFailReports()[0];
    EXPECT_EQ(r.op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(r.mask, 0x5);
    EXPECT_EQ(r.address, 0x3007u);
    EXPECT_EQ(r.detail, 0xABu);
    EXPECT_EQ(theLM_Phapi.m_SocketFail[0].op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(theLM_Phapi.m_SocketFail[0].address, 0x3007u);
    EXPECT_EQ(theLM_Phapi.m_SocketFail[1].op, AlgorithmTypes::NONE);
    EXPECT_EQ(theLM_Phapi.m_SocketFail[2].address, 0x3007u);

    // With sockets held out by the engine, "none left" does not end the operation.
    EXPECT_TRUE(Engine().SetDutsState(0x2));
    EXPECT_TRUE(Engine().MisCompare(AlgorithmTypes::PROGRAM, 0x2, 0, 0));
    EXPECT_TRUE(Engine().MisCompare(AlgorithmTypes::PROGRAM, 0x0, 0, 0));
}

TEST_F(Primitives, MarkPagesOfABlock) {
    struct Case {
        u32 flags3;
        std::vector<int> pages;
    };
    const Case cases[] = {
        {0x00, {0, 1}},
        {0x10, {63}},
        {0x20, {62}},
        {0x40, {0}},
        {0x50, {0, 63}},
        {0x30, {62, 63}},
        {0x70, {0, 62, 63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags3);
        DestroyEngine();
        RecreateEngine(c.flags3);
        std::vector<int> pages;
        for (int k = 0; k < Engine().GetBBMarkPages(3); ++k) pages.push_back(Engine().GetRealBBMarkPage(3, k));
        EXPECT_EQ(pages, c.pages);
    }
}

TEST_F(Primitives, NewBadBlocksJoinTheTableOnActiveSocketsOnly) {
    Initialize();
    std::vector<u32> socket1 = {3, 1024, 5000, 7};
    std::vector<u32> socket3 = {3};
    Engine().m_NewBadCounts[1] = int(socket1.size());
    Engine().m_NewBadLists[1] = socket1.data();
    Engine().m_NewBadCounts[3] = int(socket3.size());
    Engine().m_NewBadLists[3] = socket3.data();
    Host().SocketFail(AlgorithmTypes::READ, 0x8, 0, 0);  // socket index 3 out

    std::vector<u8> info(1024, 0);
    Engine().AddNewBadBlocksToTable(info.data());
    EXPECT_EQ(info[3], 0x2);
    EXPECT_EQ(info[7], 0x2);
    int marked = 0;
    for (u8 b : info) marked += b != 0;
    EXPECT_EQ(marked, 2);  // 1024 and 5000 are not blocks of the device
    Engine().m_NewBadLists[1] = nullptr;
    Engine().m_NewBadLists[3] = nullptr;
}

TEST_F(Primitives, IsBlockBadOutsideTheDevice) {
    Initialize();
    Engine().m_PrimaryBadBlockInfo_p[1023] = 0x4;
    EXPECT_TRUE(Engine().IsBlockBad(2, 1023));
    EXPECT_FALSE(Engine().IsBlockBad(1, 1023));
    const sim::HostException e = Raised([&] { Engine().IsBlockBad(0, 1024); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "assert failed: nBlockNum<m_DevBlocks");
}

// Passes every bus access on to the simulator's bus and keeps the 16-bit writes.
class WriteRecorder final : public IoHooks {
public:
    explicit WriteRecorder(IoHooks& bus) : m_bus(bus) { IoHooksInstall(this); }
    ~WriteRecorder() { IoHooksInstall(&m_bus); }
    std::vector<u16> writes16;

    u32 Read(u32 address, unsigned width) override { return m_bus.Read(address, width); }
    void Write(u32 address, unsigned width, u32 value) override {
        if (width == 2) writes16.push_back(u16(value));
        m_bus.Write(address, width, value);
    }
    void CopyToBus(u32 address, const u8* source, u32 bytes) override { m_bus.CopyToBus(address, source, bytes); }
    void CopyFromBus(u8* destination, u32 address, u32 bytes) override {
        m_bus.CopyFromBus(destination, address, bytes);
    }
    u32 InterruptsMask() override { return m_bus.InterruptsMask(); }
    void InterruptsRestore(u32 previous) override { m_bus.InterruptsRestore(previous); }
    u32 ImmrGet() override { return m_bus.ImmrGet(); }
    void Spin(u32 turns) override { m_bus.Spin(turns); }

private:
    IoHooks& m_bus;
};

TEST_F(Primitives, SixteenBitPageDataGoesOutBigEndianFromAnyAddress) {
    // A 16-bit device takes image bytes b0 b1 as the bus word b0 << 8 | b1,
    // on every host and from a buffer at an odd address too.
    DestroyEngine();
    Parms().m_DataWidth = 16;
    RecreateEngine();
    Initialize();
    u8 buffer[5] = {0xEE, 0x12, 0x34, 0x56, 0x78};
    WriteRecorder recorder(Sim().GetBus());
    Engine().PageProgramGang(buffer + 1, 2);
    EXPECT_EQ(recorder.writes16, (std::vector<u16>{0x1234, 0x5678}));
}

// Image pages of this device: 2048 main bytes, then 64 spare bytes.
class ImageMarkCheck : public EngineFixture {
protected:
    ImageMarkCheck() : page(2112, 0xFF) {}
    std::vector<u8> page;
    u8* Spare() { return page.data() + 2048; }
    void Check(u16* codes, BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED) {
        u8* data[MAX_SOCKETS] = {page.data(), nullptr, nullptr, nullptr};
        if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
            data[0] = nullptr;
            data[2] = page.data();
        }
        Engine().CheckImageBadBlkmark(2112, data, mode, 9, 1, codes);
    }
};

TEST_F(ImageMarkCheck, DefaultPositionOnAnEightBitDevice) {
    Initialize();
    Check(nullptr);  // clean
    Spare()[1] = 0x00;
    Check(nullptr);  // not the mark position
    Spare()[0] = 0x00;
    const sim::HostException e = Raised([&] { Check(nullptr); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message,
              "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n");
    EXPECT_TRUE(EventLogHas("Datafile has invalid bad block mark: blk=9, page=1"));

    // A page without spare data, or once the program pass is done, is not examined.
    Engine().CheckImageBadBlkmark(2048, std::vector<u8*>{page.data(), nullptr, nullptr, nullptr}.data(),
                                  BadBlockMgr::DATA_MODE_SHARED, 9, 1, nullptr);
    Engine().m_bProgramDone = true;
    Check(nullptr);
}

TEST_F(ImageMarkCheck, CodeLists) {
    Initialize();
    struct Case {
        const char* what;
        std::vector<u16> codes;
        std::vector<std::pair<int, u8>> spare;  // bytes changed from 0xFF
        bool mark;
        int endIndex;
    };
    const Case cases[] = {
        {"word 1 marked", {0, 2, 15}, {{1, 0x00}}, true, 1},
        {"word 0 is not examined", {0, 2, 15}, {{0, 0x00}}, false, 2},
        {"one clean word proves the page clean", {1, 1, 15}, {{0, 0x00}}, false, 1},
        {"both words differ: undecided without an even code", {1, 1, 15}, {{0, 0x00}, {1, 0x12}}, true, 2},
        {"list that starts with the end", {15}, {}, true, 0},
        {"low byte mark", {4, 15}, {{0, 0x7F}}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(page.begin(), page.end(), 0xFF);
        for (const auto& b : c.spare) Spare()[b.first] = b.second;
        std::vector<u16> codes = c.codes;
        if (!c.mark) {
            Check(codes.data());
            continue;
        }
        const sim::HostException e = Raised([&] { Check(codes.data()); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Datafile has invalid bad block mark: blk=9, page=1 BBmark != NULL i =  " +
                                 std::to_string(c.endIndex) + "\n");
    }
    // Per-socket data names the socket of the buffer.
    std::fill(page.begin(), page.end(), 0xFF);
    Spare()[0] = 0;
    std::vector<u16> codes = {2, 15};
    const sim::HostException e = Raised([&] { Check(codes.data(), BadBlockMgr::DATA_MODE_PER_SOCKET); });
    EXPECT_EQ(e.message, "Datafile has invalid bad block mark: blk=9, page=1 skt=2 BBmark != NULL i =  0\n");
}

}  // namespace
}  // namespace enginetest
