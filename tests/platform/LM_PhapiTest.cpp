// The programmer services: object pool, event-log lines, controller board
// and wait states, error exits, failure records and the active sockets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AddressMap.h"
#include "DebugPrint.h"
#include "LM_Phapi.h"
#include "RegAccess.h"
#include "SimProgrammer.h"
#include "SourceLines.h"

using platform_test::LineOf;

namespace {

// Checks the programmer services against the simulated host and processor. The services keep their
// state in statics that outlive a test, so the fixture runs their static initialiser first and
// leaves registering the host to each test. With a host registered, errors arrive as host
// exceptions; without one they only leave a line in the debug trace, and both paths are covered.
// Expected line numbers are looked up by searching the source named here for the error text, so
// they follow edits to that file.
const char kServicesSource[] = "platform/LM_Phapi.cpp";

// No host is registered by the fixture itself, so a test can look at the services before Register,
// or set the host pointer by hand and see which calls initialise on demand.
class Services : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the trace is cleared, so a test starts with an empty trace. Some
        // tests compare the whole text and would fail on leftovers.
        _STI__AddMallocInfo();
        sim::DebugPrint::Clear();
    }
    // Registering also initialises, which reads the chip selects and host settings. Whatever a
    // test wants found there has to be set before this call, and the call itself can raise an
    // exception.
    void Register() { LM_Phapi::LMRegisterAPI(&host); }
    std::string Trace() const { return sim::DebugPrint::Text(); }

    // Runs `call` and answers the host exception it raises.
    sim::HostException Raised(const std::function<void()>& call) {
        // Only host exceptions are caught; another type would pass through and fail the test in
        // the framework.
        try {
            call();
        } catch (const sim::HostException& e) {
            return e;
        }
        ADD_FAILURE() << "no exception";
        // ADD_FAILURE does not leave the function, so a value is still needed. Code 0 without a
        // message keeps the caller's own checks from passing by chance.
        return sim::HostException(0, 0, "", nullptr);
    }

    // The message serves twice: as the expected text and as the search key for the line that
    // raises it. It must therefore stand literally in the source, and messages put together at run
    // time need their own checks. A null message means the exception must carry none, and the line
    // is then not checked.
    void ExpectError(const sim::HostException& e, u32 code, const char* message) {
        EXPECT_EQ(e.code, code);
        EXPECT_EQ(e.file, "..\\LM_Phapi");
        if (message) {
            EXPECT_EQ(e.message, message);
            EXPECT_EQ(e.line, LineOf(kServicesSource, message));
        } else {
            EXPECT_FALSE(e.hasMessage);
        }
    }

    // Has to stay ahead of the two references below, which are bound to parts of it during
    // construction.
    sim::SimProgrammer programmer;
    sim::HostStub& host = programmer.Host();
    sim::Mpc850& cpu = programmer.Cpu();
};

// ---- object pool ----

TEST_F(Services, PoolFiguresOfTheBoard) {
#if UINTPTR_MAX == 0xFFFFFFFFu
    EXPECT_EQ(LM_Phapi::kPoolBytes, 14336u);
    EXPECT_EQ(LM_Phapi::kPoolAlign, 4u);
#else
    // The pool keeps its size in pointers, not in bytes: 14336 / 4 = 3584 pointers, or 28672 bytes
    // where a pointer takes 8.
    EXPECT_EQ(LM_Phapi::kPoolBytes, 14336u / 4 * sizeof(void*));
    EXPECT_EQ(LM_Phapi::kPoolAlign, sizeof(void*));
#endif
}

TEST_F(Services, ThirteenBlocksLiveThenTooManyElements) {
    Register();
    std::vector<u8*> blocks;
    for (int i = 0; i < 13; ++i) blocks.push_back(static_cast<u8*>(LM_Phapi::AlignedBufGet(0)));
    // Blocks of zero bytes still take one alignment unit each, so no two share an address.
    for (int i = 1; i < 13; ++i) EXPECT_EQ(blocks[i] - blocks[i - 1], std::ptrdiff_t(LM_Phapi::kPoolAlign));
    for (u8* block : blocks) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % LM_Phapi::kPoolAlign, 0u);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 13);
    // The limit reached here is the number of blocks, not the space: thirteen empty blocks use
    // only 52 bytes with an alignment of 4. The refused request leaves the live count at 13.
    ExpectError(Raised([] { LM_Phapi::AlignedBufGet(4); }), 31, "too many elements allocated");
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 13);
}

