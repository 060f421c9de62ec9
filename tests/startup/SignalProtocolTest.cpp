// The module started as the loader starts it, driven by a test that plays the
// host: signal 3 hands over the host interface and brings back the algorithm
// object, signal 4 destroys it, signal 252 ends the module.
//
// Nothing here depends on timing: every "not answered" is shown by a later
// signal 4 whose answer arrives first, and traces are read once the module's
// processes have ended. The real-time limits only stop a broken run hanging.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "DebugPrint.h"
#include "LM_Phapi.h"
#include "LoadModule.h"
#include "Ose.h"
#include "SimProgrammer.h"
#include "lm_alg.h"
#include "stdnand.h"

namespace {

using sim::Ose;
using namespace std::chrono_literals;

const SIGSELECT kAny[] = {0};

const std::string kReceived = "LmAlgInit():  Received ptr to ProgAPI\n";
const std::string kSent = "LmAlgInit():  Sent ptr to VTAlgorithm.\n";
const std::string kUnable = "LmAlgInit():  Unable to create algorithm.\n";
const std::string kUnknown = "LmAlgInit(): Received unknown signal\n";
const std::string kDestruct = "VTAlg Destruct: manual delete from LM_Phapi buffer\n";

class SignalProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        Ose::Reset();
        sim::DebugPrint::Clear();
        host = Ose::AttachCurrentThread("host");
        // where AlgoCreate will build the engine: the pool's first block
        _STI__AddMallocInfo();
        firstPoolBlock = LM_Phapi::AlignedBufGet(1);
        LM_Phapi::AlignedBufFree(firstPoolBlock);
    }
    void TearDown() override {
        module.Stop();
        ReleaseAbandonedObject();
        Ose::Reset();
    }

    // A module ended by signal 252 leaves its algorithm object behind. On the
    // board the module's memory goes with the module; here the test destroys
    // the object, so the engine's heap parts do not leak into the next start.
    void ReleaseAbandonedObject() {
        if (LM_Phapi::AlignedBufLiveCount() == 1)
            VTAlgorithm::AlgorithmDestruct(static_cast<StdNand*>(firstPoolBlock));
    }

    void Send(SIGSELECT number) {
        union SIGNAL* sig = alloc(sizeof(DestroySignal), number);
        send(&sig, module.WorkProcess());
    }
    void SendHostInterface() {
        union SIGNAL* sig = alloc(sizeof(ProgApiSignal), PROG_API_SIG);
        sig->progApi.progApi = &programmer.Host();
        send(&sig, module.WorkProcess());
    }
    // The next answer, checked for number and size and freed; the algorithm
    // object for a signal 3.
    VTAlgorithm* Answer(SIGSELECT expectedNumber) {
        union SIGNAL* sig = Ose::ReceiveFor(kAny, 30s);
        if (!sig) {
            ADD_FAILURE() << "no answer from lm_alg_main";
            return nullptr;
        }
        EXPECT_EQ(sig->sigNo, expectedNumber);
        EXPECT_EQ(sender(&sig), module.WorkProcess());
        VTAlgorithm* algorithm = nullptr;
        if (sig->sigNo == PROG_API_SIG) {
            EXPECT_EQ(Ose::BufferSize(sig), sizeof(AlgorithmSignal));
            algorithm = sig->algorithm.algorithm;
        } else {
            EXPECT_EQ(Ose::BufferSize(sig), 4u);
        }
        free_buf(&sig);
        return algorithm;
    }
    VTAlgorithm* Exchange() {
        SendHostInterface();
        return Answer(PROG_API_SIG);
    }
    // Ends the module, then the traces of the given kinds in their order.
    std::vector<std::string> StopAndTrace(const std::vector<std::string>& kinds) {
        EXPECT_TRUE(module.Stop());
        EXPECT_EQ(Ose::LiveBuffers(), 0u);  // every signal freed by whoever got it
        std::vector<std::string> picked;
        for (const std::string& line : sim::DebugPrint::Lines())
            for (const std::string& kind : kinds)
                if (line == kind) picked.push_back(line);
        return picked;
    }
    std::vector<std::string> StopAndTraceProtocol() {
        return StopAndTrace({kReceived, kSent, kUnable, kUnknown, kDestruct});
    }
    // Every answer the module sent comes before the last one received.
    void ExpectNothingMoreForHost() { EXPECT_EQ(Ose::QueueLength(host), 0u); }

    sim::SimProgrammer programmer;
    sim::LoadModule module;
    PROCESS host = 0;
    void* firstPoolBlock = nullptr;
};

