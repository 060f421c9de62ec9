/*
 * Adds a skip scheme to the bad-block registry and fails sockets at power-up through the host API.
 * Register stores the variant, the registry reaches Construct through the query function, and
 * BadBlocksReadNotify then judges each socket.
 */
#include "FailingBlockTestScheme.h"

namespace conformance {
namespace {

bool breaking = false;

bool QueryFailingBlock(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "Failing-block test scheme", FailingBlockTestScheme::kId,
                                          "FailingBlockTestScheme", FailingBlockTestScheme::Construct);
}

}  // namespace

BadBlockMgr* FailingBlockTestScheme::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<FailingBlockTestScheme>(params);
}

void FailingBlockTestScheme::Register(bool breaksRule) {
    breaking = breaksRule;
    BadBlockMgr::AddBBScheme(QueryFailingBlock);
}

bool FailingBlockTestScheme::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    // The rule-keeping variant looks at block 7, the other at block 8.
    const u32 block = breaking ? kBlock + 1 : kBlock;
    for (int s = 0; s < MAX_SOCKETS && !stop; ++s) {
        // Sockets the shared list checks failed are out already.
        if (ListedInRange(s, 0, m_dev_blocks - 1) > m_blk_bad_max || ListedInRange(s, 0, 0)) continue;
        if (!ListedInRange(s, block, block)) continue;
        m_api_p->EventLogPost("Failing-block test scheme: the block the scheme needs is bad");
        // The socket goes as a bit mask, so index 2 gives 4; a false return ends the loop and is
        // handed on as stop.
        if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, 1)) stop = true;
    }
    return stop;
}

}  // namespace conformance
