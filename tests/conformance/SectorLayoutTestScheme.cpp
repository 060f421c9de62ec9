/*
 * Takes the page the skip scheme supplies, rebuilds it in one shared buffer as sectors and points
 * every socket at that buffer. Register decides beforehand, for all instances, whether the
 * rebuilding happens.
 */
#include "SectorLayoutTestScheme.h"

#include <cstring>
#include <vector>

#include "DeviceGeometry.h"

namespace conformance {
namespace {

bool breaking = false;
// PageDataGet hands out pointers into this buffer, so a page's contents last only until the next
// call overwrites them.
std::vector<u8> sectored;

bool QuerySectorLayout(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "Sector-layout test scheme", SectorLayoutTestScheme::kId,
                                          "SectorLayoutTestScheme", SectorLayoutTestScheme::Construct);
}

}  // namespace

BadBlockMgr* SectorLayoutTestScheme::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<SectorLayoutTestScheme>(params);
}

void SectorLayoutTestScheme::Register(bool breaksRule) {
    breaking = breaksRule;
    BadBlockMgr::AddBBScheme(QuerySectorLayout);
}

void SectorLayoutTestScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                         ImagePageInfo& window) {
    // Must run first: the rebuilding below reads the page through the data[0] it leaves.
    BBMgr_Skip::PageDataGet(block, page, mode, data, window);
    if (breaking) return;
    const u8* raw = data[0];
    sectored.assign(m_page_bytes, 0xFF);
    for (u32 k = 0; k < nandjob::kMainBytes / 512; ++k) {
        std::memcpy(sectored.data() + 528 * k, raw + 512 * k, 512);
        // For k = 1, main bytes 512-1023 land at 528 and spare bytes 16-31 at 1040.
        std::memcpy(sectored.data() + 528 * k + 512, raw + nandjob::kMainBytes + 16 * k, 16);
    }
    // The streamed path asks again over a one-page window of the engine's,
    // which a scheme with pages of its own fills.
    mode = DATA_MODE_PER_SOCKET;
    // Sockets share one page, built from socket 0's data alone.
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = sectored.data();
    if (window.paging_kind == ImagePageInfo::kEngineWindow && window.beg_data_p)
        std::memcpy(window.beg_data_p, sectored.data(), sectored.size());
}

}  // namespace conformance
