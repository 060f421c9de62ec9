// The algorithm framework classes: construction, the host interface hand-over,
// the error-33 defaults through the tables, the feature query and the
// destruction by type.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DebugPrint.h"
#include "FlashAlg64.h"
#include "LM_Phapi.h"
#include "SimProgrammer.h"
#include "SourceLines.h"
#include "AddressMap.h"

using platform_test::LineOf;

namespace {

// Fields not set here stay zero. The supplies differ from each other so that the power test can
// tell which value reached which supply.
DEVPARMS TestParms() {
    DEVPARMS parms{};
    parms.m_NumSectors = 1024;
    parms.m_Supply1 = 330;
    parms.m_Supply2 = 800;
    parms.m_Supply3 = 300;
    return parms;
}

// The records are shared by all tests and live as long as the program. The algorithms keep their
// addresses, and the constructor test compares those pointers.
DEVPARMS parms = TestParms();
DEVPINS pins[2] = {{0x08, 1}, {0x03, 0x0B}};
// Two adjoining sectors of 0x21040 bytes each, with inclusive ends.
DEVSECTORS sectors[2] = {{0, 0x2103F}, {0x21040, 0x4207F}};

// A plain algorithm that shows its members.
class PlainAlgorithm : public VTAlgorithm {
public:
    using VTAlgorithm::VTAlgorithm;
    ProgAPI* Host() const { return m_ProgAPI_p; }
    u32 AuxPort(int i) const { return m_HostPorts[i].aux; }
    u32 GangPort(int i) const { return m_HostPorts[i].gangData; }
    u32 ComparePort() const { return m_CompareDataPort_p; }
    u32 MaskPort() const { return m_CompareMaskPort_p; }
};

// A device class on FlashAlg64 that provides nothing: every host operation
// is a framework default. It counts its destructions; `inPool` marks an
// object built in the object pool, and its type query masks the type word as
// the engine's does.
class BareDevice : public FlashAlg64 {
public:
    // Static, because the count is read after the object itself is gone.
    static int destroyed;
    BareDevice(ALGO_TYPE_E type, bool inPool)
        : FlashAlg64(&parms, pins, sectors, nullptr, nullptr, type, PROG_API_FLASH) {
        // Set in the body, after the base constructor has stored the type, so the flag joins the
        // type instead of being overwritten by it.
        if (inPool) m_AlgoType |= kInObjectPool;
    }
    ~BareDevice() override { ++destroyed; }
    u32 AlgoTypeGet() override { return m_AlgoType & 0xFFFF; }
    FlashProgAPI* FlashHost() const { return m_FlashAPI_p; }
};
int BareDevice::destroyed = 0;

// A class on the other base, with its own counter, for checking that destruction by type reaches
// this family as well.
class FamilyAlgorithm : public FlashAlgFamily {
public:
    static int destroyed;
    FamilyAlgorithm() : FlashAlgFamily(&parms, pins, sectors, ALGO_TYPE_3, PROG_API_FLASH) {}
    ~FamilyAlgorithm() override { ++destroyed; }
};
int FamilyAlgorithm::destroyed = 0;

// Gives each test its own programmer and host, and starts it with an empty trace and zeroed
// destruction counters.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        _STI__AddMallocInfo();
        // The trace and the counters are static and outlive a test. Without clearing them, Traced
        // could find a line left by an earlier test, and the checks for an absent line would fail.
        sim::DebugPrint::Clear();
        BareDevice::destroyed = 0;
        FamilyAlgorithm::destroyed = 0;
    }
    bool Traced(const std::string& line) const { return sim::DebugPrint::Text().find(line) != std::string::npos; }

    sim::SimProgrammer programmer;
    // Bound to the programmer's host, so it must be declared after the programmer: members are
    // initialised in order of declaration.
    sim::HostStub& host = programmer.Host();
};

