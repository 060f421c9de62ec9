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

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Qualcomm>(params); }

void BBMgr_Qualcomm::NewImageDataNotify() {}
