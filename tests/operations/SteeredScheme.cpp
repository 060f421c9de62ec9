/*
 * Answers the engine's scheme queries from one file-wide steering record, which a test fills
 * through Steer(). Register puts the query function in the registry, and the scheme it constructs
 * reads the record anew on each call, so changes made after construction still count. Page data
 * starts from the skip scheme's answer and is then altered.
 */
#include "SteeredScheme.h"

#include <cstring>

namespace operationstest {

namespace {

Steering steering;

bool QuerySteered(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, "Steered test scheme", SteeredScheme::kSteeredId,
                                          "SteeredScheme", SteeredScheme::Construct);
}

}  // namespace

Steering& Steer() { return steering; }

BadBlockMgr* SteeredScheme::Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<SteeredScheme>(params); }

void SteeredScheme::Register() { BadBlockMgr::AddBBScheme(QuerySteered); }

void SteeredScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                ImagePageInfo& window) {
    // Zero doubles as "not recorded", so the first matching window sticks. The end pointer is
    // inclusive: offsets 0 to 2111 give 2112 bytes.
    if (steering.disturbBlankCheck && window.paging_kind == 0 && window.num_blks == 1 && page == 0 &&
        steering.blankWindowBytes == 0) {
        steering.blankWindowBytes = u64(window.end_data_p - window.beg_data_p) + 1;
    }
    if (steering.disturbBlankCheck && steering.blankCheckSkipped.count(block)) {
        mode = DATA_MODE_SHARED;
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = nullptr;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    u8 out = 0;
    for (const auto& entry : steering.leftOut) {
        // Masks for the same page are not merged; the last matching entry wins.
        if (entry.first.first == block && entry.first.second == page) out = entry.second;
    }
    if (out == 0 && !steering.perSocket) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // Mask 0x05 clears sockets 0 and 2; the others keep what the base call left.
        if (out & (1u << s)) data[s] = nullptr;
    }
}

MARK_REQUEST_E SteeredScheme::GetBlocksToMarkBad(int counts[MAX_SOCKETS], u32* lists[MAX_SOCKETS], u8* markPage,
                                                 int* pageCount) {
    if (steering.markRequest == MARK_REQUEST_NONE) return MARK_REQUEST_NONE;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        counts[s] = int(steering.markLists[s].size());
        // The caller gets pointers into the steering's own vectors, so these must not be resized
        // while it uses them.
        lists[s] = steering.markLists[s].empty() ? nullptr : steering.markLists[s].data();
    }
    markPage[m_main_bytes] = steering.markByte;
    *pageCount = steering.markPages;
    return steering.markRequest;
}

int SteeredScheme::BBMDisturbBlankCheck() { return steering.disturbBlankCheck; }

u32 SteeredScheme::GetNumBlocksPreProg() {
    if (!steering.preProgBlocks.empty()) return u32(steering.preProgBlocks.size());
    return steering.preProgBlock >= 0 ? 1 : 0;
}

int SteeredScheme::GetPreProgBlock(u32 index, u32 devBlocks[MAX_SOCKETS]) {
    const bool listed = !steering.preProgBlocks.empty();
    // With a list, device block 40 and index 2 give 42 on every socket; without one, index is
    // ignored.
    for (int s = 0; s < MAX_SOCKETS; ++s) devBlocks[s] = steering.preProgDevBlock + (listed ? index : 0);
    if (!listed) return steering.preProgBlock;
    return index < steering.preProgBlocks.size() ? steering.preProgBlocks[index] : -1;
}

int SteeredScheme::ErrorBitsAllowedPerSector(int logicalBlock) { return steering.errorBitsPerSector; }

int SteeredScheme::NeedBBMStyleErase() { return steering.bbmStyleErase; }

int SteeredScheme::TotallyErrorBitsAllowedInBlock(int logicalBlock) { return steering.errorBitsPerBlock; }

}  // namespace operationstest
