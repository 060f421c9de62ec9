// A poll of one register through the bus (IoRead32Until) against the same
// poll made one read at a time: the clock, the last value and the number of
// reads agree, with the bus's busy hold, or what the device knows ahead,
// ending at every place a read can meet it.
#include <gtest/gtest.h>

#include "Bus.h"
#include "RegAccess.h"

namespace {

constexpr u32 kRegister = 0x1000;
constexpr u32 kOtherRegister = 0x1004;
constexpr u32 kBusCycleNs = 40;
constexpr u32 kDeviceNs = 40;  // the device's own time per read
constexpr u32 kBusy = 0x1;
constexpr u32 kStatus = 0xFF;

constexpr u32 kIdle = 0x20000;
constexpr u32 kHeld = kIdle | kBusy;

// A status register that reads busy until its device's end, with its own
// time per read, and counts the reads that reach it. It may tell the bus its
// reads ahead.
class StatusDevice final : public sim::BusDevice {
public:
    explicit StatusDevice(sim::VirtualClock& clock) : m_clock(clock) {}
    u64 doneNs = 0;
    bool knowsAhead = false;
    u32 reached = 0;

    u32 Read(u32, unsigned) override {
        m_clock.Advance(kDeviceNs);
        ++reached;
        return m_clock.NowNs() < doneNs ? kHeld : kIdle;
    }
    void Write(u32, unsigned, u32) override {}
    KnownReads ReadsAhead(u32 address, unsigned width) override {
        if (!knowsAhead || address != kRegister || width != 4) return KnownReads{};
        if (m_clock.NowNs() < doneNs) return KnownReads{kHeld, doneNs, kDeviceNs};
        return KnownReads{kIdle, ~u64(0), kDeviceNs};
    }

private:
    sim::VirtualClock& m_clock;
};

// One bus with the device behind it, the clock at `startNs` and the hold as
// the device would set it.
struct Board {
    sim::VirtualClock clock;
    sim::Bus bus{clock};
    StatusDevice device{clock};

