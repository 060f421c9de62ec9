/*
 * Moves bad user blocks into a replacement range, working out each move afresh from the bad-block
 * lists instead of storing a map. The power-up check compares the same counts, so a socket short
 * of replacements is failed before translation needs them.
 */
#include "RemapTestScheme.h"

namespace conformance {
namespace {

bool breaking = false;

bool QueryRemap(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "Remap test scheme", RemapTestScheme::kId,
                                          "RemapTestScheme", RemapTestScheme::Construct);
}

}  // namespace

BadBlockMgr* RemapTestScheme::Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<RemapTestScheme>(params); }

void RemapTestScheme::Register(bool breaksRule) {
    breaking = breaksRule;
    BadBlockMgr::AddBBScheme(QueryRemap);
}

u32 RemapTestScheme::GoodInRange(int socket) const {
    // The range holds 10 blocks, so two listed bad leave 8.
    return kLast - kFirst + 1 - ListedInRange(socket, kFirst, kLast);
}

void RemapTestScheme::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        physical[s] = logical;
        if (logical >= kFirst || !Bad(s, logical)) continue;
        // The n-th bad user block takes the n-th good block of the range.
        u32 n = ListedInRange(s, 0, logical) - 1;
        // With user blocks 5 and 17 bad, block 17 counts 2 listed and n starts at 1. Good block
        // 900 takes n to 0, and 901 is then chosen.
        u32 block = breaking ? kLast + 1 : kFirst;
        for (;; ++block) {
            if (block >= m_dev_blocks) ErrorRaise(40, __LINE__, "RemapTestScheme", nullptr);
            if (Bad(s, block)) continue;
            if (n-- == 0) break;
        }
        physical[s] = block;
    }
}

bool RemapTestScheme::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    for (int s = 0; s < MAX_SOCKETS && !stop; ++s) {
        // Sockets the shared list checks failed are out already.
        if (ListedInRange(s, 0, m_dev_blocks - 1) > m_blk_bad_max || Bad(s, 0)) continue;
        // As many good blocks as bad ones is still enough.
        if (ListedInRange(s, 0, kFirst - 1) <= GoodInRange(s)) continue;
        m_api_p->EventLogPost("Remap test scheme: too few replacement blocks");
        // A false return from SocketFail ends the loop and is passed on as the stop answer.
        if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, 1)) stop = true;
    }
    return stop;
}

}  // namespace conformance
