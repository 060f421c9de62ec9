#include "BBMgr_Skip.h"

#include "ose.h"

namespace {

const char kFile[] = "..\\BBMgr_Skip";

const char* const _BBSchemeName = "Skip Bad Blocks";
const char* const _BBFileName = "..\\BBMgr_Skip.cpp";
const u32 _BBUniqueID = 1;
const BB_SCHEME_CTOR _fpBBSchemeCtr = BBMgr_Skip::Construct;
int _BBDummy = 0;

bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, _BBSchemeName, _BBUniqueID, _BBFileName,
                                          _fpBBSchemeCtr);
}

}  // namespace

// Start-up registration (the ordered list in SchemeList.cpp calls it).
int BBRegister_BBMgr_Skip() {
    _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
    return _BBDummy;
}

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip>(params); }

void BBMgr_Skip::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) { BlockNumTranslate(logical, physical, 0); }

void BBMgr_Skip::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = SkipBlock(s, logical, lowerBound);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (physical[s] >= m_dev_blocks) ErrorRaise(40, __LINE__, kFile, nullptr);
}

u32 BBMgr_Skip::NumBlocksProgGet() {
    u32 guaranteedGood = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < guaranteedGood ? m_img_blocks : guaranteedGood;
}

u32 BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }
