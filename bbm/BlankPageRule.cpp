#include "BlankPageRule.h"

#include <cstring>

bool BlankPageRule::LeavesOut(FlashProgAPI* host, const u8* page, u32 bytes) {
    const u32* operation = host->CurrentOperationGet();
    return operation && operation[0] == kProgramOperation && page && IsBlank(page, bytes);
}

bool BlankPageRule::IsBlank(const u8* page, u32 bytes) {
    // Eight bytes a step: this runs on every page of a program job.
    constexpr u64 kAllOnes = ~u64(0);
    u32 at = 0;
    for (; at + 8 <= bytes; at += 8) {
        u64 word;
        std::memcpy(&word, page + at, 8);
        if (word != kAllOnes) return false;
    }
    for (; at < bytes; ++at)
        if (page[at] != 0xFF) return false;
    return true;
}
