// A skip scheme that serves chosen pages with their own buffer per socket and
// chosen sockets left out of them (every other page is shared), so a test
// can make a page that only some sockets take. Registered under a test-only
// id beside the built schemes.
#pragma once

#include <map>
#include <utility>

#include "BBMgr_Skip.h"

namespace fastpath {

struct LeftOutSteering {
    // {logical block, page} -> sockets left out (bit s = socket index s).
    std::map<std::pair<u32, u32>, u8> pages;
    // Whether the scheme fills the one-page windows of the streamed path.
    bool fillEnginePage = true;
};
LeftOutSteering& LeftOut();

class LeftOutScheme : public BBMgr_Skip {
public:
    static constexpr u32 kId = 0x7E58;

    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static void Register();

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
};

}  // namespace fastpath
