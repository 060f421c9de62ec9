// Scheme "WSP NAND Training": every image block stays on its own device
// block; a bad one is replaced from the reserved block area (RBA) at the end
// of the device. The image's last two blocks become two identical table
// blocks on the highest good blocks, holding the next free replacement
// block, a bit mask of the user area's bad blocks and their list, each table
// page with its own Hamming codes in the spare area.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_MTK_WSP : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_MTK_WSP, BadBlockMgr)

    BBMgr_MTK_WSP(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_MTK_WSP() override;

    void Initialize() override;
    // A user block, or its replacement on the sockets where it is bad; the
    // last two logical blocks go to the socket's two table blocks.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    // The image page; the table pages per socket; nothing for the logical
    // blocks between the user area and the table blocks.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    // Table blocks, replacements and both tables of every socket; true when
    // no socket is left.
    virtual bool CalculateReplacementBlks();

    // Declared order fixed.
    u8 m_dataWidth;
    u32 m_usRBAStartNo;
    u32 m_usRBABlkAmount;
    u32 m_usUBAStartNo;
    u32 m_usBitMaskSize;
    u32 m_usBBTSize;
    u32 m_pageBytes;
    u32 m_NextReplBlk[MAX_SOCKETS];
    u32 m_user_blk_num;  // U
    SocketBuffers<u8> m_BadBlkList;
    SocketBuffers<u8> m_BitMaskTable;
    SocketBuffers<u8> m_PageBuf;
    u32 m_TableBlk[MAX_SOCKETS][2];  // [0] the highest good block, [1] the next below it
    const char* m_spec_func_BBT_size;
    const char* m_spec_func_bit_mask_size;
    const char* m_spec_func_unlocked_start;

private:
    void RefuseUnfitLayout();
    void AllocateTables();
    void SelectProgramBlocks();
    // Table blocks, replacements and bit mask of one socket; false when the
    // replacements reach the table blocks.
    bool PlaceReplacements(int socket);
    void WriteBadBlockList(int socket);
    bool IsListed(int socket, u32 block) const { return ListedInRange(socket, block, block) != 0; }
    // Pages of the table blocks that carry tables: 0, 3 and the list pages.
    bool IsTablePage(u32 page) const;
    void BuildTablePage(int socket, u32 page);
    u32 ListPages() const;
};
