// A skip scheme whose answers a test steers: per-socket page data with
// chosen sockets left out of chosen pages, blocks to mark bad with the mark
// page to write, a page-0 socket choice for the blank check, blocks to
// program first, a page bit-error limit. It also records the blank check's
// window. Registered under a test-only id beside the built schemes.
#pragma once

#include <array>
#include <set>
#include <utility>
#include <vector>

#include "BBMgr_Skip.h"

namespace operationstest {

struct Steering {
    // Pages {logical block, page} served per socket with the given sockets
    // (bit s = socket index s) left out; every other page is shared.
    std::vector<std::pair<std::pair<u32, u32>, u8>> leftOut;
    // Every page per socket (each socket its own pointer to the image page).
    bool perSocket = false;

    MARK_REQUEST_E markRequest = MARK_REQUEST_NONE;
    std::array<std::vector<u32>, MAX_SOCKETS> markLists;
    int markPages = 0;
    u8 markByte = 0x00;  // byte 2048 of the mark page

    int disturbBlankCheck = 0;
    // Blocks whose page 0 the blank-check socket choice answers with no data.
    std::set<u32> blankCheckSkipped;
    // Bytes of the blank check's window, as the scheme saw it (0 = not asked).
    u64 blankWindowBytes = 0;

    // Logical block to program before the image, with its device blocks.
    int preProgBlock = -1;
    u32 preProgDevBlock = 0;
    // When not empty, these logical blocks instead, the k-th at device block
    // preProgDevBlock + k.
    std::vector<int> preProgBlocks;

    int errorBitsPerSector = -1;
    int errorBitsPerBlock = -1;
    // Erase through the scheme's translation.
    int bbmStyleErase = 0;
};

// The steering the next scheme built under kSteeredId follows.
Steering& Steer();

class SteeredScheme : public BBMgr_Skip {
public:
    static constexpr u32 kSteeredId = 0x7E57;

    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Adds the scheme to the registry (after RegisterAllSchemes).
    static void Register();

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    MARK_REQUEST_E GetBlocksToMarkBad(int counts[MAX_SOCKETS], u32* lists[MAX_SOCKETS], u8* markPage,
                                      int* pageCount) override;
    int BBMDisturbBlankCheck() override;
    u32 GetNumBlocksPreProg() override;
    int GetPreProgBlock(u32 index, u32 devBlocks[MAX_SOCKETS]) override;
    int ErrorBitsAllowedPerSector(int logicalBlock) override;
    int NeedBBMStyleErase() override;
    int TotallyErrorBitsAllowedInBlock(int logicalBlock) override;
};

}  // namespace operationstest
