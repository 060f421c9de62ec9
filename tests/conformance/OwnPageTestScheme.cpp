#include "OwnPageTestScheme.h"

#include <cstring>
#include <vector>

#include "DeviceGeometry.h"

namespace conformance {
namespace {

bool breaking = false;
std::vector<u8> header;

bool QueryOwnPage(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "Own-page test scheme", OwnPageTestScheme::kId,
                                          "OwnPageTestScheme", OwnPageTestScheme::Construct);
}

}  // namespace

BadBlockMgr* OwnPageTestScheme::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<OwnPageTestScheme>(params);
}

void OwnPageTestScheme::Register(bool breaksRule) {
    breaking = breaksRule;
    BadBlockMgr::AddBBScheme(QueryOwnPage);
}

void OwnPageTestScheme::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    BBMgr_Skip::BlockNumTranslate(logical, physical);
    if (breaking && logical == kHeaderBlock)
        for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = kHeaderBlock;
}

void OwnPageTestScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                    ImagePageInfo& window) {
    BBMgr_Skip::PageDataGet(block, page, mode, data, window);
    if (block != kHeaderBlock || page != 0) return;
    // The header: a main area of its own, the spare area erased.
    header.assign(m_page_bytes, 0xFF);
    const char text[] = "own-page test scheme header";
    std::memcpy(header.data(), text, sizeof text);
    std::memset(header.data() + sizeof text, 0x5A, nandjob::kMainBytes - sizeof text);
    // Pages of a scheme's own go per socket; the streamed path asks again
    // over a one-page window of the engine's, which such a scheme fills.
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = header.data();
    if (window.paging_kind == ImagePageInfo::kEngineWindow && window.beg_data_p)
        std::memcpy(window.beg_data_p, header.data(), header.size());
}

}  // namespace conformance
