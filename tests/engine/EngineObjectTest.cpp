// The device definition and the engine object: tables, creation in the
// object pool, destruction, the constructor's checks and the small host
// operations.
#include <gtest/gtest.h>

#include <cstring>

#include "DebugPrint.h"
#include "EngineFixture.h"
#include "HYN_H27U1G8F2BTR_K219_TSOP48.h"
#include "LM_Phapi.h"

namespace enginetest {
namespace {

namespace dev = HYN_H27U1G8F2BTR_K219_TSOP48;

// The engine tests take their expected numbers from this record, for instance the page size and
// the mark position, so a changed table value should show here before it upsets tests of the
// engine's behaviour.
TEST(DeviceDefinition, ParametersOfTheDevice) {
    const DEVPARMS& p = dev::_parms;
    EXPECT_EQ(p.m_AdapterNum, 54u);
    EXPECT_EQ(p.m_MfgID, 0xAD);
    EXPECT_EQ(p.m_DevID, 0xF1);
    EXPECT_EQ(p.m_DataWidth, 8);
    // 1 Gbit of main area plus the spare areas: 1024 x 64 x (2048 + 64).
    EXPECT_EQ(p.m_DevSize, 1024u * 64u * 2112u);
    EXPECT_EQ(p.m_NumSectors, 1024u);
    EXPECT_EQ(p.m_NumPins, 48);
    EXPECT_EQ(p.m_Supply1, 330);
    EXPECT_EQ(p.m_Supply2, 800);
    EXPECT_EQ(p.m_Supply3, 300);
    EXPECT_EQ(p.m_EraseBusyCount, 10000u);
    EXPECT_EQ(p.m_ProgBusyCount, 800u);
    // The top bit marks an explicit position and the low bits hold it: 0x8000 means position 0. A
    // plain 0 would instead select the default for the width, 5 on an 8-bit device, as
    // MarkPositionFromTheDeviceRecord shows.
    EXPECT_EQ(p.m_BBMarkDefault, 0x8000u);
    EXPECT_EQ(p.m_OptFlags1, 0x1u);
    EXPECT_EQ(p.m_OptFlags2, 0x1u);
    EXPECT_EQ(p.m_OptFlags3, 0u);

    const StdNandParamsPins& a = dev::alg_params;
    EXPECT_EQ(a.m_NumBlocks, 1024u);
    EXPECT_EQ(a.m_PagesPerBlock, 64u);
    EXPECT_EQ(a.m_BlkBadMax, 20u);
    EXPECT_EQ(a.m_MainSize, 2048u);
    EXPECT_EQ(a.m_SpareSize, 64u);
    EXPECT_EQ(a.m_AleStyle, 2u);
    EXPECT_EQ(a.m_read_timeout, 3000u);
    EXPECT_EQ(a.m_ResetTimeout, 5000u);
    EXPECT_EQ(a.m_pinCE, 8u);
    EXPECT_EQ(a.m_pinSE, 0xA9u);
    EXPECT_EQ(a.m_BBTypeFeatureName, nullptr);
}

TEST(DeviceDefinition, PinTableByPackagePin) {
    struct Pin { u32 pin, signal, type; };
    const Pin connected[] = {
        {7, 0x0F, 1},  {8, 0xA7, 4},  {9, 0x100A0, 1}, {12, 0x01, 0x0A}, {13, 0x03, 0x0B},
        {16, 0xA4, 1}, {17, 0xA5, 1}, {18, 0xA6, 4},   {19, 0x0C, 1},    {29, 0x20, 4},
        {30, 0x21, 4}, {31, 0x22, 4}, {32, 0x23, 4},   {36, 0x03, 0x0B}, {37, 0x01, 0x0A},
        {41, 0x24, 4}, {42, 0x25, 4}, {43, 0x26, 4},   {44, 0x27, 4},
    };
    int notConnected = 0;
    for (u32 pin = 1; pin <= 48; ++pin) {
        SCOPED_TRACE(pin);
        // Package pins count from 1 and the table from 0, so pin 7 is entry 6.
        const DEVPINS& entry = dev::_pins[pin - 1];
        const Pin* expected = nullptr;
        for (const Pin& c : connected)
            if (c.pin == pin) expected = &c;
        if (expected) {
            EXPECT_EQ(entry.m_Signal, expected->signal);
            EXPECT_EQ(entry.m_PinType, expected->type);
        } else {
            // An unconnected pin still has an entry, with signal 0x1F and type 0, so the table
            // keeps one entry for each package pin.
            EXPECT_EQ(entry.m_Signal, 0x1Fu);
            EXPECT_EQ(entry.m_PinType, 0u);
            ++notConnected;
        }
    }
    // The list above has 19 rows. If a pin were listed twice, one row would go unmatched, 30 pins
    // would count as unconnected instead of 29, and this would fail.
    EXPECT_EQ(notConnected, 48 - 19);
}

TEST(DeviceDefinition, OneSectorPerBlockCoveringTheDevice) {
    EXPECT_EQ(dev::_sects[0].m_Start, 0u);
    // A sector spans a whole block with its spare areas: 64 pages x 2112 bytes = 135168, so the
    // first one ends at 135167.
    EXPECT_EQ(dev::_sects[0].m_End, 135167u);
    EXPECT_EQ(dev::_sects[1].m_Start, 135168u);
    // Each start must follow the previous end directly, which rules out gaps and overlaps; the
    // assertion stops at the first break so that one wrong entry does not flood the log.
    for (u32 b = 1; b < dev::kBlocks; ++b) ASSERT_EQ(dev::_sects[b].m_Start, dev::_sects[b - 1].m_End + 1) << b;
    // The last sector ends at the device's last byte.
    EXPECT_EQ(dev::_sects[1023].m_End, dev::_parms.m_DevSize - 1);
}

class EngineObject : public EngineFixture {};

// Looks at the engine as its constructor leaves it. The fixture has created it but Initialize has
// not run, so the scheme and the FPGA interface are still null and the engine is the one live pool
// block.
TEST_F(EngineObject, CreatedInThePoolWithTheDeviceValues) {
    StdNand& e = Engine();
    EXPECT_EQ(e.AlgoTypeGet(), 5u);
    EXPECT_EQ(e.APITypeGet(), 2u);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 1);
    EXPECT_EQ(e.m_BadBlkmarkOffset, 0u);
    EXPECT_EQ(e.m_DefaultBBMarkMask, 0xFF00);
    EXPECT_EQ(e.m_BBMarkCompMask, 0xFF00);
    // Words and bytes agree because the device is 8 bits wide: 2048 + 64 = 2112 of each. On a
    // 16-bit device the byte count doubles.
    EXPECT_EQ(e.m_PageWords, 2112u);
    EXPECT_EQ(e.m_PageBytes, 2112u);
    EXPECT_TRUE(e.m_bKnownAdapter);
    EXPECT_TRUE(e.m_bResetBeforeProg);
    EXPECT_FALSE(e.m_bResetBeforeRead);
    EXPECT_EQ(e.m_bb_mgr_p, nullptr);
    EXPECT_EQ(e.m_NandAPI_p, nullptr);
    EXPECT_EQ(e.m_VerifyStep, 1);
    EXPECT_EQ(e.GetNumSectors(), 1024u);
    EXPECT_EQ(e.GetDevSectors(), dev::_sects.data());
}

TEST_F(EngineObject, AlgoCreateAnswersTheBaseAndDestructionReleasesTheWholeObject) {
    VTAlgorithm* second = nullptr;
    // Built on top of the fixture's engine: the answer is its VTAlgorithm part,
    // which does not start the object (the image-window side comes first).
    second = AlgoCreate();
    ASSERT_NE(second, nullptr);
    StdNand* engine = static_cast<StdNand*>(second);
    // Both sides are cast to void pointers to compare raw addresses. Compared as typed pointers,
    // the engine pointer would be converted to its base first and the two would be equal.
    EXPECT_NE(static_cast<void*>(second), static_cast<void*>(engine));
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 2);
    // Emptied so that the destructor line looked for below can come from this destruction alone.
    sim::DebugPrint::Clear();
    VTAlgorithm::AlgorithmDestruct(second);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 1);
    EXPECT_NE(sim::DebugPrint::Text().find("StdNand dtor\n"), std::string::npos);
}

