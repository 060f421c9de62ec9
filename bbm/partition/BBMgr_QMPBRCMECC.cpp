#include "BBMgr_QMPBRCMECC.h"

#include "ose.h"

BB_SCHEME(BBMgr_QMPBRCMECC, "QMP with BRCM ECC", 231, BBMgr_QMP_BRCM_ECC)

BBMgr_QMP_BRCM_ECC::BBMgr_QMP_BRCM_ECC(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_QualcommMPF(params, markOffset) {
    dbgprintf("BBMgr_QMP_BRCM_ECC construct\n");
}

BBMgr_QMP_BRCM_ECC::~BBMgr_QMP_BRCM_ECC() { dbgprintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }

void BBMgr_QMP_BRCM_ECC::Initialize() {
    dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
}
