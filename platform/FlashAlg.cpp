#include "FlashAlg.h"

#include "LM_Phapi.h"

FlashAlg::FlashAlg(DEVPARMS* devParms, DEVPINS* devPins, DEVSECTORS* devSectors)
    : FlashAlg(devParms, devPins, devSectors, ALGO_TYPE_FLASHALG, PROG_API_FLASH) {}

FlashAlg::FlashAlg(DEVPARMS* devParms, DEVPINS* devPins, DEVSECTORS* devSectors, ALGO_TYPE_E algoType,
                   PROG_API_TYPE_E apiType)
    : VTAlgorithm(devParms, devPins, algoType, apiType), m_FlashAPI_p(nullptr), m_DevSectors_p(devSectors) {}

void FlashAlg::ProgApiPtrSet(ProgAPI* api) {
    VTAlgorithm::ProgApiPtrSet(api);
    m_FlashAPI_p = static_cast<FlashProgAPI*>(api);
}

DEVSECTORS* FlashAlg::GetDevSectors() { return m_DevSectors_p; }

u32 FlashAlg::GetNumSectors() { return m_DevParms_p ? m_DevParms_p->m_NumSectors : 0; }

void FlashAlg::RaiseUnsupported(u16 line, const char* file) const {
    if (m_FlashAPI_p) m_FlashAPI_p->ExceptionThrow(kUnsupportedOperation, line, file, nullptr);
    LM_Phapi::ExceptionThrow(kUnsupportedOperation, line, file, nullptr);
}