TEST_F(FrameworkTest, ConstructorsKeepRecordsAndTypes) {
    // With no type arguments the plain class takes algorithm and interface type 1, and FlashAlg
    // below takes 2 for both.
    PlainAlgorithm plain(&parms, pins);
    EXPECT_EQ(plain.AlgoTypeGet(), 1u);
    EXPECT_EQ(plain.APITypeGet(), 1u);
    EXPECT_EQ(plain.GetDevParms(), &parms);
    EXPECT_EQ(plain.GetDevPins(), pins);
    EXPECT_EQ(plain.Host(), nullptr);
    // The OR is zero only if each of the four ports is zero, so one check shows that none is set
    // before Initialize.
    EXPECT_EQ(plain.AuxPort(0) | plain.GangPort(2) | plain.ComparePort() | plain.MaskPort(), 0u);
    EXPECT_TRUE(Traced("VTAlgorithm Constructed\n"));

    FlashAlg flash(&parms, pins, sectors);
    EXPECT_EQ(flash.AlgoTypeGet(), 2u);
    EXPECT_EQ(flash.APITypeGet(), 2u);
    EXPECT_EQ(flash.GetDevSectors(), sectors);
    // The answer comes from the parameter record's 1024, not from the two entries of the sector
    // table.
    EXPECT_EQ(flash.GetNumSectors(), 1024u);
}

TEST_F(FrameworkTest, DefaultInterfaceIsKeptButNotRegistered) {
    PlainAlgorithm plain(&parms, pins);
    // Initialize returns before its trace line when there is no host, so the missing line shows
    // that it did nothing.
    plain.Initialize();  // no host yet: asks nothing
    EXPECT_FALSE(Traced("VTAlgorithm Initialized\n"));

    plain.ProgApiPtrSet(&host);
    EXPECT_EQ(plain.Host(), &host);
    // The object holds the host, but the default interface type does not pass it on to LM_Phapi.
    // The next test makes the same call with the flash type and finds it registered.
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
    EXPECT_FALSE(LM_Phapi::m_initialized);
}

TEST_F(FrameworkTest, FlashInterfaceIsRegisteredAndPortsRead) {
    // The interface type given here is what makes ProgApiPtrSet register the host with LM_Phapi
    // too.
    PlainAlgorithm flashHosted(&parms, pins, AlgorithmTypes::ALGO_TYPE_FLASHALG, PROG_API_FLASH);
    flashHosted.ProgApiPtrSet(&host);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &host);
    EXPECT_TRUE(LM_Phapi::m_initialized);

    flashHosted.Initialize();
    // Initialize fills all three port entries, and the simulated host gives the same pair of
    // addresses for each.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(flashHosted.AuxPort(i), sim::addr::kAuxPort);
        EXPECT_EQ(flashHosted.GangPort(i), sim::addr::kGangDataPort);
    }
    EXPECT_EQ(flashHosted.ComparePort(), sim::addr::kCompareDataPort);
    EXPECT_EQ(flashHosted.MaskPort(), sim::addr::kCompareMaskPort);
    EXPECT_TRUE(Traced("VTAlgorithm Initialized\n"));

    BareDevice device(AlgorithmTypes::ALGO_TYPE_STDNAND, false);
    // Called through the VTAlgorithm base, as a host would, and it must still fill the flash host
    // pointer that FlashAlg64 keeps for itself.
    static_cast<VTAlgorithm&>(device).ProgApiPtrSet(&host);
    EXPECT_EQ(device.FlashHost(), &host);
}

TEST_F(FrameworkTest, PlainPowerSwitchesTheThreeSupplies) {
    PlainAlgorithm plain(&parms, pins);
    plain.ProgApiPtrSet(&host);
    plain.PowerUp();
    plain.PowerDown();
    // Both directions go through supplies 1, 2, 3 in that order. Power-down sets each to 0 and
    // leaves the second argument at 1.
    const std::vector<std::string> expected = {"Supply1Set(330,1)", "Supply2Set(800,1)", "Supply3Set(300,1)",
                                               "Supply1Set(0,1)",   "Supply2Set(0,1)",   "Supply3Set(0,1)"};
    EXPECT_EQ(host.HardwareCalls(), expected);
}

