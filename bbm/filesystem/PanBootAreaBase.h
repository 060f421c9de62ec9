// What the two boot-area layouts without a map share: the image goes into a
// boot area at the device start whose size depends on the page geometry;
// its last blocks form a pool, and the k-th bad usable block takes the
// (k + 1)-th good pool block counted from the top of the pool downwards.
// Nothing about the replacements is written to the device.
//
// Not a scheme of its own. The set-up's errors name the scheme's file
// through the SourcePlace each scheme passes in; the translation's own
// error names this file.
#pragma once

#include "BadBlockMgr.h"
#include "SocketBuffers.h"

class PanBootAreaBase : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // physical[s] = the socket's map entry; error 40 past the boot area.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;

    u32 m_NumBootBlocks;  // boot area size B
    u32 m_NumPoolBlocks;  // pool size P, the last P blocks of the boot area
    SocketBuffers<u32> m_BlockMap;

protected:
    // Base set-up, the geometry look-up, the maps and the deselection of
    // every block from the pool to the device end.
    void InitializeBootArea(SourcePlace where);
    // Builds every socket's map, failing the sockets over the scheme's
    // limit. Answers true when no socket is left.
    bool BuildMaps();
    // Whether a socket has more bad blocks than the scheme allows; posts the
    // scheme's event-log line when it has.
    virtual bool OverLimit(int socket) = 0;
    // Fails one socket (operation 6, details 0, 1); true = no socket left.
    bool FailSocket(int socket);
    u32 SocketNumber(int socket) const { return SocketNumChange(u32(socket) + 1); }

private:
    // The (k + 1)-th good pool block from the top, or kNoBlock.
    u32 PoolBlock(int socket, u32 k) const;
};
