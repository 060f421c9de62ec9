#include "BBMgr_Voicemate2.h"

#include "ose.h"

BB_SCHEME(BBMgr_Voicemate2, "Voicemate2", 51, BBMgr_Voicemate2)

namespace {
constexpr u32 kGroups = 3;
constexpr u32 kLastRegionBlocks = 330;
// The groups and the last region take this many blocks at the device end;
// the skip region before them starts at 513.
constexpr u32 kEndBlocks = kGroups * Voicemate2Base::Layout::kGroupBlocks + kLastRegionBlocks;
constexpr u32 kPairs = 7;
}  // namespace

BBMgr_Voicemate2::~BBMgr_Voicemate2() { dbgprintf("BBMgr_Voicemate2: dtor\n"); }

void BBMgr_Voicemate2::Initialize() { InitializeLayout(BB_HERE); }

void BBMgr_Voicemate2::DescribeLayout(Layout& layout) {
    typedef Layout::Region R;
    const u32 d = m_dev_blocks;
    const u32 g = d - kEndBlocks;
    const R regions[] = {
        {0, 0, R::SKIP, 0, kNoBlock},      {1, 64, R::SKIP, 1, 64},        {65, 78, R::FLOATING, 0, 2},
        {79, 81, R::FLOATING, kPairs, 3},  {82, 192, R::FIXED, 192, 0},    {193, 448, R::SKIP, 193, 448},
        {449, 512, R::SKIP, 449, 512},     {513, g - 1, R::SKIP, 513, g - 1},
        {g, d - kLastRegionBlocks - 1, R::GROUPS, 0, 0},
        {d - kLastRegionBlocks, d - 1, R::SKIP, d - kLastRegionBlocks, d - 1},
    };
    for (const R& region : regions) layout.regions[layout.regionCount++] = region;
    layout.chainStart = 65;
    for (u32 k = 0; k < kPairs; ++k) layout.floating[layout.floatingCount++] = {2, true};
    layout.floating[layout.floatingCount++] = {3, true};
    const Layout::TailEntry tail[] = {{193, false}, {193, true}, {449, false}, {449, true},
                                                {513, false}, {d - kLastRegionBlocks, false}, {d, false}};
    for (const auto& entry : tail) layout.tail[layout.tailCount++] = entry;
    layout.groupStart = g;
    layout.groups = kGroups;
    layout.groupSourceSlot = 0;
    layout.sets[layout.setCount++] = {79, 90, kPairs};
    layout.slots = 100;
    layout.minBlocks = 513 + kEndBlocks;
}
