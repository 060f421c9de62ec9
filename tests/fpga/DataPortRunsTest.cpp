// The data-port runs of the register-access layer (RegAccess.h): the bus
// hands a run to the FPGA model, which takes at once what it can. Each case
// runs twice on a fresh standard programmer, once with the runs and once
// with the loops of single accesses they stand for, and everything the
// module or the devices can see afterwards must be the same: the answers,
// the clock after each run, the model's counters, the per-socket data
// registers, the stored pages and where the devices go on reading.
#include "FpgaFixture.h"

namespace fpgatest {
namespace {

// What a case leaves to be seen: each run's answers and the clock after it,
// then the model's counters and registers and the devices.
struct Outcome {
    std::vector<u64> seen;

    bool operator==(const Outcome& other) const { return seen == other.seen; }
};

class DataPortRuns : public FpgaFixture {
protected:
    DataPortRuns() : FpgaFixture(NandFpga::Generation::kStandard) {}

    using Case = void (DataPortRuns::*)();

    // The case on a fresh, powered and reset programmer, its runs batched or
    // one access at a time.
    Outcome Run(Case body, bool oneAtATime) {
        Start();
        m_outcome = Outcome{};
        m_oneAtATime = oneAtATime;
        (this->*body)();
        Finish();
        return m_outcome;
    }

    // A fresh standard programmer, powered and reset.
    void Start() {
        if (m_api) m_api->DeleteObj();
        m_api = nullptr;
        DropProgrammer();
        NewProgrammer(NandFpga::Generation::kStandard);
        RegisterHost();
        StartApi();
        PowerUp();
        Reset();
    }

    void Note(u64 value) { m_outcome.seen.push_back(value); }
    void NoteClock() { Note(Sim().Clock().NowNs()); }

    void Finish() {
        const NandFpga::Counters& stats = Fpga().Stats();
        Note(stats.gangWrites);
        Note(stats.gangReads);
        Note(stats.singleSocketReads);
        NoteClock();
        for (int s = 0; s < MAX_SOCKETS; ++s) Note(IoRead16(Host().FPGARegAddrGet(13 + s)));
        Note(IoRead16(CompareData()));  // the module reads the last compare word back
        // Where each device goes on: its next bytes one access at a time.
        for (int k = 0; k < 3; ++k) Note(IoRead16(Gang()));
        for (int s = 0; s < MAX_SOCKETS; ++s)
            for (u32 row : {kRow, kRow + 1})
                for (u8 byte : Stored(s, row)) Note(byte);
        NoteClock();
    }

    // Each run, or the loop of single accesses it stands for.
    template <typename Word>
    void WriteRun(u32 port, const Word* values, u32 count) {
        if (!m_oneAtATime) return IoWrite16Run(port, values, count);
        for (u32 i = 0; i < count; ++i) IoWrite16(port, values[i]);
    }
    template <typename Word>
    u32 WriteReadUntil(u32 writePort, u32 readPort, const Word* values, u32 count, u16& read) {
        if (!m_oneAtATime) return IoWriteRead16Until(writePort, readPort, values, count, read);
        read = 0;
        u32 i = 0;
        while (i < count && !read) {
            IoWrite16(writePort, values[i++]);
            read = IoRead16(readPort);
        }
        return i;
    }
    void ReadRun(u32 port, u16* values, u32 count) {
        if (!m_oneAtATime) return IoRead16Run(port, values, count);
        for (u32 i = 0; i < count; ++i) values[i] = IoRead16(port);
    }
    u32 ReadUntil(u32 port, u32 count, u16& read) {
        if (!m_oneAtATime) return IoRead16Until(port, count, read);
        read = 0;
        u32 i = 0;
        while (i < count && !read) {
            read = IoRead16(port);
            ++i;
        }
        return i;
    }

    u32 Gang() { return Host().GangDataPortGet(); }
    u32 CompareData() { return Host().CompareDataPortGet(); }
    u32 Single() { return Host().SingleSktBaseGet(); }