TEST_F(SignalProtocol, StartUpCreatesTheWorkProcessInTheModulesBlock) {
    module.Start();
    Ose::ProcessInfo main = Ose::Info(module.MainProcess());
    Ose::ProcessInfo work = Ose::Info(module.WorkProcess());
    EXPECT_EQ(main.name, "5804129R");
    EXPECT_EQ(main.priority, 20u);
    EXPECT_EQ(main.stackSize, 0x1000u);
    EXPECT_EQ(work.name, "lm_alg_main");
    EXPECT_EQ(work.priority, 13u);
    EXPECT_EQ(work.stackSize, 4000u);
    EXPECT_EQ(work.block, module.Block());
    EXPECT_EQ(main.block, module.Block());
    // static initialisation left the services without a host and the
    // registry filled, the same on every start
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
    int registered = BadBlockMgr::iNumBBQEntries;
    EXPECT_GT(registered, 0);
    ASSERT_TRUE(module.Stop());
    ReleaseAbandonedObject();
    module.Start();
    EXPECT_EQ(BadBlockMgr::iNumBBQEntries, registered);
}

TEST_F(SignalProtocol, HandsTheHostAStdNandAndSignal4DestroysItLeavingNothingBehind) {
    module.Start();
    VTAlgorithm* algorithm = Exchange();
    ASSERT_NE(algorithm, nullptr);
    EXPECT_NE(dynamic_cast<StdNand*>(algorithm), nullptr);
    EXPECT_EQ(algorithm->AlgoTypeGet() & 0xFFFF, 5u);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &programmer.Host());  // registered by ProgApiPtrSet
    EXPECT_GT(LM_Phapi::AlignedBufLiveCount(), 0);

    // the host initialises the engine: FPGA interface and scheme join the
    // pool, the bad-block arrays come from the host
    programmer.Host().SetSetting("Bad block handling type", 0);
    try {
        algorithm->Initialize();
    } catch (const sim::HostException& e) {
        FAIL() << e.code << " " << e.file << " " << e.line << " " << e.message;
    }
    EXPECT_GT(LM_Phapi::AlignedBufLiveCount(), 1);
    EXPECT_GT(programmer.Host().LiveAllocations(), 0u);

    Send(ALGO_DESTROY_SIG);
    Answer(ALGO_DESTROY_SIG);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    EXPECT_EQ(programmer.Host().LiveAllocations(), 0u);
    ExpectNothingMoreForHost();
    EXPECT_EQ(StopAndTraceProtocol(), (std::vector<std::string>{kReceived, kSent, kDestruct}));
}

TEST_F(SignalProtocol, Signal4BeforeSignal3WaitsAndThenDestroysTheObjectJustHandedOut) {
    module.Start();
    Send(ALGO_DESTROY_SIG);
    SendHostInterface();
    EXPECT_NE(Answer(PROG_API_SIG), nullptr);
    Answer(ALGO_DESTROY_SIG);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    ExpectNothingMoreForHost();
    EXPECT_EQ(StopAndTraceProtocol(), (std::vector<std::string>{kReceived, kSent, kDestruct}));
}

TEST_F(SignalProtocol, TwoSignal4InARowAreBothAnsweredButDestroyOnce) {
    module.Start();
    ASSERT_NE(Exchange(), nullptr);
    Send(ALGO_DESTROY_SIG);
    Send(ALGO_DESTROY_SIG);
    Answer(ALGO_DESTROY_SIG);
    Answer(ALGO_DESTROY_SIG);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    ExpectNothingMoreForHost();
    EXPECT_EQ(StopAndTraceProtocol(), (std::vector<std::string>{kReceived, kSent, kDestruct}));
}

TEST_F(SignalProtocol, ASecondSignal3IsAnUnknownSignalAndNotAnswered) {
    module.Start();
    VTAlgorithm* algorithm = Exchange();
    ASSERT_NE(algorithm, nullptr);
    SendHostInterface();
    Send(ALGO_DESTROY_SIG);
    Answer(ALGO_DESTROY_SIG);  // the first answer after the second signal 3
    ExpectNothingMoreForHost();
    EXPECT_EQ(StopAndTraceProtocol(), (std::vector<std::string>{kReceived, kSent, kUnknown, kDestruct}));
}

