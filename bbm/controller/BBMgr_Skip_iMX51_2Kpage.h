// Scheme "Skip_iMX51_2Kpage": image blocks skip bad blocks from block 0,
// up to 16 partitions given in bytes choose which are programmed, and each
// socket gets a Linux-style bad-block table in its two highest good blocks:
// page 0 of logical block D - 1 the main table, of D - 2 the mirror, each in
// the controller's first 528-byte sector with its BCH check bytes.
#pragma once

#include "HostBuffer.h"
#include "SchemeRegistration.h"
#include "SkipTopBlocksBase.h"

class BBMgr_Skip_iMX51_2Kpage : public SkipTopBlocksBase {
    BB_SCHEME_CLASS(BBMgr_Skip_iMX51_2Kpage, SkipTopBlocksBase)

    BBMgr_Skip_iMX51_2Kpage(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_Skip_iMX51_2Kpage() override;

    static constexpr u32 kMaxPartitions = 16;
    static constexpr u32 kTablePageBytes = 2112;
    static constexpr u32 kMaxBlocks = 2048;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;

    HostBuffer<u8> m_bbt_pages;
    u32 m_PartStart[kMaxPartitions];
    u32 m_PartEnd[kMaxPartitions];
    u32 m_PartLength[kMaxPartitions];
    u32 m_PartCount;

private:
    void ReadPartitions();
    void SelectBlocks();
    void SetProgramFlags(u32 first, u32 end, bool on);
    u8* TablePage(int socket, bool mainTable) const;
    // Fails each socket on which a programmed image block has no device
    // block or lands on a table block; true when the job must stop.
    bool FailSocketsWithUnplacedBlocks();
    // Map, pattern, version and check bytes of one table page.
    void BuildTablePage(u8* page, int socket, bool mainTable);
};
