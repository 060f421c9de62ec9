// A poll of one register through the bus (IoRead32Until) against the same
// poll made one read at a time: the clock, the last value and the number of
// reads agree, with the bus's busy hold ending at every place a read can
// meet it.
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

// A status register that reads busy until its device's end, with its own
// time per read, and counts the reads that reach it.
class StatusDevice final : public sim::BusDevice {
public:
    explicit StatusDevice(sim::VirtualClock& clock) : m_clock(clock) {}
    u64 doneNs = 0;
    u32 reached = 0;

    u32 Read(u32, unsigned) override {
        m_clock.Advance(kDeviceNs);
        ++reached;
        return m_clock.NowNs() < doneNs ? 0x20000 | kBusy : 0x20000;
    }
    void Write(u32, unsigned, u32) override {}

private:
    sim::VirtualClock& m_clock;
};

// One bus with the device behind it, the clock at `startNs` and the hold as
// the device would set it.
struct Board {
    sim::VirtualClock clock;
    sim::Bus bus{clock};
    StatusDevice device{clock};

    Board(u64 startNs, u64 doneNs, u64 holdUntilNs, u32 heldValue) {
        bus.Map(kRegister, 8, &device, kBusCycleNs);
        clock.Advance(startNs);
        device.doneNs = doneNs;
        bus.HoldRead(&device, kRegister, 4, heldValue, holdUntilNs, kDeviceNs);
    }
};

struct Outcome {
    u64 clockNs;
    u32 value;
    u32 reads;
    u32 reached;
};

Outcome OneReadAtATime(Board& b, u32 address, u32 mask, u32 match, u32 maxReads) {
    IoPoll poll{0, 0};
    while (poll.reads < maxReads) {
        poll.value = b.bus.Read(address, 4);
        ++poll.reads;
        if ((poll.value & mask) == match) break;
    }
    return {b.clock.NowNs(), poll.value, poll.reads, b.device.reached};
}

Outcome InOneCall(Board& b, u32 address, u32 mask, u32 match, u32 maxReads) {
    const IoPoll poll = b.bus.Read32Until(address, mask, match, maxReads);
    return {b.clock.NowNs(), poll.value, poll.reads, b.device.reached};
}

TEST(BusPoll, AgreesWithOneReadAtATimeWhereverTheHoldEnds) {
    // One read costs 80 ns (bus 40, device 40); a read is held while, once
    // charged, the clock stays below the hold's end.
    struct Case {
        const char* what;
        u64 startNs, doneNs, holdUntilNs;
        u32 heldValue, address, mask, match, maxReads;
        Outcome expect;
    };
    constexpr u32 kHeld = 0x20000 | kBusy;
    const Case cases[] = {
        // Reads 1-9 held (end 720), read 10 reaches the device at 800: idle.
        {"hold ends exactly at a read", 0, 800, 800, kHeld, kRegister, kStatus, 0, 100, {800, 0x20000, 10, 1}},
        // Reads 1-9 held, read 10 charged to 800 is below 801: held; read 11
        // reaches the device at 880.
        {"hold ends just after a read", 0, 801, 801, kHeld, kRegister, kStatus, 0, 100, {880, 0x20000, 11, 1}},
        {"hold ends inside a read", 0, 760, 760, kHeld, kRegister, kStatus, 0, 100, {800, 0x20000, 10, 1}},
        // The first read already reaches the device.
        {"first read not held", 1000, 1050, 1050, kHeld, kRegister, kStatus, 0, 100, {1080, 0x20000, 1, 1}},
        {"hold over before the poll", 2000, 1000, 1000, kHeld, kRegister, kStatus, 0, 100, {2080, 0x20000, 1, 1}},
        {"count runs out inside the hold", 0, 800, 800, kHeld, kRegister, kStatus, 0, 5, {400, kHeld, 5, 0}},
        {"count runs out at the hold's last read", 0, 800, 800, kHeld, kRegister, kStatus, 0, 9, {720, kHeld, 9, 0}},
        {"count runs out just after the hold", 0, 800, 800, kHeld, kRegister, kStatus, 0, 10, {800, 0x20000, 10, 1}},
        // The device stays busy beyond the hold: reads go on at the device.
        {"device busy past the hold", 0, 1000, 400, kHeld, kRegister, kStatus, 0, 100, {1040, 0x20000, 13, 9}},
        {"device never done", 0, ~u64(0), 400, kHeld, kRegister, kStatus, 0, 20, {1600, kHeld, 20, 16}},
        {"hold without end", 0, ~u64(0), ~u64(0), kHeld, kRegister, kStatus, 0, 1000001, {80000080, kHeld, 1000001, 0}},
        {"held value meets the condition", 0, 800, 800, kHeld, kRegister, kBusy, kBusy, 100, {80, kHeld, 1, 0}},
        {"opposite condition, met at the device", 0, 800, 0, kHeld, kRegister, kBusy, kBusy, 100, {80, kHeld, 1, 1}},
        {"another register", 0, 800, 800, kHeld, kOtherRegister, kStatus, 0, 100, {800, 0x20000, 10, 10}},
        {"no reads asked", 0, 800, 800, kHeld, kRegister, kStatus, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board single(c.startNs, c.doneNs, c.holdUntilNs, c.heldValue);
        Board batched(c.startNs, c.doneNs, c.holdUntilNs, c.heldValue);
        const Outcome one = OneReadAtATime(single, c.address, c.mask, c.match, c.maxReads);
        const Outcome all = InOneCall(batched, c.address, c.mask, c.match, c.maxReads);
        for (const Outcome& o : {one, all}) {
            EXPECT_EQ(o.clockNs, c.expect.clockNs);
            EXPECT_EQ(o.value, c.expect.value);
            EXPECT_EQ(o.reads, c.expect.reads);
            EXPECT_EQ(o.reached, c.expect.reached);
        }
    }
}

TEST(BusPoll, EmptyBusAnswersAllOnesToEveryRead) {
    IoHooksInstall(nullptr);
    const IoPoll never = IoRead32Until(kRegister, kStatus, 0, 7);
    EXPECT_EQ(never.value, 0xFFFFFFFFu);
    EXPECT_EQ(never.reads, 7u);
    const IoPoll first = IoRead32Until(kRegister, kBusy, kBusy, 7);
    EXPECT_EQ(first.value, 0xFFFFFFFFu);
    EXPECT_EQ(first.reads, 1u);
}

}  // namespace
