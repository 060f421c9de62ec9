// Scheme "XSR with ADI solution": an 8-block boot area at the bottom of the
// device holding the boot code, skipped past bad blocks; the XSR area from
// block 8 up to the RBA, mapped one to one with bad blocks replaced from the
// RBA (locked area from the top down, unlocked area from the RBA start up);
// and the six control blocks of the reserved-block layout with the XSRPARTI
// page, an empty remap table page and the word-wise three-byte code in the
// spare pieces of 2048-byte control pages.
#pragma once

#include "BBMgr_GBBMBase.h"
#include "SchemeRegistration.h"

class BBMgr_ADI_XSR : public BBMgr_GBBMBase {
    BB_SCHEME_CLASS(BBMgr_ADI_XSR, BBMgr_GBBMBase)

    ~BBMgr_ADI_XSR() override;

    // Reads the partition list, the RBA and boot settings, checks them and
    // selects for programming the boot code, the six control blocks and
    // nothing above them.
    void Initialize() override;
    // The boot area past its bad blocks, the XSR area with its replacements,
    // then the control blocks.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    // The list checks, then each socket's boot area must leave room for the
    // boot code; then the page buffers.
    bool BadBlocksReadNotify() override;
    // The word-wise three-byte code of 512 bytes.
    void GetECC(const u8* data, u8* code);

    u32 m_dwBootLoaderBlks = 0;
    u32 m_partition_num = 0;

protected:
    const GbbmLayout& Layout() const override;
    void BuildPartitionEntries() override;
    u32 PcbNamedBlock(u32 kind, int s) override;
    void BuildPageContent(u32 kind, int s, u8* page, SourcePlace caller) override;
    u8* SixBlockLargePage(u32 k, u32 page, int s) override;

private:
    void CheckSettings(u32 firstRbaSize);
    void SelectBlocks();
    // Logical boot block -> device block on socket s, past its bad blocks.
    u32 BootBlock(u32 logical, int s) const;
};
