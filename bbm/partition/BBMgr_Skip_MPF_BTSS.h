// Scheme "Skip MPF BTSS": sixteen partitions from required settings, each
// skipping the socket's bad blocks inside its range; only the partitions'
// data blocks and block 0 are programmed. Block 0 carries, per socket, the
// target boot loader's bad-block list page (pages 0 to 2) and status page
// (page 3), each with a CRC-16 and a BCH code (t = 8) of each 512-byte
// quarter in the spare area. The pages are built in the host's work buffer.
#pragma once

#include "BBMgr_PartitionSkipBase.h"
#include "SchemeRegistration.h"

class BBMgr_MPF_BTTS : public BBMgr_PartitionSkipBase {
    BB_SCHEME_CLASS(BBMgr_MPF_BTTS, BBMgr_PartitionSkipBase)

    ~BBMgr_MPF_BTTS() override;

    // Reads the 64 partition settings and refuses, before any block flag
    // changes, a layout this device cannot carry: a page other than 2048
    // main bytes with room for the parity, partitions past the device, no
    // partition at block 0 (which carries the socket pages), a work buffer
    // smaller than eight pages.
    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    // The maps, then every socket's list and status pages.
    bool BadBlocksReadNotify() override;
    void MapBlocks() override;

    u32 m_PartAttribute[PartitionMap::kMaxPartitions];
    const char* m_PartAttributeName[PartitionMap::kMaxPartitions];
    u32 m_WorkSpaceSize = 0;
    u8* m_WorkSpace_p = nullptr;

    // Socket s's pages in the work buffer.
    u8* ListPage(int s) const { return m_WorkSpace_p + 2 * u32(s) * m_full_page_bytes; }
    u8* StatusPage(int s) const { return ListPage(s) + m_full_page_bytes; }

private:
    void RefuseUnfitLayout();
    void SelectBlocks();
    void BuildListPage(int s);
    void BuildStatusPage(int s);
    // The BCH parity of each 512-byte quarter of the main area.
    void AddParity(u8* page) const;
};
