/*
 * Takes the module's error exit at one of two moments, chosen by a file-wide flag: when the bad
 * blocks have been read, or when page data is first asked for.
 */
#include "RefusalTestScheme.h"

namespace conformance {
namespace {

bool breaking = false;

bool QueryRefusal(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "Refusal test scheme", RefusalTestScheme::kId,
                                          "RefusalTestScheme", RefusalTestScheme::Construct);
}

}  // namespace

BadBlockMgr* RefusalTestScheme::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<RefusalTestScheme>(params);
}

void RefusalTestScheme::Register(bool breaksRule) {
    breaking = breaksRule;
    BadBlockMgr::AddBBScheme(QueryRefusal);
}

// Does not return, so a caller's base call runs only in the variant that does not refuse there.
// The line passed in tells the two places apart.
void RefusalTestScheme::Refuse(u16 line) {
    ErrorRaise(kCode, line, "RefusalTestScheme", "Refusal test scheme: this device cannot hold the layout");
}

bool RefusalTestScheme::BadBlocksReadNotify() {
    if (!breaking) Refuse(__LINE__);
    return BBMgr_Skip::BadBlocksReadNotify();
}

void RefusalTestScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                    ImagePageInfo& window) {
    if (breaking) Refuse(__LINE__);
    BBMgr_Skip::PageDataGet(block, page, mode, data, window);
}

}  // namespace conformance
