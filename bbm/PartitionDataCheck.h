// The per-socket check of partition layouts whose ranges overlap, run
// backwards or out of order, or hold more data than blocks. There a later
// partition's map replaces an earlier one's over the blocks they share, and
// data past an End lies in another range or in none, so a programmed data
// block may have no device block of its own on a socket: none at all, a bad
// one, or one that another data block takes. Such a socket cannot hold the
// image and is failed alone; ordinary layouts need no check.
#pragma once

#include "BBMgr_PartitionBase.h"
#include "HostBuffer.h"

class PartitionDataCheck {
public:
    // Whether `layout` needs the check; when it does, takes one word per
    // device block from the host (a null answer raises 553 with `message` at
    // `where`).
    bool Prepare(BBMgr_PartitionBase& scheme, SourcePlace where, const char* message);
    // After the maps are built: fails each socket of `active` (bit s = socket
    // index s) on which a data block the job programs has no device block of
    // its own, with the line "Image block %d has no free good block on
    // DUT%d". Nothing where Prepare found no need.
    void Run(BBMgr_PartitionBase& scheme, u32 active);

private:
    bool HoldsEveryDataBlock(BBMgr_PartitionBase& scheme, int s);

    bool m_needed = false;
    HostBuffer<u32> m_owner;  // per device block: 1 + the data block that lands there
};
