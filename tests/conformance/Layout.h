// Where a scheme must put the image on one socket, worked out by the harness
// itself from the socket's factory bad blocks and the scheme's fixture, never
// from the scheme's own view: which image blocks the job programs, the device
// block each of them lands on, and whether the scheme must refuse the socket
// at power-up.
#pragma once

#include <istream>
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
    // Image block -> device block, for every image block the job programs;
    // kAnyInRange: any good block of [rangeFirst, rangeLast] that holds no
    // other image block.
    std::map<u32, u32> target;
    u32 rangeFirst = 0, rangeLast = 0;
    bool Fits(u32 imageBlock, u32 deviceBlock) const;

    // Image pages that do not sit on their own page number of their block's
    // target: image page (block x 64 + page) -> device page (block x 64 +
    // page). Such a page is checked for that one place.
    std::map<u32, u32> movedPages;
    bool Moves(u32 imageBlock, u32 imagePage) const;
    // A movedPages value: the job does not program that page.
    static constexpr u32 kPageNotProgrammed = 0xFFFFFFFFu;
    // Where image page `imagePage` of `imageBlock` belongs, given the device
    // block its block landed on.
    u32 DevicePage(u32 imageBlock, u32 imagePage, u32 deviceBlock) const;
};

constexpr u32 kDeviceBlocks = 1024;
constexpr u32 kAnyInRange = 0xFFFFFFFEu;

// The image blocks the host selects for programming.
struct HostSelection {
    u32 first;
    u32 last;  // inclusive
    bool Has(u32 block) const { return block >= first && block <= last; }
};

// Blocks [first, last] with `count` bad blocks: a zone within the scheme's
// allowance (count tolerated) or part of a set beyond it.
struct BadZone {
    u32 first, last;
    u32 count;
};

// One placement: every fact about it lives in its row (Layout.cpp), so a
// new kind is one row and its functions.
struct PlacementKind {
    const char* name;
    // Reads the rule's words after the name into `rules`.
    bool (*read)(std::istream& words, SchemeRules& rules, std::string& error);
    // Checks what the rule needs once the whole fixture is read.
    bool (*complete)(SchemeRules& rules, std::string& error);
    // Where image block b goes on a socket with these sorted bad blocks.
    void (*place)(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                  HostSelection selection);
    // The zones whose bad blocks move image data, each with the most bad
    // blocks the placement tolerates there; empty: the skip-style default.
    std::vector<BadZone> (*tolerated)(const SchemeRules& rules, u32 imageBlocks);
    // Ways to go one bad block beyond the placement's allowance, each a set
    // of zones to fill; empty: the list limit's default.
    std::vector<std::vector<BadZone>> (*beyond)(const SchemeRules& rules, u32 imageBlocks);
};

// The placement of that name; null when there is none.
const PlacementKind* FindPlacement(const std::string& name);

// `bad` are the socket's factory bad blocks in any order; the image has
// `imageBlocks` blocks.
SocketLayout ComputeLayout(const SchemeRules& rules, std::vector<u32> bad, u32 imageBlocks, HostSelection selection);

// The first image block of placement boot-top (kDeviceBlocks for others).
u32 BootTopFirstBlock(const SchemeRules& rules);

// The (n + 1)-th block at or after `from` that is not in `bad` (sorted);
// kDeviceBlocks when the device ends first.
u32 NthGoodBlock(const std::vector<u32>& bad, u32 from, u32 n);

}  // namespace conformance
