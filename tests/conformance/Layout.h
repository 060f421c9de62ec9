// Where a scheme must put the image on one socket, worked out by the harness
// itself from the socket's factory bad blocks and the scheme's fixture, never
// from the scheme's own view: which image blocks the job programs, the device
// block each of them lands on, and whether the scheme must refuse the socket
// at power-up.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "SchemeRules.h"
#include "Types.h"

namespace conformance {

struct SocketLayout {
    // The scheme's power-up checks refuse the socket; `why` says which rule.
    bool refusedAtPowerUp = false;
    // Refused by the bad-block list checks every scheme shares (too many,
    // block 0), which stop power-up with an error when no socket is left;
    // a scheme's own refusals after them do not.
    bool refusedByListChecks = false;
    std::string why;
    // Image block -> device block, for every image block the job programs.
    std::map<u32, u32> target;
};

constexpr u32 kDeviceBlocks = 1024;

// The image blocks the host selects for programming.
struct HostSelection {
    u32 first;
    u32 last;  // inclusive
    bool Has(u32 block) const { return block >= first && block <= last; }
};

// `bad` are the socket's factory bad blocks in any order; the image has
// `imageBlocks` blocks.
SocketLayout ComputeLayout(const SchemeRules& rules, std::vector<u32> bad, u32 imageBlocks, HostSelection selection);

// The (n + 1)-th block at or after `from` that is not in `bad` (sorted);
// kDeviceBlocks when the device ends first.
u32 NthGoodBlock(const std::vector<u32>& bad, u32 from, u32 n);

}  // namespace conformance
