/*
 * Reads and writes a short window of device blocks as image blocks counted from 0. Translation
 * shifts the block number by kFirst, and both page calls drop the pages of blocks that LeftOut
 * finds in a socket's bad-block list.
 */
#include "ReadWindowTestScheme.h"

namespace conformance {
namespace {

bool breaking = false;

bool QueryReadWindow(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "Read-window test scheme", ReadWindowTestScheme::kId,
                                          "ReadWindowTestScheme", ReadWindowTestScheme::Construct);
}

}  // namespace

BadBlockMgr* ReadWindowTestScheme::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<ReadWindowTestScheme>(params);
}

void ReadWindowTestScheme::Register(bool breaksRule) {
    breaking = breaksRule;
    BadBlockMgr::AddBBScheme(QueryReadWindow);
}

bool ReadWindowTestScheme::LeftOut(u32 logical) const {
    // Image block 1 lies on device block 3, so 3 is looked up; the breaking variant looks up 1.
    const u32 looked = breaking ? logical : logical + kFirst;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (ListedInRange(s, looked, looked)) return true;
    return false;
}

// A socket on which the block is bad is sent to block 0, with no data.
void ReadWindowTestScheme::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    const u32 device = logical + kFirst;
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = ListedInRange(s, device, device) ? 0 : device;
}

void ReadWindowTestScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                       ImagePageInfo& window) {
    // The base call comes first, because the pointers it sets must be overwritten with null
    // afterwards.
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (LeftOut(block))
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = nullptr;
}

void ReadWindowTestScheme::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) {
    BadBlockMgr::PageDataGetRead(block, page, data, window);
    // Reading has a single data pointer for all sockets, so one null leaves the page out
    // everywhere.
    if (LeftOut(block)) data = nullptr;
}

}  // namespace conformance
