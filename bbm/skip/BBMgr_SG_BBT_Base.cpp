#include "BBMgr_SG_BBT_Base.h"

#include <cstring>
#include <initializer_list>

#include "ByteOrder.h"
#include "NandEcc1Code.h"
#include "TwoBitBlockMap.h"

namespace {

constexpr u32 kPagesPerSocket = 4;  // main copy pages 0-1, mirror copy pages 2-3
constexpr u32 kZeroedHeaderBytes = 31;
constexpr u32 kChunkBytes = 256;

}  // namespace

BBMgr_SG_BBT_Base::BBMgr_SG_BBT_Base(const BB_SCHEME_PARAMS& params, u32 markOffset, SourcePlace caller)
    : BBMgr_Skip(params, markOffset) {
    m_MainBytes = m_main_bytes;
    m_SpareBytes = m_spare_bytes;
    m_PageBytes = m_page_bytes;
    m_BlockBytes = m_page_bytes * m_pages_per_blk;
    if (m_page_size != 2048) ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Not supported NAND GEOMETRY ");
    m_bb_mark_offset = 48;
}

void BBMgr_SG_BBT_Base::AllocateBlockMaps(SourcePlace caller) {
    // The map page holds the whole device's map; the chunk codes take the
    // first 16 spare bytes.
    if (TwoBitBlockMap::Bytes(m_dev_blocks) > m_MainBytes || m_SpareBytes < 2 * (m_MainBytes / kChunkBytes))
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "Bad block table does not fit this device's pages");
    m_BlockMap.Allocate(*m_api_p, m_dev_blocks, caller, "Out of memory for the block maps");
}

void BBMgr_SG_BBT_Base::SelectTablesAndTakeWorkspace(SourcePlace caller) {
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_dev_blocks - 1, 1);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_dev_blocks - 2, 1);
    m_api_p->CommitBlockFlags();
    void* workspace = nullptr;
    const u32 size = m_api_p->WorkSpaceGet(&workspace);
    m_Workspace = static_cast<u8*>(workspace);
    if (!m_Workspace || u64(size) < u64(MAX_SOCKETS) * kPagesPerSocket * m_PageBytes)
        ErrorRaise(ERR_DEVICE_VALUE, caller.line, caller.file, "Work Space not large enough, check Database !!!");
}

void BBMgr_SG_BBT_Base::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = logical < m_dev_blocks ? m_BlockMap[s][logical] : kNoBlock;
}

u32 BBMgr_SG_BBT_Base::NumBlocksProgGet() { return m_dev_blocks; }
u32 BBMgr_SG_BBT_Base::NumBlocksReadGet() { return NumBlocksProgGet(); }

u8* BBMgr_SG_BBT_Base::CopyPage(int socket, u32 copy, u32 page) const {
    return m_Workspace + (u32(socket) * kPagesPerSocket + 2 * copy + page) * m_PageBytes;
}

void BBMgr_SG_BBT_Base::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (!m_Workspace) return;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 copy = 0; copy < 2; ++copy) {
            u8* header = CopyPage(s, copy, 0);
            std::memset(header, 0xFF, 2 * m_PageBytes);
            std::memset(header, 0, kZeroedHeaderBytes);
        }
}

void BBMgr_SG_BBT_Base::ClearBlockMaps() {
    for (int s = 0; s < MAX_SOCKETS; ++s) std::memset(m_BlockMap[s], 0xFF, m_dev_blocks * 4);
}

bool BBMgr_SG_BBT_Base::IsListedBad(int socket, u32 block) const { return ListedInRange(socket, block, block) != 0; }

u32 BBMgr_SG_BBT_Base::MapTableBlocks(int socket) {
    u32 found[2] = {kNoBlock, kNoBlock};
    u32 next = 0;
    for (u32 b = m_dev_blocks; b-- > 0 && next < 2;)
        if (!IsListedBad(socket, b)) found[next++] = b;
    m_BlockMap[socket][m_dev_blocks - 1] = found[0];
    m_BlockMap[socket][m_dev_blocks - 2] = found[1];
    return found[1];
}

void BBMgr_SG_BBT_Base::BuildTables(int socket) {
    for (u32 copy = 0; copy < 2; ++copy) {
        u8* header = CopyPage(socket, copy, 0);
        u8* mapPage = CopyPage(socket, copy, 1);
        std::memcpy(header, "BBT", 3);
        ByteOrder::PutLe32(header + 8, copy);
        ByteOrder::PutLe32(header + 12, 0x200);
        ByteOrder::PutLe32(header + 16, m_bb_listed[socket]);
        TwoBitBlockMap map(mapPage, TwoBitBlockMap::Bytes(m_dev_blocks));
        map.Clear();
        for (u32 k = 0; k < m_bb_listed[socket]; ++k) map.MarkBad(m_bb_table[socket][k].blk_num);
        for (u8* page : {header, mapPage}) PutNandEcc1Codes(page, m_MainBytes / kChunkBytes, page + m_MainBytes);
    }
}

void BBMgr_SG_BBT_Base::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                    ImagePageInfo& window) {
    const bool tableBlock = block + 2 >= m_dev_blocks && block < m_dev_blocks;
    if (!tableBlock || page >= 2) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    const u32 copy = block == m_dev_blocks - 1 ? 0 : 1;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = CopyPage(s, copy, page);
}
