// The one registration form of a scheme file.
//
// A scheme class opens its body with BB_SCHEME_CLASS(Class, Base): it
// inherits its base's constructors (the engine's BB_SCHEME_PARAMS record and
// a mark offset) and gets the registry's constructor function `Construct`,
// which builds the class in the object pool.
//
// A scheme file states its registration once, right after its includes:
//
//     BB_SCHEME(BBMgr_Skip, "Skip Bad Blocks", 1, BBMgr_Skip)
//
// (file, display name, unique id, class). That defines, file-local, the five
// records the registry reads (`_BBSchemeName`, `_BBFileName`, `_BBUniqueID`,
// `_fpBBSchemeCtr`, `_BBDummy`), the query function `QueryBBScheme`, the
// error file `kFile` ("..\" and the file name) that the file's errors carry,
// and the start-up registration function `BBRegister_<file>` that
// SchemeList.cpp calls at the file's row. A file name that is not an
// identifier (it holds a '-') uses BB_SCHEME_FILE with an identifier of its
// own and the name as text. A file that registers another file's class under
// a new id (an alias) is the same one line naming that class.
#pragma once

#include "BadBlockMgr.h"

#define BB_SCHEME_CLASS(CLASS, BASE)                                                                 \
public:                                                                                              \
    using BASE::BASE;                                                                                \
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<CLASS>(params); }

#define BB_SCHEME_FILE(FILE_ID, FILE_NAME, NAME, ID, CLASS)                                           \
    namespace {                                                                                       \
    [[maybe_unused]] constexpr char kFile[] = "..\\" FILE_NAME;                                       \
    const char* const _BBSchemeName = NAME;                                                           \
    const char* const _BBFileName = "..\\" FILE_NAME ".cpp";                                          \
    const u32 _BBUniqueID = ID;                                                                       \
    const BB_SCHEME_CTOR _fpBBSchemeCtr = CLASS::Construct;                                           \
    int _BBDummy = 0;                                                                                 \
    bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {                     \
        return BadBlockMgr::AnswerSchemeQuery(question, answer, _BBSchemeName, _BBUniqueID,           \
                                              _BBFileName, _fpBBSchemeCtr);                           \
    }                                                                                                 \
    }                                                                                                 \
    int BBRegister_##FILE_ID() {                                                                      \
        _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);                                           \
        return _BBDummy;                                                                              \
    }

#define BB_SCHEME(FILE_ID, NAME, ID, CLASS) BB_SCHEME_FILE(FILE_ID, #FILE_ID, NAME, ID, CLASS)
