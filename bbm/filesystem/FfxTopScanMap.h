// The FlashFX 3.0 block map built by a scan from the top of the device, as
// the layouts whose target finds its header pair that way expect: walking
// the bad blocks from the highest down, a bad block on the current top moves
// the pair down one, a bad block just below the top moves it down two (the
// good top is given up with it, shown bad), and any other block ends the
// scan; the pair is the two blocks below the last top. Bad user blocks take
// the good blocks below the pair, from the top down. Every bad reserved
// block is shown bad. Nothing is placed outside the reserved area: what does
// not fit is answered as a fault for the caller to fail that socket.
#pragma once

#include "BBMgr_Datalight_v3.h"

class FfxTopScanMap {
public:
    struct Layout {
        u32 lastBlock;      // the device's highest block: map entry 0
        u32 reservedFirst;  // lowest block of the reserved area
        u32 mapEntries;
        // Bad blocks below this one (a boot area's) take no replacement.
        u32 firstUserBlock;
        // Replacement entries as the replaced block counted from
        // firstUserBlock with bit 31 its odd-parity bit; otherwise
        // FFX3BlockMapPage::kReplaces OR the block.
        bool relativeEntries;
    };

    // Fills `map` and gives each bad user block of the ascending `list` its
    // replacement in aux (kNoBlock while it has none); answers the block of
    // header copy 1 (lastBlock when there is no pair) and what did not fit.
    static u32 Build(const Layout& layout, BadBlockMgr::BadBlkTable* list, u32 listed, u32* map,
                     BBMgrDatalight_v3::MapFault& fault);

private:
    static u32 ScanForHeaderPair(const Layout& layout, const BadBlockMgr::BadBlkTable* list, u32 listed, u32* map);
    static u32 ReplacementEntry(const Layout& layout, u32 bad);
};
