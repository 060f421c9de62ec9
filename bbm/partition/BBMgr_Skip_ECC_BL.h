// Scheme "Skip ECC BL": the partition layout of "Skip with mixed ECC"; page 0
// of block 0 carries, per socket, the target boot loader's table of the
// device blocks of logical blocks 1 to 32 (their low bytes, bytes 8-39) and
// the SmartMedia code of each 256-byte sector of the main area in the spare
// area.
#pragma once

#include "BBMgr_PartitionSkipBase.h"
#include "SocketBuffers.h"
#include "SchemeRegistration.h"

class BBMgr_Skip_ECC_BL : public BBMgr_PartitionSkipBase {
    BB_SCHEME_CLASS(BBMgr_Skip_ECC_BL, BBMgr_PartitionSkipBase)

    ~BBMgr_Skip_ECC_BL() override;

    // Refuses, before any block flag changes, a page whose spare area cannot
    // hold a code per sector, and codes that would cover the bad-block mark.
    void Initialize() override;
    // Block 0 page 0 per socket, with its table and codes; every other page
    // the image's.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    // The maps, then each socket's table.
    bool BadBlocksReadNotify() override;
    void MapBlocks() override;

    static constexpr u32 kBootTableBytes = 34;
    SocketBuffers<u8> m_BootTable;  // entry i: low byte of logical block i + 1's device block
    SocketBuffers<u8> m_BootPage;

private:
    void AllocateBootBuffers();
    void BuildBootPage(int s, const u8* imagePage);
};
