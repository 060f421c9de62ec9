#include "BBMgr_None.h"

#include "ose.h"

namespace {

const char kFile[] = "..\\BBMgr_None";

// The mark position a "Bad Block Marker Offset" of 1 selects on 2048-word pages.
constexpr u32 kLargePageMarkOffset = 48;

const char* const _BBSchemeName = "None";
const char* const _BBFileName = "..\\BBMgr_None.cpp";
const u32 _BBUniqueID = 0;
const BB_SCHEME_CTOR _fpBBSchemeCtr = BBMgr_None::Construct;
int _BBDummy = 0;

bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, _BBSchemeName, _BBUniqueID, _BBFileName,
                                          _fpBBSchemeCtr);
}

}  // namespace

// Start-up registration (the ordered list in SchemeList.cpp calls it).
int BBRegister_BBMgr_None() {
    _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
    return _BBDummy;
}

BBMgr_None::BBMgr_None(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlk, u32 blkBadMax, u32 mainWords,
                       u32 spareWords, FlashProgAPI* api, u8 dataWidth, u32 dieAvailLo, u32 dieDataLo,
                       u32 dieAvailHi, u32 dieDataHi, u32 wholeAvailSize, u32 markOffset)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlk, blkBadMax, mainWords, spareWords, api, dataWidth, dieAvailLo,
                  dieDataLo, dieAvailHi, dieDataHi, wholeAvailSize, markOffset) {
    u32 markSetting = 0;
    if (m_api_p->SpecialFeatureGet("Bad Block Marker Offset", &markSetting) && markSetting == 1) {
        if (m_page_size != 2048) ErrorRaise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = kLargePageMarkOffset;
    }
}

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_None>(params); }

void BBMgr_None::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = logical;
}

u32 BBMgr_None::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }

u32 BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

bool BBMgr_None::BadBlocksReadNotify() { return false; }