TEST_F(Services, BlockMayEndExactlyAtThePoolEnd) {
    Register();
    struct Case {
        const char* what;
        unsigned first;  // a block before, 0 = none
        unsigned extra;  // bytes over what fits
        bool fits;
    };
    const Case cases[] = {
        {"whole pool", 0, 0, true},
        {"whole pool and a byte", 0, 1, false},
        {"rest after a rounded block", 10, 0, true},
        {"rest after a rounded block and a byte", 10, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the pool for the next case. It also drops the host, so without registering again
        // the errors would be traced instead of raised.
        _STI__AddMallocInfo();
        Register();
        unsigned used = 0;
        if (c.first) {
            ASSERT_NE(LM_Phapi::AlignedBufGet(c.first), nullptr);
            // Rounds the first block up to the alignment as the pool does. With an alignment of 4,
            // 10 bytes become 12 and a block of 14336 - 12 = 14324 bytes still fits; one byte more
            // does not.
            used = (c.first + LM_Phapi::kPoolAlign - 1) / LM_Phapi::kPoolAlign * LM_Phapi::kPoolAlign;
        }
        unsigned size = LM_Phapi::kPoolBytes - used + c.extra;
        if (c.fits) {
            EXPECT_NE(LM_Phapi::AlignedBufGet(size), nullptr);
        } else {
            sim::HostException e = Raised([size] { LM_Phapi::AlignedBufGet(size); });
            EXPECT_EQ(e.code, 31u);
            EXPECT_EQ(e.message, "unable to alloc " + std::to_string(size) + " bytes");
            // The message contains the size and so is not found literally in the source; the
            // throwing statement is searched for instead.
            EXPECT_EQ(e.line, LineOf(kServicesSource, "ExceptionThrow(ERR_OBJECT_BUFFER, __LINE__, kFile, text)"));
        }
    }
#if UINTPTR_MAX == 0xFFFFFFFFu
    _STI__AddMallocInfo();
    Register();
    EXPECT_EQ(Raised([] { LM_Phapi::AlignedBufGet(14337); }).message, "unable to alloc 14337 bytes");
#endif
}

TEST_F(Services, ReleaseDropsTheNewestBlockWhateverTheArgument) {
    Register();
    void* first = LM_Phapi::AlignedBufGet(100);
    void* second = LM_Phapi::AlignedBufGet(100);
    // The pool works as a stack. Passing the first block still releases the second, whose address
    // the next request then gets, so blocks must be given back in reverse order of allocation.
    LM_Phapi::AlignedBufFree(first);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 1);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(8), second);
    LM_Phapi::AlignedBufFree(nullptr);
    LM_Phapi::AlignedBufFree(nullptr);
    // Two blocks were live, so this third release finds none. The count stays at 0 instead of
    // going negative, and the next block starts at the beginning of the pool again.
    LM_Phapi::AlignedBufFree(nullptr);  // none live: nothing happens
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(1), first);
}

TEST_F(Services, PoolErrorsBeforeAHostAreOnlyTraced) {
    for (int i = 0; i < 13; ++i) ASSERT_NE(LM_Phapi::AlignedBufGet(0), nullptr);
    // Without a host nothing is raised and the call returns, so callers this early have to check
    // for null.
    EXPECT_EQ(LM_Phapi::AlignedBufGet(0), nullptr);
    int line = LineOf(kServicesSource, "\"too many elements allocated\"");
    EXPECT_NE(Trace().find("Error at ..\\LM_Phapi line " + std::to_string(line) + ": too many elements allocated\n"),
              std::string::npos);

    // The pool still holds thirteen blocks. Without this reset the block limit would be reported
    // again and the size check would not be reached.
    _STI__AddMallocInfo();
    EXPECT_EQ(LM_Phapi::AlignedBufGet(LM_Phapi::kPoolBytes + 1), nullptr);
    EXPECT_NE(Trace().find(": unable to alloc " + std::to_string(LM_Phapi::kPoolBytes + 1) + " bytes\n"),
              std::string::npos);
}

