// The host stand-in and the simulated board registers, where their behaviour
// is ours to define and other tests rely on it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AddressMap.h"
#include "RegAccess.h"
#include "SimProgrammer.h"

namespace {

// Drives the simulated programmer and its host stub straight, without the programmer services in
// between. Each test gets a fresh programmer, sets up one facet of the host through its setters,
// makes the calls that code under test would make, and then reads the stub's records back. Sockets
// appear in two numberings: masks and SetSocketPresent use an index from 0, while SocketStateSet
// and SocketActiveGet use host numbers from 1 that run the other way. The last tests go through
// the bus and the virtual clock, so no real time passes.
class HostStand : public ::testing::Test {
protected:
    sim::SimProgrammer programmer;
    sim::HostStub& host = programmer.Host();
};

TEST_F(HostStand, SocketFailAnswersFalseWhenNoSocketIsLeft) {
    // Index 0 leaves the job without a failure, which is why bit 0 is absent from the failed mask
    // checked at the end.
    host.SetSocketPresent(0, false);
    EXPECT_TRUE(host.SocketFail(AlgorithmTypes::PROGRAM, 0x2, 0x5003, 0xAA));
    host.SocketStateSet(4, 2);  // socket index 2, out for a while: still in the job
    EXPECT_TRUE(host.SocketFail(AlgorithmTypes::ERASE, 0x8, 0x5000, 0));
    // Indexes 1 and 3 have failed and 0 is absent, so failing index 2 empties the job and the
    // answer turns false. The report is still recorded, giving three, and the failed bits add up
    // as 0x2 + 0x8 + 0x4 = 0xE.
    EXPECT_FALSE(host.SocketFail(AlgorithmTypes::VERIFY, 0x4, 0, 1));
    ASSERT_EQ(host.SocketFailReports().size(), 3u);
    const sim::SocketFailReport& first = host.SocketFailReports()[0];
    EXPECT_EQ(first.op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(first.mask, 0x2);
    EXPECT_EQ(first.address, 0x5003u);
    EXPECT_EQ(first.detail, 0xAAu);
    EXPECT_EQ(host.FailedMask(), 0xE);
}

TEST_F(HostStand, SocketNumbersCountFromTheOtherEnd) {
    // The state comes first and the host socket second. Host socket n is index 4 - n, so host
    // socket 1 clears bit 3 and the active mask drops from 0xF to 0x7.
    host.SocketStateSet(4, 1);  // host socket 1 = socket index 3
    EXPECT_EQ(host.SocketActiveGet(1), 0);
    EXPECT_EQ(host.SocketActiveGet(4), 1);
    EXPECT_EQ(host.ActiveMask(), 0x7);
    host.SocketStateSet(1, 1);
    EXPECT_EQ(host.SocketActiveGet(1), 1);
    // Host numbers run from 1 to 4; the numbers on either side answer 0 like an inactive socket.
    EXPECT_EQ(host.SocketActiveGet(0), 0);
    EXPECT_EQ(host.SocketActiveGet(5), 0);
    EXPECT_EQ(IoRead16(sim::addr::FpgaReg(6)) >> 12, 0xF);
}

TEST_F(HostStand, BlockFlagsTakeEffectAtOnce) {
    EXPECT_TRUE(host.GetBlockFlag(1, 700));
    host.SetBlockFlag(1, 700, 0);
    // The new value is visible before any commit. A commit only adds to the count here, even when
    // nothing has changed since the last one.
    EXPECT_FALSE(host.GetBlockFlag(1, 700));
    EXPECT_TRUE(host.GetBlockFlag(0, 700));  // erase selection apart
    host.CommitBlockFlags();
    host.CommitBlockFlags();
    EXPECT_EQ(host.CommitBlockFlagsCount(), 2u);
    EXPECT_EQ(host.BlocksFlagOff(1, 1024), std::vector<u32>{700});
    host.SetAllBlockFlags(0, false);
    EXPECT_FALSE(host.GetBlockFlag(0, 3));
}

TEST_F(HostStand, MemoryIsCountedAndCanFail) {
    void* a = host.MemAlloc(100);
    // A request for zero bytes still yields a pointer of its own, which counts as live and has to
    // be freed.
    void* b = host.MemAlloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(host.LiveAllocations(), 2u);
    host.MemFree(a);
    host.MemFree(a);  // twice: not ours any more, left alone
    EXPECT_EQ(host.BadFrees(), 1u);
    // The count starts at this call, not at the first allocation of the test: the next request
    // succeeds and the one after it answers null. The failed request adds nothing to the live
    // count, so freeing b and c brings it to 0.
    host.SetMemAllocFailAt(2);
    void* c = host.MemAlloc(8);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(host.MemAlloc(8), nullptr);
    host.MemFree(b);
    host.MemFree(c);
    EXPECT_EQ(host.LiveAllocations(), 0u);
}

TEST_F(HostStand, ImageReadsCopyOrPointAndStopAtTheEnd) {
    host.SetImage({1, 2, 3, 4, 5, 6});
    u8 buffer[4] = {0, 0, 0, 0};
    u8* data = buffer;
    // The image has six bytes, so a read of four at offset 4 is cut to two and the rest of the
    // buffer keeps its zeros. A read that starts at the end answers 0.
    EXPECT_EQ(host.ImageDataRead(4, &data, 4), 2u);
    EXPECT_EQ(data, buffer);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(buffer[1], 6);
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(host.ImageDataRead(6, &data, 1), 0u);
    host.SetImageReadInPlace(true);
    EXPECT_EQ(host.ImageDataRead(1, &data, 2), 2u);
    EXPECT_EQ(data[0], 2);
    EXPECT_EQ(host.ImageDataRead(0, nullptr, 2), 0u);
}

TEST_F(HostStand, SettingsAndStrings) {
    host.SetSetting("Bad block handling type", 0x23);
    u32 value = 5;
    // A missing setting leaves the caller's value alone, so a default stored beforehand survives.
    // The query is recorded all the same and is one of the three counted below.
    EXPECT_FALSE(host.SpecialFeatureGet("absent", &value));
    EXPECT_EQ(value, 5u);
    EXPECT_TRUE(host.SpecialFeatureGet("Bad block handling type", &value));
    EXPECT_EQ(value, 0x23u);
    host.SetStringSetting("Partition file", "parts.txt");
    char own[257] = "";
    char* text = own;
    EXPECT_TRUE(host.SpecialFeatureStringGet("Partition file", &text));
    // The string is not copied into the caller's buffer; the pointer is moved to other storage.
    // Callers must read through the pointer afterwards, not through their own array.
    EXPECT_NE(text, own);
    EXPECT_STREQ(text, "parts.txt");
    EXPECT_EQ(host.SettingQueries().size(), 3u);
    EXPECT_EQ(host.JobStringGet(18), nullptr);
    host.SetJobString(18, "4096");
    EXPECT_STREQ(host.JobStringGet(18), "4096");
    EXPECT_EQ(host.CurrentOperationGet()[0], 3u);
    host.SetCurrentOperation(10);
    EXPECT_EQ(host.CurrentOperationGet()[0], 10u);
}

TEST_F(HostStand, ExceptionCarriesItsFourValues) {
    try {
        host.ExceptionThrow(553, 42, "..\\BadBlockMgr", "Missing parameter: x");
        // Reached only if the call returns, which it must not do while a host is there to raise
        // the exception.
        FAIL();
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.line, 42);
        EXPECT_EQ(e.file, "..\\BadBlockMgr");
        EXPECT_EQ(e.message, "Missing parameter: x");
        EXPECT_TRUE(e.hasMessage);
    }
    EXPECT_EQ(host.Exceptions().size(), 1u);
}

TEST_F(HostStand, StopRequestFromTheNthCall) {
    host.SetStopAfter(3);
    EXPECT_EQ(host.SysEvtChk(), 0);
    EXPECT_EQ(host.SysEvtChk(), 0);
    // The third call is the first to ask for a stop, and the request stays up on later calls.
    EXPECT_NE(host.SysEvtChk(), 0);
    EXPECT_NE(host.SysEvtChk(), 0);
}

TEST_F(HostStand, StreamQuerySeekAndConsume) {
    host.SetImage(std::vector<u8>(1000, 0));
    u64 a = 7, b = 7, c = 0;
    // Command 1 is a query: it overwrites a with the streaming state and, as seen further down, b
    // with the position.
    EXPECT_TRUE(host.StreamControl(1, &a, &b, &c));
    EXPECT_EQ(a, 0u);
    b = 10;
    EXPECT_FALSE(host.StreamControl(3, &a, &b, &c));  // not streaming
    host.SetStreaming(true);
    EXPECT_TRUE(host.StreamControl(3, &a, &b, &c));
    b = 1001;
    // The image is 1000 bytes long, so a seek to 1001 is refused. The query that follows still
    // finds position 10 from the seek before.
    EXPECT_FALSE(host.StreamControl(3, &a, &b, &c));
    EXPECT_TRUE(host.StreamControl(1, &a, &b, &c));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 10u);
    b = 500;
    EXPECT_TRUE(host.StreamControl(2, &a, &b, &c));
    EXPECT_EQ(host.StreamConsumed(), 500u);
}