TEST_F(EngineObject, InitializedEngineReturnsEveryBlockAndBuffer) {
    Initialize();
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 3);  // engine, FPGA interface, scheme
    EXPECT_GT(Host().LiveAllocations(), 0u);
    DestroyEngine();  // checks the pool and the host's allocations
}

TEST_F(EngineObject, AdapterK219RequiresSePinA9) {
    DEVPARMS parms = dev::_parms;
    StdNandParamsPins params = dev::alg_params;
    // Changes a local copy, since the other tests use the same device tables. The rest of the
    // parameters stay valid, so the SE pin is the one reason for the error.
    params.m_pinSE = 0xAA;
    const sim::HostException e = Raised([&] {
        StdNand::CreateObj(&parms, dev::_pins.data(), dev::_sects.data(), &params, 0, 0, 0, 0, 0, false);
    });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.file, "..\\stdnand");
    EXPECT_EQ(e.message, "m_pinSE must be A9 on adapter K219");
    // The failed object's block went back to the pool.
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 1);
}

TEST_F(EngineObject, OlderConstructorNeedsALegacyAdapter) {
    // This older parameter set carries no pin numbers. For the device's own adapter, 54, the
    // constructor fills in the pins itself, and the checks below show which ones.
    StdNandParams older = {1024, 1024, 64, 20, 2048, 64, 2, 3000, 5000};
    DEVPARMS parms = dev::_parms;
    StdNand* legacy = StdNand::CreateObj(&parms, dev::_pins.data(), dev::_sects.data(), &older, false);
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(legacy->m_pinWE, 0xA6u);
    EXPECT_EQ(legacy->m_pinOE, 0xA7u);
    EXPECT_EQ(legacy->m_pinALE, 0xA5u);
    EXPECT_EQ(legacy->m_pinCLE, 0xA4u);
    EXPECT_EQ(legacy->m_pinSE, 0xA9u);
    EXPECT_EQ(legacy->m_pinCE, 8u);
    // Released before the failing creation, so the count of 1 at the end stands for the fixture's
    // engine and would reveal a block left behind by either object.
    VTAlgorithm::AlgorithmDestruct(legacy);

    parms.m_AdapterNum = 99;
    const sim::HostException e = Raised(
        [&] { StdNand::CreateObj(&parms, dev::_pins.data(), dev::_sects.data(), &older, false); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "Obsolete ctor used; please use Parameterset with Pins");
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 1);
}

