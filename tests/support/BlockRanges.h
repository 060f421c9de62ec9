// Lists of block numbers for scheme tests: the blocks of half-open ranges
// [first, end), in order.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "Types.h"

namespace bbmtest {

inline std::vector<u32> Blocks(std::initializer_list<std::pair<u32, u32>> ranges) {
    std::vector<u32> blocks;
    for (auto r : ranges)
        for (u32 b = r.first; b < r.second; ++b) blocks.push_back(b);
    return blocks;
}

}  // namespace bbmtest
