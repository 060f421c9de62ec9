// Reading an image the way the end-to-end tests expect it on the devices.
#pragma once

#include <algorithm>
#include <vector>

#include "DeviceGeometry.h"

namespace nandjob {

// The bytes of image block `block`, page `page` (main area, then spare).
inline std::vector<u8> ImagePage(const std::vector<u8>& image, u32 block, u32 page) {
    auto at = image.begin() + long((size_t(block) * kPagesPerBlock + page) * kPageBytes);
    return std::vector<u8>(at, at + kPageBytes);
}

// The device block of image block `logical` when the blocks in `bad` are
// skipped: the (logical + 1)-th block from block 0 not in `bad`.
template <typename Blocks>
u32 SkipPlace(u32 logical, const Blocks& bad) {
    for (u32 block = 0, good = 0;; ++block) {
        if (std::find(bad.begin(), bad.end(), block) != bad.end()) continue;
        if (good++ == logical) return block;
    }
}

}  // namespace nandjob