// Every operation a device class does not provide raises error 33 with no
// message, naming the include file and the line of its default; the calls go
// through the base a host holds, so each lands in its table slot.
TEST_F(FrameworkTest, UnprovidedOperationsRaiseError33) {
    BareDevice device(AlgorithmTypes::ALGO_TYPE_STDNAND, false);
    VTAlgorithm& base = device;
    base.ProgApiPtrSet(&host);
    FlashAlg& flash = device;
    // Program, Verify and Read exist both without arguments and with a window. A reference to each
    // base picks the form that is meant.
    AlgImagePaging& paging = device;
    ImagePageInfo window{};
    int value = 0;

    struct Case {
        const char* what;
        std::function<void()> call;
        const char* file;     // as reported
        const char* source;   // where the default's line is
        const char* pattern;  // text on the default's line
    };
    const char* f64 = "..\\include\\FlashAlg64.h";
    const char* f = "..\\include\\FlashAlg.h";
    const char* s64 = "include/FlashAlg64.h";
    const char* s = "include/FlashAlg.h";
    // Program, Verify and Read without a window report FlashAlg.h, because FlashAlg64 leaves them
    // at FlashAlg's defaults, while the window forms report FlashAlg64.h. PowerUp and PowerDown
    // are here because FlashAlg64 replaces the supply switching that a plain VTAlgorithm does.
    const std::vector<Case> cases = {
        {"PowerUp", [&] { base.PowerUp(); }, f64, s64, "FlashAlg64::PowerUp()"},
        {"PowerDown", [&] { base.PowerDown(); }, f64, s64, "FlashAlg64::PowerDown()"},
        {"IDCheck", [&] { flash.IDCheck(); }, f64, s64, "FlashAlg64::IDCheck()"},
        {"BlankCheck", [&] { flash.BlankCheck(); }, f64, s64, "FlashAlg64::BlankCheck()"},
        {"Erase", [&] { flash.Erase(); }, f64, s64, "FlashAlg64::Erase()"},
        {"Program", [&] { flash.Program(); }, f, s, "FlashAlg::Program()"},
        {"Protect", [&] { flash.Protect(); }, f64, s64, "FlashAlg64::Protect()"},
        {"Verify", [&] { flash.Verify(); }, f, s, "FlashAlg::Verify()"},
        {"Read", [&] { flash.Read(); }, f, s, "FlashAlg::Read()"},
        {"Function1", [&] { flash.Function1(&value, 1); }, f64, s64, "FlashAlg64::Function1("},
        {"Function2", [&] { flash.Function2(&value, 1); }, f64, s64, "FlashAlg64::Function2("},
        {"Function3", [&] { flash.Function3(&value, 1); }, f64, s64, "FlashAlg64::Function3("},
        {"Op1", [&] { flash.Op1(&value, 1); }, f64, s64, "FlashAlg64::Op1("},
        {"Op2", [&] { flash.Op2(&value, 1); }, f64, s64, "FlashAlg64::Op2("},
        {"Op3", [&] { flash.Op3(&value, 1); }, f64, s64, "FlashAlg64::Op3("},
        {"EraseBlock", [&] { flash.EraseBlock(3); }, f64, s64, "FlashAlg64::EraseBlock("},
        {"ProgramBlock", [&] { flash.ProgramBlock(3); }, f64, s64, "FlashAlg64::ProgramBlock("},
        {"ProtectBlock", [&] { flash.ProtectBlock(3); }, f64, s64, "FlashAlg64::ProtectBlock("},
        {"Program(window)", [&] { paging.Program(window); }, f64, s64, "FlashAlg64::Program(ImagePageInfo&)"},
        {"Verify(window)", [&] { paging.Verify(window); }, f64, s64, "FlashAlg64::Verify(ImagePageInfo&)"},
        {"VerifySecProt", [&] { paging.VerifySecProt(); }, f64, s64, "FlashAlg64::VerifySecProt()"},
        {"Read(window)", [&] { paging.Read(window); }, f64, s64, "FlashAlg64::Read(ImagePageInfo&)"},
        {"ReadSecProt", [&] { device.ReadSecProt(); }, f64, s64, "FlashAlg64::ReadSecProt()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The call has to leave by exception. If it comes back, the next line records the
            // failure and the loop goes on to the other cases.
            c.call();
            ADD_FAILURE() << "returned";
        } catch (const sim::HostException& e) {
            EXPECT_EQ(e.code, 33u);
            EXPECT_EQ(e.file, c.file);
            EXPECT_FALSE(e.hasMessage);
            // The expected line is looked up by its text, so the default can move within its
            // header without breaking the test. The check for a positive line keeps a failed
            // lookup apart from a wrong line number.
            int line = LineOf(c.source, c.pattern);
            EXPECT_GT(line, 0);
            EXPECT_EQ(e.line, line);
        }
    }

    // The defaults of a FlashAlg-only class name FlashAlg's include file.
    FlashAlg plainFlash(&parms, pins, sectors);
    plainFlash.ProgApiPtrSet(&host);
    try {
        plainFlash.IDCheck();
        ADD_FAILURE() << "returned";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.file, f);
        EXPECT_EQ(e.line, LineOf(s, "FlashAlg::IDCheck()"));
    }
}

