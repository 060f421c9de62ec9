// Scheme "Mixed style Multiple Partition" (id 203): two partitions, a boot
// partition of four logical blocks in device blocks 0-7 and a file-system
// partition from block 8 ("Phoenix FileSystem Partition Length" logical
// blocks, from logical block 4). Each partition skips its own bad blocks
// through a per-socket block map built at power-up; a socket with more bad
// blocks in a partition than it can absorb fails.
#pragma once

#include "BBMgr_Skip.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_PhoenixSkipType : public BBMgr_Skip {
    BB_SCHEME_CLASS(BBMgr_PhoenixSkipType, BBMgr_Skip)

    static constexpr u32 kBootLogical = 4;
    static constexpr u32 kFileSystemStart = 8;

    BBMgr_PhoenixSkipType(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_PhoenixSkipType() override;

    void Initialize() override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_Skip::BlockNumTranslate;
    bool BadBlocksReadNotify() override;

    u32 m_PhxPartStart[2];
    u32 m_PhxPartEnd[2];
    u32 m_PhxPartLength[2];
    u32 m_PhxPartMaxBad[2];
    u32 m_PhxBadCount[MAX_SOCKETS][2];
    SocketBuffers<u32> m_PhxBlockMap;

private:
    void SetPartitionTable();
    void SelectBlocks();
    void AllocateBlockMaps();
    // Socket s's map entries of partition p: its logical blocks on the
    // partition's good blocks in order, from its first logical block.
    void MapPartition(int socket, u32 partition);
    u32 FirstLogical(u32 partition) const { return partition == 0 ? 0 : m_PhxPartStart[1] - kBootLogical; }
};
