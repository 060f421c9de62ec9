#include "FfxTopScanMap.h"

#include "FFX3BlockMapPage.h"

namespace {

void Mark(const FfxTopScanMap::Layout& layout, u32* map, u32 block, u32 value) {
    if (block >= layout.reservedFirst && block <= layout.lastBlock && layout.lastBlock - block < layout.mapEntries)
        map[layout.lastBlock - block] = value;
}

}  // namespace

// Answers the upper block of the pair; at or below reservedFirst when the
// pair would not lie inside the reserved area.
u32 FfxTopScanMap::ScanForHeaderPair(const Layout& layout, const BadBlockMgr::BadBlkTable* list, u32 listed,
                                     u32* map) {
    u32 top = layout.lastBlock;
    for (u32 i = listed; i-- > 0 && top > layout.reservedFirst;) {
        const u32 bad = list[i].blk_num;
        if (bad > layout.lastBlock) continue;  // not a block of this geometry
        if (bad == top) {
            top -= 1;
        } else if (bad == top - 1) {
            Mark(layout, map, top, FFX3BlockMapPage::kBadReserved);  // the good block above goes with it
            top -= 2;
        } else {
            break;
        }
    }
    return top;
}

u32 FfxTopScanMap::ReplacementEntry(const Layout& layout, u32 bad) {
    if (!layout.relativeEntries) return FFX3BlockMapPage::kReplaces | bad;
    return FFX3BlockMapPage::WithParityBit(bad - layout.firstUserBlock, 32, 31, true);
}

u32 FfxTopScanMap::Build(const Layout& layout, BadBlockMgr::BadBlkTable* list, u32 listed, u32* map,
                         BBMgrDatalight_v3::MapFault& fault) {
    for (u32 k = 0; k < layout.mapEntries; ++k) map[k] = FFX3BlockMapPage::kFree;
    fault = BBMgrDatalight_v3::kMapComplete;
    for (u32 i = 0; i < listed; ++i) Mark(layout, map, list[i].blk_num, FFX3BlockMapPage::kBadReserved);

    u32 top = ScanForHeaderPair(layout, list, listed, map);
    if (top <= layout.reservedFirst) {
        fault = BBMgrDatalight_v3::kNoHeaderPair;
        top = layout.lastBlock;
    } else {
        Mark(layout, map, top, FFX3BlockMapPage::kHeader);
        Mark(layout, map, top - 1, FFX3BlockMapPage::kHeader);
    }

    // Replacements from below the pair down, past bad and given-up blocks.
    // Only user blocks take one: nothing is ever placed on a reserved block,
    // so a replacement for the lowest one would only use up a good block.
    u32 below = top - 1;
    for (u32 i = 0; i < listed && list[i].blk_num < layout.reservedFirst; ++i) {
        if (list[i].blk_num < layout.firstUserBlock) continue;
        list[i].aux = kNoBlock;
        if (fault != BBMgrDatalight_v3::kMapComplete) continue;
        // Only a block the map has an entry for can be given.
        auto unlisted = [&] { return layout.lastBlock - (below - 1) >= layout.mapEntries; };
        while (below > layout.reservedFirst && !unlisted() &&
               map[layout.lastBlock - (below - 1)] != FFX3BlockMapPage::kFree)
            --below;
        if (below <= layout.reservedFirst || unlisted()) {
            fault = BBMgrDatalight_v3::kReservedAreaFull;
            continue;
        }
        --below;
        list[i].aux = below;
        Mark(layout, map, below, ReplacementEntry(layout, list[i].blk_num));
    }
    return top;
}
