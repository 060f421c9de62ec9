/*
 * Registers the scheme and gives the WCT base its constructor, its source place and a check of the
 * code images, which acts only in feature mode 1.
 */
#include "BBMgr_MTK_WCT.h"

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_MTK_WCT, "MTK WCT/SE2/CS5 Style", 178, BBMgr_MTK_WCT)

BBMgr_MTK_WCT::BBMgr_MTK_WCT(const BB_SCHEME_PARAMS& params, u32 markOffset) : BBMgr_MtkWctBase(params, markOffset) {
    m_UImageIdx = -1;
    dbgprintf("BBMgr_MTK_WCT: ctor\n");
}

BBMgr_MTK_WCT::~BBMgr_MTK_WCT() { dbgprintf("BBMgr_MTK_WCT: dtor\n"); }

SourcePlace BBMgr_MTK_WCT::SchemePlace() const { return BB_HERE; }

void BBMgr_MTK_WCT::CheckCodeImages() {
    if (FeatureMode() != 1) return;
    // Writing the bound as i + 1 keeps a count of zero from wrapping.
    for (u32 i = 0; i + 1 < m_num_code_partitions; ++i)
        if (m_dwPartitionAttr[i] & ATTR_U_IMAGE) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "U-Image is not the last code image");
}
