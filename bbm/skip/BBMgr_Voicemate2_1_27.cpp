#include "BBMgr_Voicemate2_1_27.h"

#include "ose.h"

BB_SCHEME(BBMgr_Voicemate2_1_27, "Voicemate2", 65, BBMgr_Voicemate2_1)

namespace {
constexpr char kLanguageCount[] = "Voicemate2 - language cnt";
constexpr u32 kPairs = 7;
constexpr u32 kFirstFourBlockRegion = 1 + kPairs;
constexpr u32 kFirstGroupSlot = 20;
constexpr u32 kSlotsPerGroup = 30;
constexpr u32 kSkipRegionStart = 449;
}  // namespace

BBMgr_Voicemate2_1::~BBMgr_Voicemate2_1() { dbgprintf("BBMgr_Voicemate2_1: dtor\n"); }

void BBMgr_Voicemate2_1::Initialize() { InitializeLayout(BB_HERE); }

void BBMgr_Voicemate2_1::DescribeLayout(Layout& layout) {
    SFValueGetPrivate(kLanguageCount, &m_LanguageCount, __LINE__, kFile);
    if (m_LanguageCount != 4 && m_LanguageCount != 5)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Parameter out of range: Voicemate2 - language cnt ");
    typedef Layout::Region R;
    const u32 d = m_dev_blocks;
    const u32 g = d - Layout::kGroupBlocks * m_LanguageCount;
    const u32 four = kFirstFourBlockRegion;
    const R regions[] = {
        {0, 0, R::SKIP, 0, kNoBlock},         {1, 64, R::SKIP, 1, 64},           {65, 65, R::FLOATING, 0, 1},
        {66, 79, R::FLOATING, 1, 2},          {80, 83, R::FLOATING, four, 4},    {84, 87, R::FLOATING, four + 1, 4},
        {88, 128, R::FIXED, 128, 0},          {129, 384, R::SKIP, 129, 384},     {385, 448, R::SKIP, 385, 448},
        {kSkipRegionStart, g - 1, R::SKIP, kSkipRegionStart, g - 1},
        {g, d - 1, R::GROUPS, 0, 0},
    };
    for (const R& region : regions) layout.regions[layout.regionCount++] = region;
    layout.chainStart = 65;
    layout.floating[layout.floatingCount++] = {1, false};
    for (u32 k = 0; k < kPairs; ++k) layout.floating[layout.floatingCount++] = {2, true};
    layout.floating[layout.floatingCount++] = {4, true};
    layout.floating[layout.floatingCount++] = {4, true};
    const Layout::TailEntry tail[] = {{129, false}, {129, true}, {385, false}, {385, true}, {449, false}};
    for (const auto& entry : tail) layout.tail[layout.tailCount++] = entry;
    layout.groupStart = g;
    layout.groups = m_LanguageCount;
    layout.groupSourceSlot = kFirstGroupSlot;
    layout.sets[layout.setCount++] = {80, 0, four};
    layout.sets[layout.setCount++] = {84, 10, four + 1};
    layout.slots = kFirstGroupSlot + kSlotsPerGroup * m_LanguageCount;
    layout.minBlocks = kSkipRegionStart + Layout::kGroupBlocks * m_LanguageCount;
}
