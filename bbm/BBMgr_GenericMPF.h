// Scheme "Generic Multiple Partition": the partition layout of the Qualcomm
// multiple-partition scheme, selecting for programming exactly the data
// blocks of each used partition, with a fixed mark-code table.
#pragma once

#include "SchemeRegistration.h"
#include "BBMgr_PartitionBase.h"
#include "PartitionDataCheck.h"

class BBMgr_GenericMPF : public BBMgr_PartitionBase {
    BB_SCHEME_CLASS(BBMgr_GenericMPF, BBMgr_PartitionBase)

    ~BBMgr_GenericMPF() override;

    // Reads and checks the 48 partition settings, deselects every image block
    // and selects the data blocks of the used partitions, allocates the block
    // maps and the mark-code table. m_PartGap is not used.
    void Initialize() override;
    // True for pages of at most 512 words.
    bool HasSpecialBBmark() override;

    void MapBlocks() override;

private:
    void CheckStartAndLength();
    void SelectPartitionData();
    void BuildSpecialMarkTable();

    PartitionDataCheck m_DataCheck;
};
