#include "EngineFixture.h"

#include "BadBlockMgr.h"
#include "DebugPrint.h"
#include "HYN_H27U1G8F2BTR_K219_TSOP48.h"

namespace enginetest {

namespace {

void RegisterTestScheme() { BadBlockMgr::AddBBScheme(&EngineTestScheme::Query); }

}  // namespace

EngineFixture::EngineFixture() : m_parms(HYN_H27U1G8F2BTR_K219_TSOP48::_parms) {
    // A fresh module load: the streamed path has not been ruled out yet.
    bDisable_KT = false;
    // The plain FPGA: nothing here needs the page engine, whose self-tests
    // make every Initialize long.
    NewProgrammer(Generation::kStandard);
    StartServices();
    RegisterSchemes(&RegisterTestScheme);
    Host().SetSetting("Bad block handling type", EngineTestScheme::kId);
    sim::DebugPrint::Clear();
    CreateEngine();
}

EngineFixture::~EngineFixture() {
    DestroyEngine();
    EngineTestScheme::config = TestSchemeConfig();
}

void EngineFixture::RecreateEngine(u32 optFlags3, NandDieInfo* dies) {
    namespace dev = HYN_H27U1G8F2BTR_K219_TSOP48;
    m_parms.m_OptFlags3 = optFlags3;
    AdoptEngine(StdNand::CreateObj(&m_parms, dev::_pins.data(), dev::_sects.data(), &dev::alg_params, nullptr, dies,
                                   0, 0, 0, 0, 0, false));
}

}  // namespace enginetest
