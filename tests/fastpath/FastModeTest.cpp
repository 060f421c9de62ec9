// The page-engine loops of program, verify and blank check: which pages
// "Verify Level" covers, that every result is collected for the page that was
// started and reported with that page's address, that the sockets are never
// switched while the page engine runs, and that program and compare failures
// are never passed as success.
#include <cstring>

#include "DebugPrint.h"
#include "FastFixture.h"
#include "LeftOutScheme.h"

namespace fastpath {
namespace {

constexpr int kBlankCheck = 1;
constexpr int kProgram = 3;
constexpr int kVerify = 5;

class FastMode : public FastFixture {
protected:
    // A fresh programmer with a two-block image programmed on `generation`
    // (through the stream when `stream`), settings applied before Initialize.
    void Programmed(Generation generation, bool stream, const std::map<std::string, u32>& settings) {
        Fresh();
        for (const auto& s : settings) Host().SetSetting(s.first, s.second);
        MakeImage(2);
        SelectOnly(0, 2);
        Host().SetStreaming(stream);
        Start(generation, LeftOutScheme::kId);
        Host().SetCurrentOperation(kHostProgram);
        ASSERT_EQ(Program(0, 2, stream), 0);
        ASSERT_TRUE(TakeReports().empty());
        Host().SetCurrentOperation(kHostVerify);
    }
};

// 64 pages per block: "Verify Level" 10 covers pages 0 to 5 (64 / 10 = 6
// pages), 25 pages 0 to 15; the standard and streamed verify cover all 64.
TEST_F(FastMode, VerifyLevelLimitsOnlyTheFastVerify) {
    struct Case {
        const char* what;
        Generation generation;
        bool stream;
        u32 level;
        u32 flippedPage;
        bool reported;
    };
    const Case cases[] = {
        {"level 10 leaves page 6 out", Generation::kAccelerated, false, 10, 6, false},
        {"level 10 covers page 5", Generation::kAccelerated, false, 10, 5, true},
        {"level 25 leaves page 16 out", Generation::kAccelerated, false, 25, 16, false},
        {"level 25 covers page 15", Generation::kAccelerated, false, 25, 15, true},
        {"level 100 covers the last page", Generation::kAccelerated, false, 100, 63, true},
        {"plain window on the streamed FPGA runs the fast verify", Generation::kStreamed, false, 10, 6, false},
        {"the standard verify covers every page", Generation::kStandard, false, 10, 6, true},
        {"the streamed verify covers every page", Generation::kStreamed, true, 10, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Programmed(c.generation, c.stream, {{"Verify Level", c.level}});
        Device(1).AddReadFlip(1, c.flippedPage, 7, 0x10);
        EXPECT_EQ(Verify(0, 2, c.stream), 0);
        std::vector<Report> expected;
        if (c.reported) expected.push_back({kVerify, 0x2, 1u << 12 | c.flippedPage});
        EXPECT_EQ(TakeReports(), expected);
    }
}

TEST_F(FastMode, VerifyLevelLimitsTheFastBlankCheck) {
    struct Case {
        const char* what;
        Generation generation;
        u32 level;
        u32 dirtyPage;
        bool reported;
    };
    const Case cases[] = {
        {"level 10 leaves page 6 out", Generation::kAccelerated, 10, 6, false},
        {"level 10 covers page 5", Generation::kAccelerated, 10, 5, true},
        {"level 100 covers the last page", Generation::kStreamed, 100, 63, true},
        {"the standard blank check covers every page", Generation::kStandard, 10, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Host().SetSetting("Verify Level", c.level);
        SelectOnly(0, 2);
        Start(c.generation);
        std::vector<u8> page(kPageBytes, 0xFF);
        page[1000] = 0xFE;
        Device(3).PageLoad(1 * kPages + c.dirtyPage, page.data());
        EXPECT_EQ(Engine().BlankCheck(), 0);
        std::vector<Report> expected;
        // The standard path reports the first differing word: page + word index.
        const u32 word = c.generation == Generation::kStandard ? 1000 : 0;
        if (c.reported) expected.push_back({kBlankCheck, 0x8, (1u << 12 | c.dirtyPage) + word});
        EXPECT_EQ(TakeReports(), expected);
    }
}

// Without a host buffer for the blank pattern the blank check ends with the
// engine's memory error instead of reading through a null buffer.
TEST_F(FastMode, BlankCheckWithoutPatternBufferStopsWithMemoryError) {
    SelectOnly(0, 1);
    Start(Generation::kAccelerated);
    Host().SetMemAllocFailAt(1);
    try {
        Engine().BlankCheck();
        ADD_FAILURE() << "no error";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "No Enough Memory!");
    }
}

// A miscompare of a block's last compared page is reported once, with that
// page; the next block's first page brings no second report and no page -1.
TEST_F(FastMode, ResultsBelongToThePageThatWasStarted) {
    struct Case {
        const char* what;
        Generation generation;
        bool stream;
        u32 level;
        u32 lastPage;
    };
    const Case cases[] = {
        {"fast verify, every page", Generation::kAccelerated, false, 100, 63},
        {"fast verify, level 10", Generation::kAccelerated, false, 10, 5},
        {"streamed verify", Generation::kStreamed, true, 100, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Programmed(c.generation, c.stream, {{"Verify Level", c.level}});
        Device(0).AddReadFlip(0, c.lastPage, 3, 0x01);
        EXPECT_EQ(Verify(0, 2, c.stream), 0);
        EXPECT_EQ(TakeReports(), (std::vector<Report>{{kVerify, 0x1, c.lastPage}}));
    }
}

// With "Verify After Programming" the FPGA compares each page right after
// programming it, and a program-with-verify job skips the separate verify:
// the program pass must report what those compares found.
TEST_F(FastMode, InterleavedCompareFailuresAreReported) {
    struct Case {
        const char* what;
        u32 errorBitsAllowed;
        std::vector<Report> expected;
    };
    const Case cases[] = {
        {"three bit errors with none allowed", 0, {{kVerify, 0x2, 0}}},
        {"three bit errors with three allowed", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Host().SetSetting("Verify After Programming", 1);
        Host().SetSetting("Error bits allowed in one page", c.errorBitsAllowed);
        MakeImage(1);
        SelectOnly(0, 1);
        Start(Generation::kAccelerated);
        Host().SetCurrentOperation(kHostProgramWithVerify);
        // The first page's program: done, socket index 1 read back 3 bits wrong.
        Fpga().InjectPageEngineResult({0, 0x2, 0x3u << 4, false});
        EXPECT_EQ(Program(0, 1), 0);
        EXPECT_EQ(TakeReports(), c.expected);
        EXPECT_EQ(Verify(0, 1), 0);
        EXPECT_TRUE(DebugHas("Verify After Programming - Skip separate Verify"));
        EXPECT_TRUE(TakeReports().empty());
    }
}

// A page the engine writes itself (its own data per socket) is not seen by
// the FPGA's compare; with the separate verify skipped it is compared right
// after programming. The word compare reports page + word index.
TEST_F(FastMode, PerSocketPageIsComparedWhenTheSeparateVerifyIsSkipped) {
    Host().SetSetting("Verify After Programming", 1);
    MakeImage(1);
    SelectOnly(0, 1);
    LeftOut().pages = {{{0, 1}, 0x8}};
    Device(1).AddReadFlip(0, 1, 7, 0x04);
    Start(Generation::kAccelerated, LeftOutScheme::kId);
    Host().SetCurrentOperation(kHostProgramWithVerify);
    EXPECT_EQ(Program(0, 1), 0);
    EXPECT_EQ(Verify(0, 1), 0);
    EXPECT_EQ(TakeReports(), (std::vector<Report>{{kVerify, 0x2, (0u << 12 | 1) + 7}}));
}

// Records every change of the host's socket state that happens while the
// page engine is still running a page.
class EngineBusyWatch : public sim::HostListener {
public:
    explicit EngineBusyWatch(sim::NandFpga& fpga) : m_fpga(fpga) {}
    void OnSocketState(int socketIndex, bool active) override {
        ++changes;
        if (m_fpga.PageEngineRegister(0x80) & 0x1) ++whileBusy;
    }
    int changes = 0;
    int whileBusy = 0;

private:
    sim::NandFpga& m_fpga;
};

TEST_F(FastMode, SocketsChangeOnlyWhileThePageEngineIsIdle) {
    MakeImage(2);
    SelectOnly(0, 2);
    // Pages some sockets sit out: in a block, at a block's start and end.
    LeftOut().pages = {{{0, 2}, 0x2}, {{0, 3}, 0x4}, {{1, 0}, 0x8}, {{1, 63}, 0x1}};
    EngineBusyWatch watch(Fpga());
    Host().AddListener(&watch);
    Start(Generation::kAccelerated, LeftOutScheme::kId);
    Host().SetCurrentOperation(kHostProgram);
    EXPECT_EQ(Program(0, 2), 0);
    Host().SetCurrentOperation(kHostVerify);
    EXPECT_EQ(Verify(0, 2), 0);
    Host().RemoveListener(&watch);

    EXPECT_GT(watch.changes, 0);
    EXPECT_EQ(watch.whileBusy, 0);
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_TRUE(Device(1).PageErased(0 * kPages + 2));
    EXPECT_TRUE(Device(0).PageErased(1 * kPages + 63));
    EXPECT_FALSE(Device(0).PageErased(0 * kPages + 2));
    EXPECT_EQ(std::memcmp(DevicePage(3, 0, 2).data(), ImagePage(0, 2), kPageBytes), 0);
}

// A page with its own data per socket is written by the engine, not by the
// page engine: its program status must still be read, and a failure
// reported with that page.
TEST_F(FastMode, PerSocketPageProgramFailureIsReported) {
    const Generation generations[] = {Generation::kAccelerated, Generation::kStreamed};
    for (Generation generation : generations) {
        SCOPED_TRACE(GenerationName(generation));
        const bool stream = generation == Generation::kStreamed;
        Fresh();
        MakeImage(1);
        SelectOnly(0, 1);
        Host().SetStreaming(stream);
        LeftOut().pages = {{{0, 0}, 0x8}};
        Device(1).FailProgramOn(0);
        Start(generation, LeftOutScheme::kId);
        Host().SetCurrentOperation(kHostProgram);
        EXPECT_EQ(Program(0, 1, stream), 0);
        EXPECT_EQ(TakeReports(), (std::vector<Report>{{kProgram, 0x2, 0}}));
        EXPECT_EQ(Host().FailedMask(), 0x2);
    }
}

}  // namespace
}  // namespace fastpath
