// What the MTK 6516 writer and "Skip With ReedSolomonECC" share: the skip
// placement over one image block more than the plain skip scheme covers,
// and the power-up check that fails, alone, each socket that cannot hold
// its share of the image (so no translation later runs past the device end
// or onto a block the scheme keeps for itself).
//
// Not a scheme of its own: it registers nothing and writes no destructor
// trace.
#pragma once

#include "BBMgr_Skip.h"

class SkipExtraBlockBase : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    // One block more than the plain skip scheme.
    u32 NumBlocksProgGet() override;

protected:
    // Refuses a count that no device of this size can hold (error 552 at
    // `where`), before any block flag changes.
    void RefuseCountBeyondDevice(SourcePlace where);
    // Fails each active socket whose skip result for `logical` is not below
    // `endBlock`, with one event-log line (`format` takes the socket
    // number). True when no socket is left.
    bool FailSocketsReaching(u32 logical, u32 endBlock, const char* format);
    // Fails one socket with `line` on the event log; true when none is left.
    bool FailSocket(int socket, const char* line);
    // The highest image block below `count` that the image holds and the
    // host selects for programming, or kNoBlock: the last block the job
    // programs, which the power-up checks judge.
    u32 LastProgrammedImageBlock(u32 count) const;
};
