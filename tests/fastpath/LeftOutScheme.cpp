/*
 * Lets the base skip scheme answer each page request, then turns the pages listed in one steering
 * object, shared by the whole program, from shared into per-socket data.
 */
#include "LeftOutScheme.h"

#include <cstring>

namespace fastpath {

namespace {

LeftOutSteering steering;

bool QueryLeftOut(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "Left-out test scheme", LeftOutScheme::kId,
                                          "LeftOutScheme", LeftOutScheme::Construct);
}

}  // namespace

LeftOutSteering& LeftOut() { return steering; }

BadBlockMgr* LeftOutScheme::Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<LeftOutScheme>(params); }

void LeftOutScheme::Register() { BadBlockMgr::AddBBScheme(QueryLeftOut); }

void LeftOutScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                ImagePageInfo& window) {
    // Has to run first: the checks below read the mode and data[0] it leaves behind.
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    // The streamed path asks again over a one-page window of the engine's
    // own, which a scheme with per-socket pages fills.
    if (steering.fillEnginePage && window.paging_kind == ImagePageInfo::kEngineWindow && window.beg_data_p) {
        // end_data_p is the window's last byte, not one past it, hence the + 1. Pages without a
        // steering entry get this fill too, since the lookup comes later.
        std::memset(window.beg_data_p, 0x00, size_t(window.end_data_p - window.beg_data_p) + 1);
    }
    auto it = steering.pages.find({block, page});
    // Unlisted pages, and those not shared or without a buffer, keep the base scheme's answer.
    if (it == steering.pages.end() || mode != DATA_MODE_SHARED || !data[0]) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = (it->second & (1u << s)) ? nullptr : data[0];
}

}  // namespace fastpath