TEST_F(HostStand, DelaysAdvanceTheVirtualClock) {
    u64 before = programmer.Clock().NowNs();
    host.LongDelay(50000);
    host.ShortDelay(5);
    // Both delays take microseconds: 50000 + 5 = 50005 us, which is 50005000 ns.
    EXPECT_EQ(programmer.Clock().NowNs() - before, 50005000u);
}

TEST_F(HostStand, TimerCountsMicrosecondsAndWraps) {
    u32 tcn1 = sim::addr::kTCN1;
    u16 start = IoRead16(tcn1);
    programmer.Clock().AdvanceUs(1000);
    // The cast back to 16 bits keeps the difference right even if the counter wraps between the
    // two reads.
    EXPECT_EQ(u16(IoRead16(tcn1) - start), 1000);
    IoWrite16(tcn1, 0xFFFE);
    programmer.Clock().AdvanceUs(3);
    // 0xFFFE + 3 = 0x10001, of which the 16-bit counter keeps 1.
    EXPECT_EQ(IoRead16(tcn1), 1);
}

TEST_F(HostStand, BoardRegistersOnTheBus) {
    u32 immr = IoImmrGet() & 0xFFFF0000u;
    EXPECT_EQ(IoRead32(immr + 0x118), 0xFA400001u);
    IoWrite32(immr + 0x11C, 0xFFFE0054);
    EXPECT_EQ(programmer.Cpu().OR3(), 0xFFFE0054u);
    // The wait states sit in bits 4 to 7 of the option register: 0x54 gives 5.
    EXPECT_EQ(programmer.Cpu().FpgaWaitStates(), 5u);
    // Register 6 keeps the bits it does not take from the host.
    IoWrite16(sim::addr::FpgaReg(6), 0x0A01);
    host.SocketFail(AlgorithmTypes::READ, 0x1, 0, 0);
    // The top four bits show the active sockets and ignore the 0 written there. With index 0
    // failed they read 0xE, above the 0xA01 that was stored.
    EXPECT_EQ(IoRead16(sim::addr::FpgaReg(6)), 0xEA01);
}

}  // namespace