TEST_F(FrameworkTest, UnprovidedOperationWithoutHostIsTracedAndAnswersItsNominalResult) {
    BareDevice device(AlgorithmTypes::ALGO_TYPE_STDNAND, false);
    // With no host set there is nothing to raise the error, so the call returns: 2 from the blank
    // check and 0 from the ID check.
    EXPECT_EQ(device.BlankCheck(), 2);
    EXPECT_EQ(device.IDCheck(), 0);
    // The text stops before the line number, so edits to the header do not matter. One match is
    // enough, whichever of the two calls left it.
    EXPECT_TRUE(Traced("Error at ..\\include\\FlashAlg64.h line "));
}

TEST_F(FrameworkTest, IsSupportedAnswersImagePagingOnly) {
    BareDevice device(AlgorithmTypes::ALGO_TYPE_STDNAND, false);
    AlgImagePaging& paging = device;
    // Starts as a non-null pointer, so that finding null afterwards proves the query cleared it.
    // It is set again before the second query for the same reason.
    void* place = &device;
    EXPECT_TRUE(paging.IsSupported(AlgorithmTypes::ALG_QUERY_IMAGE_PAGING, &place));
    EXPECT_EQ(place, nullptr);
    place = &device;
    EXPECT_FALSE(paging.IsSupported(AlgorithmTypes::ALG_QUERY_KINETRA, &place));
    EXPECT_EQ(place, nullptr);
    // The out pointer may be null.
    EXPECT_FALSE(paging.IsSupported(AlgorithmTypes::ALG_QUERY_KINETRA, nullptr));
}

TEST_F(FrameworkTest, AlgorithmDestructOfPoolObjectReleasesItsBlock) {
    LM_Phapi::LMRegisterAPI(&host);
    void* block = LM_Phapi::AlignedBufGet(sizeof(BareDevice));
    ASSERT_NE(block, nullptr);
    // Built by placement new in a block from LM_Phapi, so it must not be freed with delete. The
    // true argument sets the pool flag, which tells AlgorithmDestruct to run the destructor and
    // then give the block back.
    VTAlgorithm* algorithm = new (block) BareDevice(AlgorithmTypes::ALGO_TYPE_STDNAND, true);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 1);
    VTAlgorithm::AlgorithmDestruct(algorithm);
    EXPECT_EQ(BareDevice::destroyed, 1);
    // The live count going from 1 to 0 shows that the block was returned, and the destruction
    // count shows that the destructor ran exactly once.
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    EXPECT_TRUE(Traced("VTAlg Destruct: manual delete from LM_Phapi buffer\n"));
}

TEST_F(FrameworkTest, AlgorithmDestructByType) {
    struct Case {
        const char* what;
        AlgorithmTypes::ALGO_TYPE_E type;
        int destroyed;
    };
    // Every case builds the same class, so only the type passed in decides whether
    // AlgorithmDestruct deletes the object.
    const Case cases[] = {
        {"engine family on the heap", AlgorithmTypes::ALGO_TYPE_STDNAND, 1},
        {"type 8", AlgorithmTypes::ALGO_TYPE_8, 1},
        {"type 9", AlgorithmTypes::ALGO_TYPE_9, 1},
        {"type 6", AlgorithmTypes::ALGO_TYPE_6, 1},
        {"flash algorithm type left alone", AlgorithmTypes::ALGO_TYPE_FLASHALG, 0},
        {"plain type left alone", AlgorithmTypes::ALGO_TYPE_VTALGORITHM, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BareDevice::destroyed = 0;
        BareDevice* device = new BareDevice(c.type, false);
        VTAlgorithm::AlgorithmDestruct(device);
        EXPECT_EQ(BareDevice::destroyed, c.destroyed);
        // The types left alone still belong to the test and are freed here. In the other cases the
        // pointer is already dangling.
        if (c.destroyed == 0) delete device;
    }
    // None of these objects carries the pool flag, so the path that returns a block to LM_Phapi
    // must not have run.
    EXPECT_FALSE(Traced("manual delete"));

    VTAlgorithm::AlgorithmDestruct(new FamilyAlgorithm);
    EXPECT_EQ(FamilyAlgorithm::destroyed, 1);
    // Null is accepted, and the test only needs the call to return.
    VTAlgorithm::AlgorithmDestruct(nullptr);
}

}  // namespace
