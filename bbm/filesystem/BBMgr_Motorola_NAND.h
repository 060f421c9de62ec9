// Scheme "Motorola NAND": the image is written one-to-one; each bad user
// block is redirected into a replacement pool at the top of the device, and
// five table blocks tell the target what was done: a two-bit bad-block map
// (NFI, BBT0, BBT1) and a 16-bit replacement table (BBM0, BBM1). Every
// table page carries a three-byte Hamming code per 512-byte sector in its
// spare area, and page 0 of each table block a four-character marker.
//
// With D device blocks, I image blocks and X the bad-block limit: the pool is
// device blocks R - 4 .. D - 1 (R = D - X - 1); logical blocks below T - 5
// (T = I - X) are user blocks, T - 5 .. T - 1 the table blocks on the
// socket's five highest good blocks (NFI highest).
#pragma once

#include "BadBlockMgr.h"
#include "BaseMarkCodes.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_Motorola_NAND : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_Motorola_NAND, BadBlockMgr)

    BBMgr_Motorola_NAND(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_Motorola_NAND() override;

    // Refuses, before anything is allocated or flagged, the layouts whose
    // pool, tables or table-page codes do not fit; then takes the table
    // buffers and builds the mark-code list.
    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // The table blocks' pages, per socket; every other block is the image's.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    // Rebuilds every socket's two tables from its bad-block list and keeps
    // each user block's replacement in its list entry.
    virtual void MapTableGenerate();
    // The (entry + 1)-th pool block from R - 4 upward that is not listed.
    virtual u32 FindReplacement(u32 block, u16 entry, int socket);
    virtual void UPDATE_BBT(u32 block, u8* table);
    virtual void UPDATE_BBM(u32 block, u8* table, u32 replacement);
    // Spare byte 1 = 0 and the block's marker at the end of the page.
    virtual void InsertTableMarker(u32 block, u8* page);

    // The three code bytes of the 512 bytes at `data`; width 2 takes the
    // bytes of each 16-bit word exchanged.
    static void ECC_Hamming_3BYTE(const u8* data, u8* out, u8 width);

    static constexpr char BBM1_MARKER[] = "m1Bb";
    static constexpr char BBM0_MARKER[] = "bB0m";
    static constexpr char BBT1_MARKER[] = "t1Bb";
    static constexpr char BBT0_MARKER[] = "bB0t";
    static constexpr char NFI_MARKER[] = "fN0i";

    HostBuffer<u8> m_BlankPage;
    u32 m_BBTPages;
    u16 m_MarkerLen;
    u32 m_ReserveLimit;
    SocketBuffers<u8> m_BBTTable;
    SocketBuffers<u8> m_BBMTable;
    HostBuffer<u16> m_SpecialBBmark_p;

private:
    u32 MainBytes() const { return m_main_bytes; }
    u32 PageBytes() const { return m_main_bytes + m_spare_bytes; }
    u32 SectorsPerPage() const { return m_main_bytes / 512; }
    u32 BBMPages() const;
    u32 FirstTableBlock() const { return m_img_blocks - m_blk_bad_max - 5; }
    u32 PoolStart() const { return m_ReserveLimit - 4; }

    void RefuseMarkSettings(const BaseMarkCodes::Settings& marks);
    void RefusePoolLayout();
    void RefuseTablePageLayout();
    void AllocateTables();
    void BuildMarkCodes(const BaseMarkCodes::Settings& marks);
    // Image blocks from T on go one-to-one (only when the image is shorter
    // than the device); a socket with a listed block there cannot take them.
    bool FailSocketsWithBadOneToOneBlocks();
    u32 ReplacementOf(int socket, u32 block) const;
    // The (rank + 1)-th block not listed on the socket, counted from the top.
    u32 GoodBlockFromTop(int socket, u32 rank) const;
    void WritePageCodes(u8* page) const;
    const char* MarkerOf(u32 block) const;
};
