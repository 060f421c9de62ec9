// What the controller skip schemes share: a per-socket map of every logical
// block (D = device blocks, B = most bad blocks): blocks below D - B skip
// bad blocks from block 0, the top N logical blocks go to the N highest good
// blocks of each socket (logical D - 1 on the highest), and the blocks
// between have no place (kNoBlock). The engine programs all D logical
// blocks; each scheme selects which.
//
// Not a scheme of its own: it registers nothing.
#pragma once

#include "BBMgr_Skip.h"
#include "SocketBuffers.h"

class SkipTopBlocksBase : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;

    SocketBuffers<u32> m_BlockMap;

protected:
    // The four maps of D entries, once; error 553 at `where` when the host
    // has no memory.
    void AllocateBlockMaps(SourcePlace where);
    // Fills the maps from the sockets' bad-block lists.
    void BuildBlockMaps(u32 topBlocks);

private:
    // Counts down from `logical` past the socket's bad blocks at or above it.
    u32 TopBlockOnSocket(int socket, u32 logical) const;
};