// Uses a plain TEST because the fixture would already have handed an engine the host. With no host
// to raise the error through, a failed check must end in a null result, a trace line and no pool
// block left live.
TEST(EngineObjectWithoutHost, ConstructorErrorBeforeTheHostIsOnlyTracedAndGivesNull) {
    sim::SimProgrammer programmer;
    _STI__AddMallocInfo();
    sim::DebugPrint::Clear();
    DEVPARMS parms = dev::_parms;
    StdNandParamsPins params = dev::alg_params;
    params.m_pinSE = 0;
    EXPECT_EQ(StdNand::CreateObj(&parms, dev::_pins.data(), dev::_sects.data(), &params, 0, 0, 0, 0, 0, false),
              nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    EXPECT_NE(sim::DebugPrint::Text().find("m_pinSE must be A9 on adapter K219"), std::string::npos);
}

TEST_F(EngineObject, MarkPositionFromTheDeviceRecord) {
    struct Case {
        const char* what;
        u32 markDefault;
        u8 width;
        bool eightBitMarks;
        u32 position;
        u16 mask;
    };
    // With the top bit set, the low bits are the position whatever the width: 0x8003 gives 3. With
    // 0 the width decides: 5 for 8 bits, 0 for 16 bits, or 2 for 16 bits when 8-bit marks are
    // asked for. The mask follows the width alone, so 8-bit marks on a 16-bit device still give 0.
    const Case cases[] = {
        {"explicit position, 8-bit", 0x8003, 8, false, 3, 0xFF00},
        {"explicit position, 16-bit", 0x8001, 16, false, 1, 0x0000},
        {"default, 8-bit", 0, 8, false, 5, 0xFF00},
        {"default, 16-bit with 8-bit marks", 0, 16, true, 2, 0x0000},
        {"default, 16-bit", 0, 16, false, 0, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DEVPARMS parms = dev::_parms;
        parms.m_BBMarkDefault = c.markDefault;
        parms.m_DataWidth = c.width;
        StdNand* e = StdNand::CreateObj(&parms, dev::_pins.data(), dev::_sects.data(), &dev::alg_params, 0, 0, 0,
                                        0, 0, c.eightBitMarks);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_BadBlkmarkOffset, c.position);
        EXPECT_EQ(e->m_DefaultBBMarkMask, c.mask);
        // Scales with the width: 2112 x 16 / 8 = 4224 bytes for the 16-bit rows.
        EXPECT_EQ(e->m_PageBytes, 2112u * c.width / 8);
        VTAlgorithm::AlgorithmDestruct(e);
    }
}

TEST_F(EngineObject, IsSupported) {
    // Starts as a non-null value, so finding null afterwards proves that the query wrote the
    // answer.
    void* out = &out;
    EXPECT_TRUE(Engine().IsSupported(AlgorithmTypes::ALG_QUERY_IMAGE_PAGING, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(Engine().IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E(1), nullptr));

    // The streamed path cannot be asked about before the FPGA interface exists.
    const sim::HostException e =
        Raised([&] { Engine().IsSupported(AlgorithmTypes::ALG_QUERY_KINETRA, nullptr); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_FALSE(e.hasMessage);

    // Ruling the streamed path out by setting makes the answer certain; Initialize then creates
    // the FPGA interface that the question needs.
    Host().SetSetting("Disable Kinetra", 1);
    Initialize();
    EXPECT_FALSE(Engine().IsSupported(AlgorithmTypes::ALG_QUERY_KINETRA, nullptr));
}

TEST_F(EngineObject, ProtectPassesWithoutAction) {
    Initialize();
    EXPECT_EQ(Engine().Protect(), 0);
    EXPECT_EQ(Engine().VerifySecProt(), 0);
    EXPECT_EQ(Engine().ReadSecProt(), 0);
}

}  // namespace
}  // namespace enginetest
