// Scheme "Qualcomm Multiple Partition style": the image laid out in up to 16
// partitions given by host settings. Each partition's data is written to the
// first good blocks of its device-block range on each socket; image blocks
// outside the partitions' data are not programmed. The scheme also hands the
// engine a special mark-code table for checking the image's spare words.
#pragma once

#include "SchemeRegistration.h"
#include "BBMgr_PartitionBase.h"
#include "PartitionDataCheck.h"

class BBMgr_QualcommMPF : public BBMgr_PartitionBase {
    BB_SCHEME_CLASS(BBMgr_QualcommMPF, BBMgr_PartitionBase)

    ~BBMgr_QualcommMPF() override;

    // Reads the 48 partition settings (all required), takes the image blocks
    // outside the partitions' data out of programming, allocates the block
    // maps and builds the mark-code table.
    void Initialize() override;
    void MapBlocks() override;

private:
    void RefuseCrossingData();

    PartitionDataCheck m_DataCheck;
};
