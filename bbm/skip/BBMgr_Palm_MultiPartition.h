// Scheme "Palm MultiPartition" (id 93): three partitions at fixed starts,
// boot code from block 0, tokens and the OS image from blocks given in
// settings. Each partition skips its own bad blocks from its own start; the
// last blocks of the boot-code and tokens partitions are their reserves and
// are not programmed. A socket with more bad blocks in a partition than it
// can absorb fails (the OS image partition: more than the blocks left after
// the program count).
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"

class BBMgr_PalmMP : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_PalmMP, BadBlockMgr)

    BBMgr_PalmMP(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_PalmMP() override;

    void Initialize() override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    bool BadBlocksReadNotify() override;

    u32 m_dwBootCodeMaxBB = 0;
    u32 m_dwTokensMaxBB = 0;
    u32 m_dwTokensPhyStartBlock = 0;
    u32 m_dwOSImagePhyStartBlock = 0;

private:
    void ReadSetting(const char* name, u32* value, const char* missing);
    void RefuseLayout();
    bool InReserve(u32 logical) const;
    u32 PartitionStart(u32 logical) const;
    // The highest block good on every socket.
    u32 HighestCommonGoodBlock() const;
    // The highest OS image block the host selects for programming, or kNoBlock.
    u32 LastProgrammedOsBlock();
    // One event-log line and the socket's failure report; true when no socket is left.
    bool FailSocket(int socket, const char* format, u32 badBlocks);

    u32 m_FailedSockets = 0;  // sockets failed at this power-up
};
