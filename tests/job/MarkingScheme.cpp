/*
 * Feeds a test's plan to the engine through a skip scheme and logs the engine's page requests. The
 * plan and the log are shared by the whole file, as the scheme object is made through Construct
 * and not by the test. A test therefore fills Plan before the job and reads PageCalls after it.
 */
#include "MarkingScheme.h"

namespace jobtest {

namespace {

MarkingPlan plan;
std::vector<PageCall> pageCalls;

bool QueryMarking(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "Marking test scheme", MarkingScheme::kId,
                                          "MarkingScheme", MarkingScheme::Construct);
}

}  // namespace

BadBlockMgr* MarkingScheme::Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<MarkingScheme>(params); }

void MarkingScheme::Register() { BadBlockMgr::AddBBScheme(QueryMarking); }

MarkingPlan& MarkingScheme::Plan() { return plan; }

const std::vector<PageCall>& MarkingScheme::PageCalls() { return pageCalls; }

void MarkingScheme::Reset() {
    plan = MarkingPlan();
    pageCalls.clear();
}

u32 MarkingScheme::NumBlocksReadGet() { return plan.readBlocks ? plan.readBlocks : BBMgr_Skip::NumBlocksReadGet(); }

void MarkingScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                ImagePageInfo& window) {
    pageCalls.push_back({m_api_p->CurrentOperationGet()[0], block, page});
    BBMgr_Skip::PageDataGet(block, page, mode, data, window);
}

MARK_REQUEST_E MarkingScheme::GetBlocksToMarkBad(int counts[MAX_SOCKETS], u32* lists[MAX_SOCKETS], u8* markPage,
                                                 int* pageCount) {
    if (plan.request == MARK_REQUEST_NONE) return MARK_REQUEST_NONE;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        counts[s] = int(plan.blocks[s].size());
        // These pointers lead into the plan's own vectors, so the plan must not change while the
        // engine uses the lists.
        lists[s] = plan.blocks[s].empty() ? nullptr : plan.blocks[s].data();
    }
    // An offset at or past the page size is dropped; for a repeated offset the last pair wins.
    for (const auto& byte : plan.markBytes)
        if (byte.first < m_page_bytes) markPage[byte.first] = byte.second;
    *pageCount = plan.markPages;
    return plan.request;
}

}  // namespace jobtest