    // Gang compares of `values` from `first` to `end` in runs, each run's
    // count and answer noted, as the module's counting compare makes them.
    template <typename Word>
    void CompareInRuns(const Word* values, u32 first, u32 end) {
        for (u32 done = first; done < end;) {
            u16 miss = 0;
            const u32 made = WriteReadUntil(CompareData(), Gang(), values + done, end - done, miss);
            done += made;
            Note(made);
            Note(miss);
            NoteClock();
            if (miss) Note(IoRead16(Host().FPGARegAddrGet(13 + 1)));  // ends the model's read run
        }
    }
    void ReadFromColumn(u32 row, u32 column) {
        ASSERT_LT(ReadSetUp(row, column).reads, kReadPolls);
    }

public:
    // ---- the cases (public for the table of their pointers) ----
    void ProgramPastTheWaitingRoom() {
        // 5000 data cycles: past the page's end and past the 4096 the model
        // keeps waiting, in runs of bytes and of words, one single cycle between.
        const std::vector<u8> bytes = Pattern(3, 3000);
        std::vector<u16> words(2000);
        for (u32 i = 0; i < words.size(); ++i) words[i] = u16(0x5A00 | (i * 13));
        Command(0x80);
        FullAddress(0, kRow);
        WriteRun(Gang(), bytes.data(), 1);
        NoteClock();
        IoWrite16(Gang(), 0x77);
        WriteRun(Gang(), bytes.data() + 1, 2999);
        NoteClock();
        WriteRun(Gang(), words.data(), 2000);
        NoteClock();
        WriteRun(Gang(), words.data(), 0);
        Command(0x10);
        IoSpin(10);
        Note(u64(ProgramStatus(kProgramPolls, 10).failing));
    }
    void CompareAcrossThePageEnd() {
        std::vector<u8> page = Pattern(4);
        ASSERT_EQ(ProgramPage(kRow, page.data()).failing, 0);
        Device(1).AddReadFlip(kRow / kPagesPerBlock, kRow % kPagesPerBlock, 700, 0x10);
        // Socket index 3's first byte: the run's first read, made before any run goes.
        Device(3).AddReadFlip(kRow / kPagesPerBlock, kRow % kPagesPerBlock, 0, 0x01);
        Device(3).AddReadFlip(kRow / kPagesPerBlock, kRow % kPagesPerBlock, 1301, 0x40);
        page.resize(kPageBytes + 6, 0xFF);
        page[kPageBytes - 1] ^= 0x80;  // the page's last byte differs everywhere
        ReadFromColumn(kRow, 0);
        CompareSetUp(0, 0xFF00);
        CompareInRuns(page.data(), 0, kPageBytes + 6);
    }
    void CompareWordsFromTheMiddle() {
        const std::vector<u8> page = Pattern(5);
        ASSERT_EQ(ProgramPage(kRow, page.data()).failing, 0);
        std::vector<u16> words(kPageBytes);
        for (u32 i = 0; i < kPageBytes; ++i) words[i] = u16(0xFF00 | page[i]);
        words[1500] = u16(0x7F00 | page[1500]);  // differs on lines 8-15 only
        ReadFromColumn(kRow, 1000);
        CompareSetUp(0, 0);
        Note(IoRead16(Gang()));  // the first read already made, the run going
        CompareInRuns(words.data() + 1000, 1, kPageBytes - 1000);
    }
    void BlankReadsUntilADifference() {
        const std::vector<u8> page(kPageBytes, 0xFF);
        std::vector<u8> programmed = page;
        programmed[9] = 0xFE;
        programmed[kPageBytes - 1] = 0x7F;
        ASSERT_EQ(ProgramPage(kRow, programmed.data()).failing, 0);
        ReadFromColumn(kRow, 0);
        CompareSetUp(0xFFFF, 0);
        u16 differing = 0;
        Note(ReadUntil(Gang(), 7, differing));  // a count that is no whole number of fours
        Note(differing);
        for (u32 done = 7; done < kPageBytes;) {
            done += ReadUntil(Gang(), kPageBytes - done, differing);
            Note(done);
            Note(differing);
            NoteClock();
        }
        u16 none = 1;
        Note(ReadUntil(Gang(), 0, none));
        Note(none);
    }
    void SingleSocketReadsPastTheEnd() {
        const std::vector<u8> page = Pattern(6);
        ASSERT_EQ(ProgramPage(kRow, page.data()).failing, 0);
        ReadFromColumn(kRow, 2000);
        Fpga().SetActiveSockets(0x6);  // the lowest active socket answers
        std::vector<u16> read(200, 0);
        Note(IoRead16(Single()));
        ReadRun(Single(), read.data(), 150);
        NoteClock();
        for (u16 word : read) Note(word);
    }
    void StuckBitsOnTheGangPort() {
        const std::vector<u8> page = Pattern(7);
        ASSERT_EQ(ProgramPage(kRow, page.data()).failing, 0);
        ReadFromColumn(kRow, 0);
        Fpga().SetStuckBits(Gang(), 0x0004);  // socket index 2 misses on every word
        CompareSetUp(0, 0xFF00);
        CompareInRuns(page.data(), 0, 40);
    }
    void PerSocketCompare() {
        const std::vector<u8> page = Pattern(8);
        ASSERT_EQ(ProgramPage(kRow, page.data()).failing, 0);
        ReadFromColumn(kRow, 0);
        CompareSetUp(0, 0xFF00);
        CompareInRuns(page.data(), 0, 40);
        // Each socket compares with its own register 0-3: socket index 2's
        // word differs.
        for (int s = 0; s < MAX_SOCKETS; ++s) IoWrite16(Host().FPGARegAddrGet(s), u16(0xFF00 | page[40]));
        IoWrite16(Host().FPGARegAddrGet(2), 0);
        const u32 reg26 = Host().FPGARegAddrGet(26);
        const u16 mode = IoRead16(reg26);
        IoWrite16(reg26, u16(mode | 0x8));
        u16 differing = 0;
        Note(ReadUntil(Gang(), 10, differing));
        Note(differing);
        IoWrite16(reg26, mode);
        NoteClock();
    }

protected:
    static constexpr u32 kRow = 5 * kPagesPerBlock + 2;
    Outcome m_outcome;
    bool m_oneAtATime = false;
};

TEST_F(DataPortRuns, BatchedRunsLeaveWhatSingleAccessesLeave) {
    const struct {
        const char* what;
        Case body;
    } cases[] = {
        {"program data past the page and the waiting room", &DataPortRuns::ProgramPastTheWaitingRoom},
        {"compare with flipped bits, across the page's end", &DataPortRuns::CompareAcrossThePageEnd},
        {"compare words from the middle, the run already going", &DataPortRuns::CompareWordsFromTheMiddle},
        {"blank reads until a difference, and a count of 0", &DataPortRuns::BlankReadsUntilADifference},
        {"single-socket reads past the page's end", &DataPortRuns::SingleSocketReadsPastTheEnd},
        {"stuck bits on the gang port", &DataPortRuns::StuckBitsOnTheGangPort},
        {"per-socket compare", &DataPortRuns::PerSocketCompare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome batched = Run(c.body, false);
        const Outcome single = Run(c.body, true);
        EXPECT_GT(batched.seen.size(), 2 * kPageBytes);
        EXPECT_TRUE(batched == single);
        for (size_t i = 0; i < std::min(batched.seen.size(), single.seen.size()); ++i) {
            if (batched.seen[i] != single.seen[i]) {
                ADD_FAILURE() << "first difference at " << i << ": " << batched.seen[i] << " vs " << single.seen[i];
                break;
            }
        }
    }
}

// What the runs answer, worked out from the page and the faults, and what
// they cost: every access of a run one bus cycle of the chip select.
TEST_F(DataPortRuns, RunsStopAtTheWordThatDiffers) {
    Start();
    std::vector<u8> page = Pattern(9);
    page[3] = 0xFE;
    ASSERT_EQ(ProgramPage(kRow, page.data()).failing, 0);
    Device(1).AddReadFlip(kRow / kPagesPerBlock, kRow % kPagesPerBlock, 700, 0x10);
    ReadFromColumn(kRow, 0);
    page.push_back(0x00);
    const u64 before = Sim().Clock().NowNs();
    IoWrite16(CompareData(), page[0]);
    const u64 access = (Sim().Clock().NowNs() - before);
    ASSERT_GT(access, 0u);
    CompareSetUp(0, 0xFF00);
    struct Step {
        u32 count, made;
        u16 miss;
    };
    const Step steps[] = {
        {0, 0, 0},                         // nothing to do
        {700, 700, 0},                     // every word alike
        {kPageBytes - 700, 1, 0x2},        // socket index 1's flipped byte
        {10, 10, 0},                       // on after the miss
        {kPageBytes - 711 + 1, kPageBytes - 711 + 1, 0x0F},  // past the end, erased, not 0x00
    };
    u32 done = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(done);
        const u64 start = Sim().Clock().NowNs();
        u16 miss = 0xBEEF;
        const u32 made = IoWriteRead16Until(CompareData(), Gang(), page.data() + done, step.count, miss);
        EXPECT_EQ(made, step.made);
        EXPECT_EQ(miss, step.miss);
        EXPECT_EQ(Sim().Clock().NowNs() - start, 2 * made * access);
        done += made;
    }
    // A blank check of the same page from the start: byte 3 is not erased.
    ReadFromColumn(kRow, 0);
    CompareSetUp(0xFFFF, 0);
    u16 differing = 0;
    EXPECT_EQ(IoRead16Until(Gang(), kPageBytes, differing), 1u);  // Pattern(9) starts with 0x17
    EXPECT_EQ(differing, 0x0F);
}

// The counting compare goes on after each miss, reading the data registers
// of the sockets that differ: the bit errors counted per socket, from bytes
// and from words alike.
TEST_F(DataPortRuns, CountingCompareCountsEveryMissOfThePage) {
    Start();
    const std::vector<u8> page = Pattern(10);
    ASSERT_EQ(ProgramPage(kRow, page.data()).failing, 0);
    const u32 block = kRow / kPagesPerBlock, inBlock = kRow % kPagesPerBlock;
    Device(1).AddReadFlip(block, inBlock, 100, 0x01);
    Device(1).AddReadFlip(block, inBlock, 900, 0x30);  // its third bit error, at word 900
    Device(2).AddReadFlip(block, inBlock, 2000, 0x80);
    Device(3).AddReadFlip(block, inBlock, 5, 0x0F);  // four at once
    std::vector<u16> words(kPageBytes);
    for (u32 i = 0; i < kPageBytes; ++i) words[i] = u16(0xFF00 | page[i]);
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "words" : "bytes");
        ReadFromColumn(kRow, 0);
        IoWrite16(Host().CompareMaskPortGet(), 0);
        u32 results[MAX_SOCKETS] = {0, 0, 0, 0};
        const u16 over = wide ? Api().DataCompareBuff16(words.data(), kPageBytes, 2, results)
                              : Api().DataCompareBuff8(page.data(), kPageBytes, 2, results);
        EXPECT_EQ(over, 0xA);
        EXPECT_EQ(results[0], 0u);
        EXPECT_EQ(results[1], 900u | 3u << 24);
        EXPECT_EQ(results[2], 0u);
        EXPECT_EQ(results[3], 5u | 4u << 24);
    }
}

// With no simulator the runs are the loops on an empty bus: every read all ones.
TEST(DataPortRunsEmptyBus, EveryReadIsAllOnes) {
    IoHooksInstall(nullptr);
    const u8 bytes[3] = {1, 2, 3};
    u16 read = 0;
    EXPECT_EQ(IoWriteRead16Until(0x1000, 0x1002, bytes, 3, read), 1u);
    EXPECT_EQ(read, 0xFFFF);
    EXPECT_EQ(IoRead16Until(0x1000, 5, read), 1u);
    EXPECT_EQ(read, 0xFFFF);
    EXPECT_EQ(IoRead16Until(0x1000, 0, read), 0u);
    EXPECT_EQ(read, 0);
    u16 words[4] = {0, 0, 0, 0};
    IoRead16Run(0x1000, words, 3);
    EXPECT_EQ(std::vector<u16>(words, words + 4), (std::vector<u16>{0xFFFF, 0xFFFF, 0xFFFF, 0}));
    IoWrite16Run(0x1000, bytes, 3);
}

}  // namespace
}  // namespace fpgatest
