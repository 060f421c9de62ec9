/*
 * Offers a bad-block scheme to the module and maps logical blocks to physical ones for each
 * socket. Register stores the variant flag before adding the query, which hands out Construct. At
 * power-up, sockets may be failed by their bad lists; BlockNumTranslate later consults the same
 * lists.
 */
#include "HiffsBootTestScheme.h"

namespace conformance {
namespace {

// Shared by all instances and read at each replacement, not fixed at construction.
bool breaking = false;
constexpr u32 kBootArea = 8;

bool QueryHiffsBoot(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "HiFFS boot test scheme", HiffsBootTestScheme::kId,
                                          "HiffsBootTestScheme", HiffsBootTestScheme::Construct);
}

}  // namespace

BadBlockMgr* HiffsBootTestScheme::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<HiffsBootTestScheme>(params);
}

void HiffsBootTestScheme::Register(bool breaksRule) {
    breaking = breaksRule;
    BadBlockMgr::AddBBScheme(QueryHiffsBoot);
}

void HiffsBootTestScheme::Initialize() {
    BadBlockMgr::Initialize();
    for (u32 b = kBootCode; b < kBootArea; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    m_api_p->CommitBlockFlags();
}

bool HiffsBootTestScheme::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    for (int s = 0; s < MAX_SOCKETS && !stop; ++s) {
        // Sockets the shared list checks failed are out already.
        if (ListedInRange(s, 0, m_dev_blocks - 1) > m_blk_bad_max || ListedInRange(s, 0, 0)) continue;
        // Block 0 is good here, so four bad blocks among 1-7 still leave four for boot code; a
        // fifth fails the socket.
        if (ListedInRange(s, 1, kBootArea - 1) <= kBootArea - kBootCode) continue;
        m_api_p->EventLogPost("HiFFS boot test scheme: too many bad boot blocks");
        if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, 1)) stop = true;
    }
    return stop;
}

// The n-th bad user block takes the n-th good block from the top.
u32 HiffsBootTestScheme::Replacement(int socket, u32 block) const {
    // `block` must itself be listed bad, or n could wrap below zero. With user blocks 20 and 30
    // bad, block 30 gives n = 1, the second good candidate.
    u32 n = ListedInRange(socket, kBootArea, block) - 1;
    for (u32 candidate = breaking ? ReservedStart() : m_dev_blocks; candidate-- > 0;) {
        if (ListedInRange(socket, candidate, candidate)) continue;
        if (n-- == 0) return candidate;
    }
    return kNoBlock;
}

void HiffsBootTestScheme::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // Boot blocks skip bad ones from block 0; the area's other blocks get no place.
        if (logical < kBootArea) physical[s] = logical < kBootCode ? SkipBlock(s, logical, 0) : kNoBlock;
        else physical[s] = ListedInRange(s, logical, logical) ? Replacement(s, logical) : logical;
    }
}

}  // namespace conformance
