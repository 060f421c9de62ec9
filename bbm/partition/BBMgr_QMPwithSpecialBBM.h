// Scheme "QMP with Special BB Mark": the Qualcomm partition layout, with the
// factory marks read from main-area bytes of some pages of each block
// through the engine's page-check scan (for devices whose maker marks bad
// blocks there rather than in the spare area).
#pragma once

#include "BBMgr_QualcommMPF.h"
#include "HostBuffer.h"
#include "SchemeRegistration.h"

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
    BB_SCHEME_CLASS(BBMgr_QMP_spBBM, BBMgr_QualcommMPF)

    BBMgr_QMP_spBBM(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_QMP_spBBM() override;

    // Scheme 26's Initialize, then the mark location settings (out-of-range
    // values keep their defaults; the page count is bounded by the block).
    void Initialize() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    // Clears the scheme's bad-block table at the start of every scan.
    int BB_InitialHandleBBMark() override;
    // Mark page `index` of every block, comparing the mark bytes with all ones.
    int BB_MarkQueryPage(int index, int block, int& page, u16* compareData, u16* compareMask) override;
    // The sockets whose mark bytes differ (never in the high byte, so the scan goes on).
    u16 BB_MarkAnalyzePageResult(int index, int block, u16* resultWords) override;
    int BB_MarkGetNumPages(int block) override;
    int BB_GetBadBlockInfo(u8* badBlockInfo) override;

    HostBuffer<u8> m_BBTable;  // one byte per block, bit s = the mark failed on socket s
    u16 m_BBMPageInBlock;
    u16 m_BBMPageCount;
    u16 m_BBMMainOffset;
    u16 m_BBMMainBytes;

private:
    void ReadMarkLocation();
    void RefuseOtherWidths();
};
