// Scheme "MTK File Trans format": MediaTek raw-dump images whose code
// partitions are counted from device block 0 past bad blocks, followed by a
// file-system area in 256-block regions. Per socket it rebuilds the boot
// header, the list page, the block tables of flagged partitions and the
// pattern page of each region, each with spare layout 1.
#pragma once

#include "BBMgr_MtkFileTransBase.h"
#include "SchemeRegistration.h"

class BBMgr_MTK : public BBMgr_MtkFileTransBase {
    BB_SCHEME_CLASS(BBMgr_MTK, BBMgr_MtkFileTransBase)

    BBMgr_MTK(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_MTK() override;

    void Initialize() override;

    // For a code partition: 1 = its first block carries its block table and
    // its list record is marked "ENFB". For the file-system partition: the
    // number of file-system data blocks.
    u32 m_dwPartitionMFlag[kPartitions];

protected:
    bool MapBlocks() override;
    bool BuildCodeAreaPage(u32 block, u32 page, const u8* image) override;
    void SetSpare(u8* page, bool pattern, u32 value) override;
    u32 TableFlag(int partition) const override { return m_dwPartitionMFlag[partition]; }
    const char* ListMarker(int partition) const override;
    SourcePlace SchemePlace() const override;

private:
    static const char* const kMFlagNames[kPartitions];
};