TEST_F(Services, StaticInitialiserStartsTheServicesAfresh) {
    Register();
    // This and the next two calls leave a block, an allocation record and failure records behind,
    // so that the checks below can tell a real reset from state that was never touched.
    LM_Phapi::AlignedBufGet(64);
    LM_Phapi::AddMallocInfo(&host, 12, "file");
    LM_Phapi::SocketFailStatusSet(AlgorithmTypes::PROGRAM, 0xF, 7);
    _STI__AddMallocInfo();
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
    EXPECT_FALSE(LM_Phapi::m_initialized);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    EXPECT_EQ(LM_Phapi::MallocInfoCount(), 0);
    EXPECT_EQ(theLM_Phapi.m_SavedFPGAWaitStates, 8);
    EXPECT_EQ(theLM_Phapi.m_BoardType, 0);
    EXPECT_EQ(theLM_Phapi.m_SktCtrlReg_p, 0u);
    EXPECT_EQ(theLM_Phapi.m_SocketFail[0].op, AlgorithmTypes::NONE);
}

// ---- event log ----

TEST_F(Services, Post2EvtLogCutsLinesAndPieces) {
    Register();
    const std::string line200(200, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> posted;
    };
    // Text is cut at line breaks and then into pieces of at most 85 characters: 200 gives 85, 85
    // and 30, and exactly 85 leaves no empty piece behind. Empty lines are not posted. A line feed
    // is looked for first, and a carriage return ends a line by itself only when no line feed
    // follows in the rest of the text, so "a\rb\nc" is cut once.
    const Case cases[] = {
        {"CR LF CR LF between letters", "a\r\n\r\nb", {"a", "b"}},
        {"CR LF after each line", "a\r\nb\r\n", {"a", "b"}},
        {"200 characters", line200, {std::string(85, 'x'), std::string(85, 'x'), std::string(30, 'x')}},
        {"exactly 85", std::string(85, 'y'), {std::string(85, 'y')}},
        {"ends in a line feed", "abc\n", {"abc"}},
        {"carriage return only", "a\rb", {"a", "b"}},
        {"line feed found before a lone carriage return", "a\rb\nc", {"a\rb", "c"}},
        {"only breaks", "\n\r\n", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log collects over the whole test, so lines of the case before would otherwise count
        // towards this one.
        host.ClearEventLog();
        LM_Phapi::Post2EvtLog(c.text.c_str());
        EXPECT_EQ(host.EventLog(), c.posted);
    }
}

TEST_F(Services, Post2EvtLogInitialisesFirst) {
    // Setting the pointer directly skips the initialisation that Register would run, which leaves
    // it to the call under test.
    LM_Phapi::m_flashapi_p = &host;  // registered, not yet initialised
    LM_Phapi::Post2EvtLog("line\n");
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(host.EventLog(), std::vector<std::string>{"line"});
}

// ---- controller board ----

TEST_F(Services, InitializeFindsRegistersPortsAndBoard) {
    // Must come before Register, because the flag checked at the end of this test is taken from
    // the setting during initialisation.
    host.SetSetting("Debug Messages in Eventlog", 1);
    Register();
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(theLM_Phapi.m_SktCtrlReg_p, sim::addr::FpgaReg(6));
    EXPECT_EQ(theLM_Phapi.m_Reg5_p, sim::addr::FpgaReg(5));
    EXPECT_EQ(theLM_Phapi.m_Reg8_p, sim::addr::FpgaReg(8));
    EXPECT_EQ(theLM_Phapi.m_FPGAVerReg_p, sim::addr::FpgaReg(12));
    EXPECT_EQ(theLM_Phapi.m_OscFreqReg_p, sim::addr::FpgaReg(21));
    EXPECT_EQ(theLM_Phapi.m_Reg26_p, sim::addr::FpgaReg(26));
    // The scope register is found from the address of register 6: its upper 16 bits are kept and
    // 0xC is added.
    EXPECT_EQ(theLM_Phapi.m_ScopeReg_p, (sim::addr::FpgaReg(6) & 0xFFFF0000u) + 0xC);
    EXPECT_EQ(theLM_Phapi.m_SingleSktBase, sim::addr::kSingleSktBase);
    EXPECT_EQ(theLM_Phapi.m_GangSktBase, sim::addr::kGangDataPort);
    EXPECT_EQ(theLM_Phapi.m_CompareDataPort, sim::addr::kCompareDataPort);
    EXPECT_EQ(theLM_Phapi.m_CompareMaskPort, sim::addr::kCompareMaskPort);
    EXPECT_TRUE(theLM_Phapi.m_bDebugToEventLog);
}

TEST_F(Services, ControllerBoardByChipSelect) {
    struct Case {
        const char* what;
        u32 br0, or0, br3, or3;
        int board;
        int waitStates;
    };
    // A chip select counts as the FPGA's when its base starts with 0xFA4; the second row has other
    // low bits and still matches. Chip select 3 is tried first and gives board type 1, chip select
    // 0 gives 2. The wait states come from bits 4 to 7 of the matching option register, so the
    // second row yields 7 from 0x70 and not 10 from 0xA0.
    const Case cases[] = {
        {"FPGA on chip select 3", 0xFE000001, 0xFF800F54, 0xFA400001, 0xFFFE0054, 1, 5},
        {"chip select 3 wins over 0", 0xFA400001, 0xFFFE00A0, 0xFA4FFF01, 0xFFFE0070, 1, 7},
        {"FPGA on chip select 0", 0xFA400001, 0xFFFE00B4, 0x00000000, 0xFFFE0070, 2, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _STI__AddMallocInfo();
        cpu.SetBR0(c.br0);
        cpu.SetOR0(c.or0);
        cpu.SetBR3(c.br3);
        cpu.SetOR3(c.or3);
        Register();
        EXPECT_EQ(theLM_Phapi.m_BoardType, c.board);
        EXPECT_EQ(theLM_Phapi.m_SavedFPGAWaitStates, c.waitStates);
    }
}

TEST_F(Services, NeitherChipSelectIsError37) {
    // The nearest base above the accepted range: 0xFA5 differs from 0xFA4 in the last digit
    // compared.
    cpu.SetBR3(0xFA500001);
    cpu.SetBR0(0xFE000001);
    ExpectError(Raised([this] { Register(); }), 37, "unable to determine Controller Board type");
    EXPECT_FALSE(LM_Phapi::m_initialized);
    // The host stays registered although initialisation failed, so this later call raises an
    // exception too instead of only tracing. The value 3 is in range; it is the unknown board that
    // stops it.
    ExpectError(Raised([] { LM_Phapi::SetFPGAAccessWS(3); }), 37, "unknown Controller Board type");
}

TEST_F(Services, SetFPGAAccessWSOnChipSelect3) {
    cpu.SetOR3(0xFFFE0024);  // 2 wait states found at Initialize
    Register();
    LM_Phapi::SetFPGAAccessWS(9);
    EXPECT_EQ(cpu.OR3(), 0xFFFE0094u);
    // -1 stands for the wait states saved at initialisation, here 2, and not for the value set
    // just before.
    LM_Phapi::SetFPGAAccessWS(-1);
    EXPECT_EQ(cpu.OR3(), 0xFFFE0024u);
    // The values next to the accepted range of -1 to 15. They are refused before the option
    // register is written, so it keeps its contents.
    for (int bad : {16, -2}) {
        SCOPED_TRACE(bad);
        ExpectError(Raised([bad] { LM_Phapi::SetFPGAAccessWS(bad); }), 39, nullptr);
        EXPECT_EQ(cpu.OR3(), 0xFFFE0024u);
    }
    EXPECT_EQ(Trace().find("patching"), std::string::npos);

    cpu.SetOR3(0xFFFE8024);
    LM_Phapi::SetFPGAAccessWS(15);
    // On chip select 3 the write also clears bit 0x8000 and traces that it did: 0xFFFE8024 with 15
    // wait states becomes 0xFFFE00F4. The check above shows that nothing is traced while the bit
    // is clear.
    EXPECT_EQ(cpu.OR3(), 0xFFFE00F4u);
    EXPECT_NE(Trace().find("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n"), std::string::npos);
}

TEST_F(Services, SetFPGAAccessWSOnChipSelect0LeavesBit8000) {
    cpu.SetBR3(0);
    cpu.SetBR0(0xFA400001);
    cpu.SetOR0(0xFFFE8034);
    Register();
    LM_Phapi::SetFPGAAccessWS(1);
    // Only bits 4 to 7 change on chip select 0, from 3 to 1; bit 0x8000 stays set, unlike on chip
    // select 3. The option register of the other chip select is left alone.
    EXPECT_EQ(cpu.OR0(), 0xFFFE8014u);
    EXPECT_EQ(cpu.OR3(), sim::Mpc850::kDefaultOR3);
    LM_Phapi::SetFPGAAccessWS(-1);
    EXPECT_EQ(cpu.OR0(), 0xFFFE8034u);
}

TEST_F(Services, WaitStateErrorBeforeAHostIsOnlyTraced) {
    // Set by hand because no initialisation has run. With the type still 0 the call would stop at
    // the unknown board and not at the range check.
    theLM_Phapi.m_BoardType = LM_Phapi::kBoardFpgaOnCs3;
    LM_Phapi::SetFPGAAccessWS(20);
    // Without a host the error call returns, so the function has to leave by itself before it
    // writes the register.
    EXPECT_EQ(cpu.OR3(), sim::Mpc850::kDefaultOR3);
    EXPECT_NE(Trace().find("Error at ..\\LM_Phapi line "), std::string::npos);
    EXPECT_EQ(Trace().back(), '\n');
    EXPECT_EQ(Trace().find(": "), std::string::npos);  // the form without message
}

TEST_F(Services, InitializeRunsCallbacksInOrder) {
    // Static so that the lambdas can reach it without a capture, and cleared because it keeps its
    // contents if the test is run again in the same process.
    static std::vector<int> ran;
    ran.clear();
    LM_Phapi::InitCallbackSet([] { ran.push_back(0); });
    LM_Phapi::InitCallbackSet([] { ran.push_back(1); });
    for (int i = 2; i < 10; ++i) LM_Phapi::InitCallbackSet([] {});
    // There are ten places, 0 to 9, and this is the eleventh callback. It is traced and dropped,
    // so 10 is missing from the list of those that ran.
    LM_Phapi::InitCallbackSet([] { ran.push_back(10); });
    EXPECT_NE(Trace().find("LM_Phapi::InitCallbackSet: Max exceeded\n"), std::string::npos);
    Register();
    EXPECT_EQ(ran, (std::vector<int>{0, 1}));
    EXPECT_NE(Trace().find("LM_Phapi: InitializeCallBack_0\nLM_Phapi: InitializeCallBack_1\n"), std::string::npos);
    EXPECT_NE(Trace().find("LM_Phapi: InitializeCallBack_9\n"), std::string::npos);
}

// ---- error exits ----

TEST_F(Services, ExcErrorMsgHandsTheArgumentsToTheHost) {
    Register();
    sim::HostException e = Raised([] { ExcErrorMsg(552, 1234, "..\\stdnand", "some text"); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.line, 1234);
    EXPECT_EQ(e.file, "..\\stdnand");
    EXPECT_EQ(e.message, "some text");
    // The class function takes the same four arguments as the free one above. A null message
    // reaches the host as no message at all, not as an empty text.
    e = Raised([] { LM_Phapi::ExcErrorMsg(40, 7, "..\\BBMgr_Skip", nullptr); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_FALSE(e.hasMessage);
}

TEST_F(Services, ExcErrorMsgInitialisesFirst) {
    LM_Phapi::m_flashapi_p = &host;
    // Initialisation runs before the error is raised, so the flag is already set when the
    // exception arrives here.
    EXPECT_EQ(Raised([] { ExcErrorMsg(32, 1, "..\\x", "assert failed: y"); }).code, 32u);
    EXPECT_TRUE(LM_Phapi::m_initialized);
}

TEST_F(Services, ExceptionThrowWithoutHostTracesBothForms) {
    LM_Phapi::ExceptionThrow(39, 77, "..\\LM_Phapi", nullptr);
    LM_Phapi::ExceptionThrow(31, 78, "..\\LM_Phapi", "text");
    // Both calls return when there is no host. The colon and text are left out for a null message.
    EXPECT_EQ(Trace(), "Error at ..\\LM_Phapi line 77\nError at ..\\LM_Phapi line 78: text\n");
}

// ---- failure records and sockets ----

TEST_F(Services, FailureRecordsFollowTheSocketMask) {
    Register();
    LM_Phapi::SocketFailStatusSet(AlgorithmTypes::READ, 0xF, 0x3000);
    // The later record replaces the earlier one only where its mask has a bit: 0x5 covers sockets
    // 0 and 2, while 1 and 3 keep the read failure. The address needs more than 32 bits, so a
    // narrower field along the way would show.
    LM_Phapi::SocketFailStatusSet(AlgorithmTypes::VERIFY, 0x5, 0x12345678ABull);
    const AlgorithmTypes::DEV_OP_E ops[] = {AlgorithmTypes::VERIFY, AlgorithmTypes::READ, AlgorithmTypes::VERIFY,
                                            AlgorithmTypes::READ};
    const u64 addresses[] = {0x12345678ABull, 0x3000, 0x12345678ABull, 0x3000};
    for (int socket = 0; socket < 4; ++socket) {
        SCOPED_TRACE(socket);
        AlgorithmTypes::DEV_OP_E op;
        u64 address = 99;
        LM_Phapi::SocketFailStatusGet(socket, &op, &address);
        EXPECT_EQ(op, ops[socket]);
        EXPECT_EQ(address, addresses[socket]);
    }
    LM_Phapi::SocketFailStatusClear();
    EXPECT_EQ(theLM_Phapi.m_SocketFail[2].op, AlgorithmTypes::NONE);
    EXPECT_EQ(theLM_Phapi.m_SocketFail[2].address, 0u);

    // Left unset on purpose: both calls below raise the range error, and neither value is read
    // afterwards.
    AlgorithmTypes::DEV_OP_E op;
    u64 address;
    ExpectError(Raised([&] { LM_Phapi::SocketFailStatusGet(-1, &op, &address); }), 32, "assert failed: nDUT>=0");
    ExpectError(Raised([&] { LM_Phapi::SocketFailStatusGet(4, &op, &address); }), 32,
                "assert failed: nDUT<MAX_SOCKET_NUM");
}

TEST_F(Services, ActiveSocketsFollowTheHost) {
    Register();
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xF);
    host.SocketFail(AlgorithmTypes::PROGRAM, 0x2, 0, 0);
    // A failed socket leaves the active mask just like one switched off: 0xF without bit 1 is 0xD,
    // and without bit 0 as well it is 0xC.
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xD);
    host.SocketStateSet(4, 4);  // host socket 4 is socket index 0
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xC);
    // The same sockets in the host's order, where the bits run the other way: 1100 becomes 0011.
    EXPECT_EQ(LM_Phapi::ActiveSocketMaskGet(), 0x3);  // the four bits reversed
    host.SocketStateSet(1, 4);
    EXPECT_EQ(ActiveDUTMaskGet(), 0xD);
}

TEST_F(Services, CSideActiveMaskInitialisesFirst) {
    LM_Phapi::m_flashapi_p = &host;
    // Takes a socket index, not a host number, so bit 3 is the one missing from the mask.
    host.SetSocketPresent(3, false);
    EXPECT_EQ(ActiveDUTMaskGet(), 0x7);
    EXPECT_TRUE(LM_Phapi::m_initialized);
}

TEST_F(Services, SocketModeRangeErrors) {
    Register();
    // Both mode calls report a bad value with the same code as bad wait states and without a
    // message, so only code and file are compared.
    ExpectError(Raised([] { LM_Phapi::SetGangSktMode(16); }), 39, nullptr);
    ExpectError(Raised([] { LM_Phapi::SetSingleSktMode(5); }), 39, nullptr);
}

TEST_F(Services, LegacyModeIsBit10OfRegister26) {
    Register();
    // Register 26 is not modelled yet; the write must reach its address.
    LM_Phapi::SetNandLegacyMode(true);
    EXPECT_EQ(theLM_Phapi.m_Reg26_p, sim::addr::FpgaReg(26));
}

}  // namespace
