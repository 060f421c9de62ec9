// A skip scheme for whole-job tests: it names blocks to mark bad at power-up,
// with the mark page the engine is to write, and records which host operation
// it saw (the first word of the host's current-operation record) each time
// the engine asks it for a page's data. Registered under a test-only id
// through the module's start-up hook, after the built schemes.
#pragma once

#include <array>
#include <vector>

#include "BBMgr_Skip.h"

namespace jobtest {

struct MarkingPlan {
    MARK_REQUEST_E request = MARK_REQUEST_NONE;
    // Blocks to mark bad, per socket index (host socket 4 - index).
    std::array<std::vector<u32>, MAX_SOCKETS> blocks;
    // How many pages of each named block (from page 0) get the mark page.
    int markPages = 0;
    // The mark page: erased but for these {byte offset, value} pairs.
    std::vector<std::pair<u32, u8>> markBytes;
    // Answer of NumBlocksReadGet; 0 keeps the skip scheme's own answer.
    u32 readBlocks = 0;
};

// One page-data request and the host operation in force at the time.
struct PageCall {
    u32 operation;
    u32 block;
    u32 page;
};

class MarkingScheme : public BBMgr_Skip {
public:
    static constexpr u32 kId = 0x7E4D;

    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Adds the scheme to the registry; for the module's start-up hook.
    static void Register();

    // What the next job's scheme does, and what the last one saw. Reset
    // clears both.
    static MarkingPlan& Plan();
    static const std::vector<PageCall>& PageCalls();
    static void Reset();

    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    MARK_REQUEST_E GetBlocksToMarkBad(int counts[MAX_SOCKETS], u32* lists[MAX_SOCKETS], u8* markPage,
                                      int* pageCount) override;
};

}  // namespace jobtest