TEST_F(SignalProtocol, UnknownSignalsAreTracedInTheServingLoopAndNeverAnswered) {
    module.Start();
    Send(77);   // before signal 3: stays queued behind the exchange
    Send(252);  // the module's end signal means nothing to lm_alg_main
    ASSERT_NE(Exchange(), nullptr);
    Send(1);
    Send(ALGO_DESTROY_SIG);
    Answer(ALGO_DESTROY_SIG);
    ExpectNothingMoreForHost();
    EXPECT_TRUE(module.Running());
    EXPECT_EQ(StopAndTraceProtocol(),
              (std::vector<std::string>{kReceived, kSent, kUnknown, kUnknown, kUnknown, kDestruct}));
}

TEST_F(SignalProtocol, FailedCreationServesOnlySignal4) {
    // Exhaust the object pool (13 live blocks) before lm_alg_main builds the
    // engine: with no host registered yet the pool only traces its error and
    // answers null.
    sim::LoadModule::Options options;
    options.afterStaticInit = [] {
        for (int block = 0; block < 13; ++block) ASSERT_NE(LM_Phapi::AlignedBufGet(1), nullptr);
    };
    module.Start(options);

    Send(ALGO_DESTROY_SIG);
    Answer(ALGO_DESTROY_SIG);  // answered at once: there is no signal 3 to wait for
    SendHostInterface();
    Send(ALGO_DESTROY_SIG);
    Answer(ALGO_DESTROY_SIG);  // the signal 3 before it got no answer
    ExpectNothingMoreForHost();
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);

    EXPECT_EQ(StopAndTraceProtocol(), (std::vector<std::string>{kUnable, kUnknown}));
    const std::regex poolError(R"(Error at \.\.\\LM_Phapi line [0-9]+: too many elements allocated\n)");
    std::vector<std::string> lines = sim::DebugPrint::Lines();
    auto unable = std::find(lines.begin(), lines.end(), kUnable);
    ASSERT_NE(unable, lines.end());
    EXPECT_TRUE(std::any_of(lines.begin(), unable, [&](const std::string& line) {
        return std::regex_match(line, poolError);
    })) << "the pool's error is traced before the creation failure";
}

TEST_F(SignalProtocol, AnErrorInsideProgApiPtrSetGoesToTheHostAndIsNotCaught) {
    // neither chip select holds the FPGA: the services' board check fails
    programmer.Cpu().SetBR3(0);
    programmer.Cpu().SetBR0(0);
    module.Start();
    SendHostInterface();
    ASSERT_TRUE(Ose::WaitEnded(module.WorkProcess(), 30s));
    ASSERT_EQ(programmer.Host().Exceptions().size(), 1u);
    EXPECT_EQ(programmer.Host().Exceptions()[0].code, 37u);
    EXPECT_EQ(programmer.Host().Exceptions()[0].message, "unable to determine Controller Board type");
    EXPECT_EQ(Ose::QueueLength(host), 0u);  // no answer
    EXPECT_EQ(StopAndTraceProtocol(), (std::vector<std::string>{kReceived}));
}

TEST_F(SignalProtocol, Signal252EndsBothProcessesWhileLmAlgMainWaitsForTheHost) {
    module.Start();
    Send(ALGO_DESTROY_SIG);  // queued behind the awaited signal 3, never served
    EXPECT_TRUE(module.Stop());
    EXPECT_FALSE(module.Running());
    EXPECT_EQ(Ose::Info(module.MainProcess()).endReason, "killed");
    EXPECT_EQ(Ose::Info(module.WorkProcess()).endReason, "killed");
    ExpectNothingMoreForHost();
    EXPECT_EQ(StopAndTraceProtocol(), std::vector<std::string>{});
}

TEST_F(SignalProtocol, Signal252EndsBothProcessesWhileLmAlgMainServes) {
    module.Start();
    ASSERT_NE(Exchange(), nullptr);
    EXPECT_TRUE(module.Stop());
    EXPECT_EQ(Ose::Info(module.MainProcess()).endReason, "killed");
    EXPECT_EQ(Ose::Info(module.WorkProcess()).endReason, "killed");
    ExpectNothingMoreForHost();
    EXPECT_EQ(StopAndTraceProtocol(), (std::vector<std::string>{kReceived, kSent}));
}

}  // namespace
