// Scheme "Samsung GBBM2.2 For PIA File": the six-control-block reserved-block
// layout with an XSRPARTI page whose partition list ends at the first
// partition without settings (starts and lengths optionally in bytes),
// single-sector remap tables, and the four-byte sector code in the spare
// pieces of 2048-byte control pages.
#pragma once

#include "BBMgr_GBBMBase.h"
#include "SchemeRegistration.h"

class BBMgr_GBBM2_PIA_RFS121 : public BBMgr_GBBMBase {
    BB_SCHEME_CLASS(BBMgr_GBBM2_PIA_RFS121, BBMgr_GBBMBase)

    BBMgr_GBBM2_PIA_RFS121(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_GBBM2_PIA_RFS121() override;

    // Reads the partition list and the layout settings, checks the layout
    // and selects the six control blocks for programming and erasing.
    void Initialize() override;
    // The four-byte sector code of 512 bytes.
    void GetECC(const u8* data, u8* code);

    u8 m_partition_num = 0;

protected:
    const GbbmLayout& Layout() const override;
    void BuildPartitionEntries() override;
    u32 PcbNamedBlock(u32 kind, int s) override;
};
