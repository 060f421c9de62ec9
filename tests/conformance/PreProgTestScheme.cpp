/*
 * Has one image block programmed ahead of the rest by overriding the two pre-program calls, with a
 * file-wide flag, set at registration, that turns the count to 0.
 */
#include "PreProgTestScheme.h"

namespace conformance {
namespace {

bool breaking = false;

bool QueryPreProg(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "Pre-program test scheme", PreProgTestScheme::kId,
                                          "PreProgTestScheme", PreProgTestScheme::Construct);
}

}  // namespace

BadBlockMgr* PreProgTestScheme::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<PreProgTestScheme>(params);
}

void PreProgTestScheme::Register(bool breaksRule) {
    breaking = breaksRule;
    BadBlockMgr::AddBBScheme(QueryPreProg);
}

u32 PreProgTestScheme::GetNumBlocksPreProg() { return breaking ? 0 : 1; }

int PreProgTestScheme::GetPreProgBlock(u32, u32 devBlocks[MAX_SOCKETS]) {
    // Uses the inherited skip translation, so each socket gets the device block that image block 2
    // has there.
    BlockNumTranslate(kBlock, devBlocks);
    return int(kBlock);
}

}  // namespace conformance
