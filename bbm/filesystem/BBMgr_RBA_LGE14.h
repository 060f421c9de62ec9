// Scheme "RBALGE14": the fixed reserved-block layout for a 1024-block
// device with one table copy on device block 0: image block b on device
// block b + 1 (b < 959), the table as logical block 959, the reserved area
// from block 960. The pages it builds are cut into 528-byte sectors, each
// with the pair-swapped Reed-Solomon code in its spare chunk.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgrRBALGE14 : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgrRBALGE14, BadBlockMgr)

    ~BBMgrRBALGE14() override;

    // Fixes the layout and refuses a device it does not fit, before any
    // block flag changes; then the buffers and the table block's flag.
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // The table block: page 0 each socket's table page, others the filler.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

    static constexpr u32 kMagic = 0x8192A5A6u;
    static constexpr u32 kSectorBytes = 528;

    u32 m_usRBAStart;
    u32 m_usRBASize;
    u32 m_usUBAStart;
    u32 m_usUBASize;
    SocketBuffers<u8> m_BMPBuffer;
    u32 m_badBlkCount[MAX_SOCKETS];
    u32 m_reDirectBlkIdx[MAX_SOCKETS];
    SocketBuffers<u32> dwBlockMap;
    u32 m_BBTBlock;
    HostBuffer<u8> m_PBankpage;
    HostBuffer<u8> m_tableBytes;  // scratch for one socket's table

    // Each socket's replacements and map, failing a socket whose block 0
    // (the table's place) is bad.
    void MapBlocks();
    void BMPBufferGenerate();
    // The code of one sector into bytes 6-15 of its spare chunk.
    static void Calculate_ECC(u8* sector);

private:
    u32 PageBytes() const { return m_main_bytes + m_spare_bytes; }
    u32 Sectors() const { return (m_main_bytes + 511) / 512; }
    // Every sector's data 0x00, chunk 0xFF; the table bytes laid through the
    // data areas; then the code of every sector.
    void BuildPage(u8* page, const u8* table, u32 tableBytes) const;
};
