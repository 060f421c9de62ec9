// What the EFS schemes hold in common: an image in two parts, a boot/code
// partition from logical block 0 and a file system ("EFS") further on. The
// code partition goes onto the device from block 0, skipping bad blocks into
// the padding before the file system; the file system moves from its image
// block ("EFS: Image Start block") to a fixed device block ("EFS: Device
// Start block") and skips bad blocks from there.
//
// Not a scheme of its own (it registers nothing and writes no destructor
// trace); the schemes choose their per-socket checks and how they place the
// image blocks between the two parts.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "SocketBuffers.h"

class BBMgr_EFSBase : public BBMgr_Qualcomm {
public:
    BBMgr_EFSBase(const BB_SCHEME_PARAMS& params, u32 markOffset);
    // Returns the block maps to the host.
    ~BBMgr_EFSBase() override;

    // Socket s gets entry `logical` of its map; an unmapped entry answers
    // the entry of the block before the file system.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_Skip::BlockNumTranslate;

    u32 m_ImageFSStart;
    u32 m_DeviceFSStart;
    u32 m_FSPadding;
    u32 m_CodePartSize;
    const char* m_ImageFSStartName;
    const char* m_DeviceFSStartName;
    const char* m_CodePartSizeName;
    SocketBuffers<u32> m_BlockMap;

    // The refusals two or more schemes share: they write socket s's line
    // and answer true when it applies.
    bool TooManyBadBlocks(int s, char* line, u32 lineBytes) const;
    bool PaddingExceeded(int s, char* line, u32 lineBytes) const;

protected:
    // Reads the three optional settings and refuses, before any block flag
    // changes, a layout that cannot fit: an image FS start beyond the device
    // FS start, a code partition beyond the device FS start, a device FS
    // start beyond the device, file-system blocks this job programs that
    // would run past the device end without any bad block (errors at
    // `caller`). Then deselects the
    // blocks between the two parts for programming.
    void InitializeEFS(SourcePlace caller);

    // The per-socket line that refuses socket s, or false when it passes.
    typedef bool (*SocketCheck)(BBMgr_EFSBase& scheme, int s, char* line, u32 lineBytes);
    // The base checks, then `check` and the end-of-device check on every
    // socket (each refused one posted and failed), then the maps when any
    // socket is left. True = stop.
    bool CheckSocketsAndMap(SocketCheck check);
    virtual void MapSocket(int s) = 0;

    // Listed bad blocks of socket s at or below `block`.
    u32 ListedAtOrBelow(int s, u32 block) const;
    // The first logical block of the file system.
    u32 FirstFSBlock() const { return m_CodePartSize > m_ImageFSStart ? m_CodePartSize : m_ImageFSStart; }

    // The map steps of socket s. `k` walks its bad-block list; the code
    // partition answers the device block after its last one.
    void ClearMap(int s);
    u32 MapCodePartition(int s, u32& k);
    void MapFileSystem(int s, u32 k);
    // Skips the run of listed blocks below `limit` from entry `k` that
    // starts at `device`.
    u32 PassListedRun(int s, u32& k, u32 device, u32 limit = kNoBlock) const;


private:
    u32 SelectedFileSystemEnd();
    bool FileSystemFits(int s);
};
