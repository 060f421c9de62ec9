// The operating-system stand-in: what the module's signal protocol relies on.
#include <gtest/gtest.h>

#include <cstring>

#include "Ose.h"
#include "SimProgrammer.h"

namespace {

using sim::Ose;
using namespace std::chrono_literals;

// The first entry is how many signal numbers follow, and a count of 0 admits every signal.
const SIGSELECT kAny[] = {0};

// Copies the leading word out of the buffer, so no union member has to exist for the number. The
// caller still owns the signal.
SIGSELECT NumberOf(union SIGNAL* sig) {
    SIGSELECT number;
    std::memcpy(&number, sig, sizeof number);
    return number;
}

// The test thread is itself attached as a process, so it can send, receive and be answered.
// Resetting around each test lets the buffer counts below be exact.
class OseTest : public ::testing::Test {
protected:
    void SetUp() override {
        Ose::Reset();
        self = Ose::AttachCurrentThread("test");
    }
    void TearDown() override { Ose::Reset(); }

    // Sending passes the buffer to the receiver and nulls the caller's pointer, so the sender must
    // not free it.
    void SendTo(PROCESS to, SIGSELECT number) {
        union SIGNAL* sig = alloc(sizeof(SIGSELECT), number);
        send(&sig, to);
        EXPECT_EQ(sig, nullptr);
    }

    PROCESS self = 0;
};

TEST_F(OseTest, AllocGivesZeroedBufferWithItsNumberAndIsTracked) {
    union SIGNAL* small = alloc(1, 77);  // never smaller than the number word
    union SIGNAL* big = alloc(64, 3);
    EXPECT_EQ(Ose::BufferSize(small), sizeof(SIGSELECT));
    EXPECT_EQ(Ose::BufferSize(big), 64u);
    EXPECT_EQ(NumberOf(small), 77u);
    EXPECT_EQ(NumberOf(big), 3u);
    const u8* bytes = reinterpret_cast<const u8*>(big);
    // Starts behind the number word, which is not zero.
    for (size_t at = sizeof(SIGSELECT); at < 64; ++at) EXPECT_EQ(bytes[at], 0) << at;
    EXPECT_EQ(Ose::LiveBuffers(), 2u);

    free_buf(&small);
    free_buf(&big);
    EXPECT_EQ(small, nullptr);
    EXPECT_EQ(Ose::LiveBuffers(), 0u);
    EXPECT_EQ(Ose::BufferErrors(), 0u);
}

TEST_F(OseTest, SelectiveReceiveLeavesOtherSignalsQueuedInOrder) {
    // The queue is 7 4 3 9 3. Taking a 3 leaves 7 4 9 3, and taking 9 or 4 then finds the 4 first
    // and leaves 7 9 3.
    for (SIGSELECT number : {7u, 4u, 3u, 9u, 3u}) SendTo(self, number);

    const SIGSELECT onlyThree[] = {1, 3};
    union SIGNAL* first = Ose::ReceiveFor(onlyThree, 5s);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(NumberOf(first), 3u);
    EXPECT_EQ(sender(&first), self);
    free_buf(&first);

    const SIGSELECT fourOrNine[] = {2, 9, 4};
    union SIGNAL* second = Ose::ReceiveFor(fourOrNine, 5s);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(NumberOf(second), 4u);  // queue order, not selection order
    free_buf(&second);

    std::vector<SIGSELECT> rest;
    // With no time to wait, an empty queue gives null at once and ends the loop.
    while (union SIGNAL* sig = Ose::ReceiveFor(kAny, 0ms)) {
        rest.push_back(NumberOf(sig));
        free_buf(&sig);
    }
    EXPECT_EQ(rest, (std::vector<SIGSELECT>{7, 9, 3}));
    EXPECT_EQ(Ose::LiveBuffers(), 0u);
}

TEST_F(OseTest, ProcessAnswersTheSenderOfWhatItReceives) {
    PROCESS block = Ose::CreateBlock("echo");
    PROCESS echo = Ose::CreateProcess(
        "echo",
        [] {
            for (;;) {
                union SIGNAL* in = receive(kAny);
                union SIGNAL* out = alloc(sizeof(SIGSELECT), NumberOf(in) + 100);
                // The sender is read from the received buffer, so that buffer may be freed only
                // after this line.
                send(&out, sender(&in));
                free_buf(&in);
            }
        },
        13, 4000, block);
    EXPECT_EQ(get_bid(echo), block);
    SendTo(echo, 5);
    union SIGNAL* answer = Ose::ReceiveFor(kAny, 10s);
    ASSERT_NE(answer, nullptr);
    // 5 went out and the process adds 100.
    EXPECT_EQ(NumberOf(answer), 105u);
    EXPECT_EQ(sender(&answer), echo);
    free_buf(&answer);

    Ose::ProcessInfo info = Ose::Info(echo);
    EXPECT_EQ(info.name, "echo");
    EXPECT_EQ(info.priority, 13u);
    EXPECT_EQ(info.stackSize, 4000u);
}

TEST_F(OseTest, KillingABlockEndsEveryProcessInItAndFreesTheirQueues) {
    PROCESS block = Ose::CreateBlock("module");
    // Its selection never matches the signal sent below, so that buffer is still in the queue when
    // the block is killed.
    PROCESS waiter = Ose::CreateProcess(
        "waiter",
        [] {
            const SIGSELECT never[] = {1, 999};
            receive(never);
        },
        13, 4000, block);
    PROCESS killer = Ose::CreateProcess(
        "killer",
        [] {
            receive(kAny);  // held, not freed: the system frees it with the process
            // The block includes the caller, so this process ends here too.
            kill_proc(get_bid(current_process()));
        },
        20, 0x1000, block);
    SendTo(waiter, 1);  // stays queued: the waiter admits only 999
    SendTo(killer, 252);

    // The kill happens on another process, so end reasons and buffer counts are read only after
    // the whole block has ended.
    ASSERT_TRUE(Ose::WaitEnded(block, 10s));
    EXPECT_EQ(Ose::Info(waiter).endReason, "killed");
    EXPECT_EQ(Ose::Info(killer).endReason, "killed");
    EXPECT_FALSE(Ose::Alive(waiter));
    EXPECT_EQ(Ose::LiveBuffers(), 0u);

    // a signal to an ended process is dropped, not kept
    SendTo(waiter, 4);
    EXPECT_EQ(Ose::LiveBuffers(), 0u);
    // The test's own process is not in the killed block.
    EXPECT_TRUE(Ose::Alive(self));
}

TEST_F(OseTest, DelayAdvancesSimulatedTimeNotRealTime) {
    // No programmer exists yet, so the system's internal clock takes the 1500 ms.
    delay(1500);
    EXPECT_EQ(Ose::InternalClockMs(), 1500u);

    sim::SimProgrammer programmer;
    u64 before = programmer.Clock().NowNs();
    delay(250);
    // Once a programmer exists its clock moves instead: 250 ms is 250,000,000 ns.
    EXPECT_EQ(programmer.Clock().NowNs() - before, 250u * 1000 * 1000);

    u32 hooked = 0;
    // The hook is handed the length of the delay in milliseconds.
    Ose::SetDelayHook([&](OSTIME ms) { hooked += ms; });
    delay(40);
    EXPECT_EQ(hooked, 40u);
}

}  // namespace
