// Scheme "MTK NAND FDM 4.5": the file-transfer layout with a choice of spare
// layout ("Version"), list markers for two partition kinds and, in its budget
// arrangement ("Feature set" bit 0 clear), code partitions placed within
// block budgets and the list header, space and list pages a firmware-update
// agent reads.
#pragma once

#include "BBMgr_MtkFileTransBase.h"
#include "SchemeRegistration.h"

class BBMgr_MTK_FDM45 : public BBMgr_MtkFileTransBase {
    BB_SCHEME_CLASS(BBMgr_MTK_FDM45, BBMgr_MtkFileTransBase)

    BBMgr_MTK_FDM45(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_MTK_FDM45() override;

    void Initialize() override;

    u32 m_dwPartitionMRFlag[kPartitions];      // 1 = block table and "ENFB", 2 = "RESB"
    u32 m_dwPartitionMaxblocks[kPartitions];   // code partition: block budget; file system: data blocks
    u32 m_Version;                             // 2 = spare layout 2
    u32 m_Feature;                             // bit 0 clear = the budget arrangement

protected:
    bool MapBlocks() override;
    bool BuildCodeAreaPage(u32 block, u32 page, const u8* image) override;
    void SetSpare(u8* page, bool pattern, u32 value) override;
    bool TracesLayout() const override { return false; }
    u32 TableFlag(int partition) const override { return m_dwPartitionMRFlag[partition]; }
    const char* ListMarker(int partition) const override;
    SourcePlace SchemePlace() const override;

private:
    static const char* const kMRFlagNames[kPartitions];
    static const char* const kMaxBlocksNames[kPartitions];

    bool BudgetArrangement() const { return (m_Feature & 1) == 0; }
    // B: the first partition from index 2 on that is not a code partition of
    // flag 1; A: the first from 2 below B with a budget (B when none).
    void BudgetRange(u32& a, u32& b) const;
    // First image block not counted from block 0 in the budget arrangement.
    u32 CountedEnd() const;
    void RefuseUnplaceablePartitions();
    void DeselectUnmappedCodeBlocks();
    // Places partitions A .. B - 1 of one socket; false when the socket cannot
    // hold them (budget overrun, file-system area or device end reached).
    bool PlaceBudgetPartitions(int socket);
    void BuildSpacePage(int socket);
};
