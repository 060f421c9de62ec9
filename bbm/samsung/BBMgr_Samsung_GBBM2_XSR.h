// Scheme "Samsung GBBM2 XSR": the three-control-block reserved-block layout
// (RBA blocks 1 and 2, the highest good block) with a PARTI partition page
// beside the locked PCB, a locked-area table with its own header, and on
// 2048-byte pages of 16-bit devices a word-wise code in every served
// sector's spare piece. This device's 8-bit 2048-byte pages have no control
// page form: a program job is refused once its settings are checked; erase,
// blank check and read jobs are served.
#pragma once

#include "BBMgr_GBBMBase.h"
#include "SchemeRegistration.h"

class BBMgr_Samsung_GBBM2_XSR : public BBMgr_GBBMBase {
    BB_SCHEME_CLASS(BBMgr_Samsung_GBBM2_XSR, BBMgr_GBBMBase)

    BBMgr_Samsung_GBBM2_XSR(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_Samsung_GBBM2_XSR() override;

    // Reads the partition list and the layout settings, checks them and
    // selects the three control blocks for programming and erasing.
    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    // The partition list and the page's entry count.
    void InitializePartInfo();

    u8 m_partition_num = 0;

protected:
    const GbbmLayout& Layout() const override;
    void BuildPartitionEntries() override;
    void BuildPageContent(u32 kind, int s, u8* page, SourcePlace caller) override;

private:
    u8* SmallPage(u32 k, u32 page, int s);
    u8* LargePage(u32 k, u32 page, int s);
    // The word-wise code of each sector of a served page, into its spare piece.
    void WriteSectorCodes(u8* page);
};
