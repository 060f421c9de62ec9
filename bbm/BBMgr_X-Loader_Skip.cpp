#include "BBMgr_X-Loader_Skip.h"

namespace {

const char* const _BBSchemeName = "X-Loader Skip";
const char* const _BBFileName = "..\\BBMgr_X-Loader_Skip.cpp";
const u32 _BBUniqueID = 114;
const BB_SCHEME_CTOR _fpBBSchemeCtr = BBMgr_XLoader_Skip::Construct;
int _BBDummy = 0;

bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, _BBSchemeName, _BBUniqueID, _BBFileName,
                                          _fpBBSchemeCtr);
}

}  // namespace

// Start-up registration (the ordered list in SchemeList.cpp calls it).
int BBRegister_BBMgr_X_Loader_Skip() {
    _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
    return _BBDummy;
}

BadBlockMgr* BBMgr_XLoader_Skip::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_XLoader_Skip>(params);
}