    Board(u64 startNs, u64 doneNs, u64 holdUntilNs, bool knowsAhead) {
        bus.Map(kRegister, 8, &device, kBusCycleNs);
        clock.Advance(startNs);
        device.doneNs = doneNs;
        device.knowsAhead = knowsAhead;
        if (holdUntilNs) bus.HoldRead(&device, kRegister, 4, kHeld, holdUntilNs, kDeviceNs);
    }
};

struct Outcome {
    u64 clockNs;
    u32 value;
    u32 reads;
    u32 reached;  // reads that reached the device
};

Outcome OneReadAtATime(Board& b, u32 address, IoCondition until, u32 maxReads) {
    IoPoll poll{0, 0};
    while (poll.reads < maxReads) {
        poll.value = b.bus.Read(address, 4);
        ++poll.reads;
        if (((poll.value & until.mask) == until.match) != until.differs) break;
    }
    return {b.clock.NowNs(), poll.value, poll.reads, b.device.reached};
}

Outcome InOneCall(Board& b, u32 address, IoCondition until, u32 maxReads) {
    const IoPoll poll = b.bus.Read32Until(address, until, maxReads);
    return {b.clock.NowNs(), poll.value, poll.reads, b.device.reached};
}

TEST(BusPoll, AgreesWithOneReadAtATimeWhereverTheKnownReadsEnd) {
    // One read costs 80 ns (bus 40, device 40); a read is held while, once
    // charged, the clock stays below the hold's end (holdUntilNs 0: no hold).
    struct Case {
        const char* what;
        u64 startNs, doneNs, holdUntilNs;
        bool knowsAhead;
        u32 address;
        IoCondition until;
        u32 maxReads;
        Outcome expect;
    };
    const IoCondition idle = IoMaskedEquals(kStatus, 0);
    const Case cases[] = {
        // Reads 1-9 held (end 720), read 10 reaches the device at 800: idle.
        {"hold ends exactly at a read", 0, 800, 800, false, kRegister, idle, 100, {800, kIdle, 10, 1}},
        // Reads 1-9 held, read 10 charged to 800 is below 801: held; read 11
        // reaches the device at 880.
        {"hold ends just after a read", 0, 801, 801, false, kRegister, idle, 100, {880, kIdle, 11, 1}},
        {"hold ends inside a read", 0, 760, 760, false, kRegister, idle, 100, {800, kIdle, 10, 1}},
        // The first read already reaches the device.
        {"first read not held", 1000, 1050, 1050, false, kRegister, idle, 100, {1080, kIdle, 1, 1}},
        {"hold over before the poll", 2000, 1000, 1000, false, kRegister, idle, 100, {2080, kIdle, 1, 1}},
        {"count runs out inside the hold", 0, 800, 800, false, kRegister, idle, 5, {400, kHeld, 5, 0}},
        {"count runs out at the hold's last read", 0, 800, 800, false, kRegister, idle, 9, {720, kHeld, 9, 0}},
        {"count runs out just after the hold", 0, 800, 800, false, kRegister, idle, 10, {800, kIdle, 10, 1}},
        // The device stays busy beyond the hold: reads 5-13 reach it.
        {"device busy past the hold", 0, 1000, 400, false, kRegister, idle, 100, {1040, kIdle, 13, 9}},
        {"device never done", 0, ~u64(0), 400, false, kRegister, idle, 20, {1600, kHeld, 20, 16}},
        {"hold without end", 0, ~u64(0), ~u64(0), false, kRegister, idle, 1000001, {80000080, kHeld, 1000001, 0}},
        {"held value meets the condition", 0, 800, 800, false, kRegister, IoMaskedEquals(kBusy, kBusy), 100,
         {80, kHeld, 1, 0}},
        {"condition met at the device", 0, 800, 0, false, kRegister, IoMaskedEquals(kBusy, kBusy), 100,
         {80, kHeld, 1, 1}},
        {"another register", 0, 800, 800, false, kOtherRegister, idle, 100, {800, kIdle, 10, 10}},
        {"no reads asked", 0, 800, 800, false, kRegister, idle, 0, {0, 0, 0, 0}},
        // The device's own knowledge, without a hold.
        {"device knows, ends exactly at a read", 0, 800, 0, true, kRegister, idle, 100, {800, kIdle, 10, 1}},
        {"device knows, count runs out", 0, 800, 0, true, kRegister, idle, 5, {400, kHeld, 5, 0}},
        {"device knows, poll for a change never met", 0, 0, 0, true, kRegister, IoMaskedDiffers(~0u, kIdle), 50,
         {4000, kIdle, 50, 0}},
        {"device knows, change met at once", 0, 0, 0, true, kRegister, IoMaskedDiffers(kBusy, kBusy), 50,
         {80, kIdle, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board single(c.startNs, c.doneNs, c.holdUntilNs, c.knowsAhead);
        Board batched(c.startNs, c.doneNs, c.holdUntilNs, c.knowsAhead);
        const Outcome one = OneReadAtATime(single, c.address, c.until, c.maxReads);
        const Outcome all = InOneCall(batched, c.address, c.until, c.maxReads);
        for (const Outcome& o : {one, all}) {
            EXPECT_EQ(o.clockNs, c.expect.clockNs);
            EXPECT_EQ(o.value, c.expect.value);
            EXPECT_EQ(o.reads, c.expect.reads);
        }
        // The reads that still reach the device in one call.
        EXPECT_EQ(all.reached, c.expect.reached);
    }
}

TEST(BusPoll, EmptyBusAnswersAllOnesToEveryRead) {
    IoHooksInstall(nullptr);
    const IoPoll never = IoRead32Until(kRegister, IoMaskedEquals(kStatus, 0), 7);
    EXPECT_EQ(never.value, 0xFFFFFFFFu);
    EXPECT_EQ(never.reads, 7u);
    const IoPoll first = IoRead32Until(kRegister, IoMaskedDiffers(kBusy, 0), 7);
    EXPECT_EQ(first.value, 0xFFFFFFFFu);
    EXPECT_EQ(first.reads, 1u);
}

}  // namespace
