// The "QMP Partition N" skip layouts whose bad blocks are read from the
// factory marks in the default way: the partition base without its
// mark-code table. Not a scheme of its own.
#pragma once

#include "BBMgr_PartitionBase.h"

class BBMgr_PartitionSkipBase : public BBMgr_PartitionBase {
public:
    using BBMgr_PartitionBase::BBMgr_PartitionBase;

    bool HasSpecialBBmark() override;
};
