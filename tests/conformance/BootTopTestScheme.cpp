#include "BootTopTestScheme.h"

namespace conformance {
namespace {

bool breaking = false;

bool QueryBootTop(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "Boot-top test scheme", BootTopTestScheme::kId,
                                          "BootTopTestScheme", BootTopTestScheme::Construct);
}

}  // namespace

BadBlockMgr* BootTopTestScheme::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BootTopTestScheme>(params);
}

void BootTopTestScheme::Register(bool breaksRule) {
    breaking = breaksRule;
    BadBlockMgr::AddBBScheme(QueryBootTop);
}

u32 BootTopTestScheme::NumBlocksProgGet() { return kProgBlocks; }
u32 BootTopTestScheme::NumBlocksReadGet() { return kProgBlocks - kBootBlocks; }

// From the last device blocks down past each bad block at or above them.
u32 BootTopTestScheme::BootBlock(int socket, u32 logical) const {
    u32 block = m_dev_blocks - (kProgBlocks - logical);
    if (breaking) return block;
    for (u32 bad = m_dev_blocks; bad-- > 0 && bad >= block;)
        if (ListedInRange(socket, bad, bad)) --block;
    return block;
}

void BootTopTestScheme::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical < kProgBlocks - kBootBlocks) return BBMgr_Skip::BlockNumTranslate(logical, physical);
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = logical < kProgBlocks ? BootBlock(s, logical) : kNoBlock;
}

}  // namespace conformance
