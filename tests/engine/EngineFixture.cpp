#include "EngineFixture.h"

#include <algorithm>

#include "DebugPrint.h"
#include "HYN_H27U1G8F2BTR_K219_TSOP48.h"
#include "LM_Phapi.h"

namespace enginetest {

EngineFixture::EngineFixture()
    : m_sim(new sim::SimProgrammer()), m_parms(HYN_H27U1G8F2BTR_K219_TSOP48::_parms) {
    // A fresh module load: the streamed path has not been ruled out yet.
    bDisable_KT = false;
    // The plain FPGA: nothing here needs the page engine, whose self-tests
    // make every Initialize long.
    m_sim->SetFpgaGeneration(sim::NandFpga::Generation::kStandard);
    _STI__AddMallocInfo();
    BadBlockMgr::RegisterAllSchemes();
    BadBlockMgr::AddBBScheme(&EngineTestScheme::Query);
    Host().SetSetting("Bad block handling type", EngineTestScheme::kId);
    sim::DebugPrint::Clear();
    m_algorithm = AlgoCreate();
    m_engine = static_cast<StdNand*>(m_algorithm);
    m_engine->ProgApiPtrSet(&Host());
}

EngineFixture::~EngineFixture() {
    DestroyEngine();
    EngineTestScheme::config = TestSchemeConfig();
}

void EngineFixture::RecreateEngine(u32 optFlags3, NandDieInfo* dies) {
    namespace dev = HYN_H27U1G8F2BTR_K219_TSOP48;
    m_parms.m_OptFlags3 = optFlags3;
    m_engine = StdNand::CreateObj(&m_parms, dev::_pins.data(), dev::_sects.data(), &dev::alg_params, nullptr, dies,
                                  0, 0, 0, 0, 0, false);
    m_algorithm = m_engine;
    m_engine->ProgApiPtrSet(&Host());
}

void EngineFixture::DestroyEngine() {
    if (!m_algorithm) return;
    VTAlgorithm::AlgorithmDestruct(m_algorithm);
    m_algorithm = nullptr;
    m_engine = nullptr;
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

bool EngineFixture::EventLogHas(const std::string& line) const { return EventLogCount(line) > 0; }

int EngineFixture::EventLogCount(const std::string& line) const {
    const auto& log = m_sim->Host().EventLog();
    return int(std::count(log.begin(), log.end(), line));
}

std::string EngineFixture::EventLogJoined() const {
    std::string joined;
    for (const std::string& line : m_sim->Host().EventLog()) joined += line;
    return joined;
}

}  // namespace enginetest
