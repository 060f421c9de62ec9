// Scheme "MTK WCT/SE2/CS5 Style V306": the WCT layout for a later boot
// loader. It adds the B-Image (the last code image, attribute 0x80), accepts
// a U-Image before it, rotates the map of partitions with attribute 0x40 by
// one entry, patches the extended header in place in each header block, and
// takes feature mode 1 without file-system partitions as all code.
#pragma once

#include "BBMgr_MtkWctBase.h"
#include "SchemeRegistration.h"

class BBMgr_MTK_WCT_V306 : public BBMgr_MtkWctBase {
    BB_SCHEME_CLASS(BBMgr_MTK_WCT_V306, BBMgr_MtkWctBase)

    BBMgr_MTK_WCT_V306(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_MTK_WCT_V306() override;

    // The base behaviour, then every socket's replacement records erased.
    void NewDevicesNotify() override;

protected:
    SourcePlace SchemePlace() const override;
    bool ModeOneWithoutFileSystem() const override { return true; }
    bool CommitsEachRun() const override { return false; }
    void CheckCodeImages() override;
    void PartitionMapped(int socket, u32 partition) override;
    u32 TableAttributes() const override;
    ControlLayout ListLayout() const override;
    ControlLayout SpaceLayout() const override;
    void PutSpaceImageRecord(int socket, u8* record) const override;
    bool HiddenFromLists(u32 partition) const override { return s32(partition) == m_UImageIdx; }
    bool BuildExHeaderPage(u32 page, const u8* image) override;

private:
    bool BImageLast() const { return (Attr(m_num_code_partitions - 1) & ATTR_B_IMAGE) != 0; }
    // The U-Image lies between the first partition and the limit.
    bool UImageBefore(u32 limit) const { return m_UImageIdx > 0 && u32(m_UImageIdx) < limit; }
};
