#include "BBMgr_Magellan_Nav_Skip.h"

#include "ose.h"

BB_SCHEME(BBMgr_Magellan_Nav_Skip, "Magellan Navigation large blocks", 150, BBMgr_Magellan_Nav_Skip)

namespace {
constexpr u32 kMarkByte = 5;
}

BBMgr_Magellan_Nav_Skip::~BBMgr_Magellan_Nav_Skip() { dbgprintf("BBMgr_Magellan_Nav_Skip: dtor\n"); }

void BBMgr_Magellan_Nav_Skip::Initialize() {
    if (!m_SpecialBBmark_p) {
        // The list is defined for 8-bit devices only, so 16 bits are refused
        // too, with the shared text.
        if (m_data_width != 8) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, kWidthMessage);
        MarkListAllocate(kMarkCodes, BB_HERE);
        m_SpecialBBmark_p[kMarkByte] = SpecialBBmarkCodes::LOW_BYTE_ERASED;
    }
    BadBlockMgr::Initialize();
}

void BBMgr_Magellan_Nav_Skip::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}

bool BBMgr_Magellan_Nav_Skip::HasSpecialBBmark() { return true; }
