#include "BBMgr_Qualcomm.h"

#include "ose.h"

namespace {

const char* const _BBSchemeName = "Qualcomm MSM6100 style";
const char* const _BBFileName = "..\\BBMgr_Qualcomm.cpp";
const u32 _BBUniqueID = 6;
const BB_SCHEME_CTOR _fpBBSchemeCtr = BBMgr_Qualcomm::Construct;
int _BBDummy = 0;

bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, _BBSchemeName, _BBUniqueID, _BBFileName,
                                          _fpBBSchemeCtr);
}

}  // namespace

// Start-up registration (the ordered list in SchemeList.cpp calls it).
int BBRegister_BBMgr_Qualcomm() {
    _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
    return _BBDummy;
}

BBMgr_Qualcomm::BBMgr_Qualcomm(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlk, u32 blkBadMax, u32 mainWords,
                               u32 spareWords, FlashProgAPI* api, u8 dataWidth, u32 dieAvailLo, u32 dieDataLo,
                               u32 dieAvailHi, u32 dieDataHi, u32 wholeAvailSize, u32 markOffset)
    : BBMgr_Skip(devBlocks, imgBlocks, pagesPerBlk, blkBadMax, mainWords, spareWords, api, dataWidth, dieAvailLo,
                 dieDataLo, dieAvailHi, dieDataHi, wholeAvailSize, markOffset) {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Qualcomm>(params); }

void BBMgr_Qualcomm::NewImageDataNotify() {}
