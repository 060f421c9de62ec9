// The contract's defaults: what a scheme that does not override an operation
// answers the engine (no pre-programmed blocks, no special marks, no table
// pages, the engine's own mark scan).
#include "BadBlockMgr.h"

int BadBlockMgr::ReportBackBadBlock(u8* badBlockInfo) { return 0; }
void BadBlockMgr::NewImageDataNotify() {}
u32 BadBlockMgr::GetBadBlockMarkOffset() { return m_bb_mark_offset; }
MARK_REQUEST_E BadBlockMgr::GetBlocksToMarkBad(int counts[MAX_SOCKETS], u32* lists[MAX_SOCKETS], u8* markPage,
                                               int* pageCount) {
    return MARK_REQUEST_NONE;
}
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int counts[MAX_SOCKETS], u32* lists[MAX_SOCKETS]) {}
int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }
int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }
bool BadBlockMgr::HasSpecialBBmark() { return false; }
u16* BadBlockMgr::GetSpecialBBmark() { return nullptr; }
u32 BadBlockMgr::GetNumBlocksPreProg() { return 0; }
int BadBlockMgr::GetPreProgBlock(u32 index, u32 devBlocks[MAX_SOCKETS]) { return -1; }
int BadBlockMgr::BBMDisturbBlankCheck() { return 0; }
BBMARK_STYLE_E BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }
int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }
int BadBlockMgr::BB_MarkQueryPage(int index, int block, int& page, u16* compareData, u16* compareMask) {
    return 0;
}
u16 BadBlockMgr::BB_MarkAnalyzePageResult(int index, int block, u16* resultWords) { return 0xFF00; }
int BadBlockMgr::BB_MarkGetNumPages(int block) { return 0; }
int BadBlockMgr::BB_TableQueryPage(int index, int& block, int& page) { return 0; }
int BadBlockMgr::BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) { return 0; }
int BadBlockMgr::BB_TableGetNumPages() { return 0; }
int BadBlockMgr::BB_GetBadBlockInfo(u8* badBlockInfo) { return 0; }
int BadBlockMgr::GetPIValue(u32* value, u32 index) { return 0; }
int BadBlockMgr::QueryExpOnChipECCState(int block) { return 0; }
int BadBlockMgr::NeedBBMStyleErase() { return 0; }
int BadBlockMgr::ErrorBitsAllowedPerSector(int logicalBlock) { return -1; }
int BadBlockMgr::TotallyErrorBitsAllowedInBlock(int logicalBlock) { return -1; }
