#include "BBMgr_PartitionSkipBase.h"

bool BBMgr_PartitionSkipBase::HasSpecialBBmark() { return false; }
