#include "BBMgr_Skip_BBMark.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_BBMark, "Skip with Specail Bad Block Mark", 60, BBMgr_Skip_BBMark)

namespace {
// Spare words whose marks always count besides the one the setting names.
constexpr u32 kFirstMarkWord = 0;
constexpr u32 kSecondMarkWord = 5;
}  // namespace

BBMgr_Skip_BBMark::~BBMgr_Skip_BBMark() { dbgprintf("BBMgr_Skip_BBMark: dtor\n"); }

void BBMgr_Skip_BBMark::Initialize() {
    BadBlockMgr::Initialize();
    if (m_SpecialBBmark_p) return;
    RefuseOtherWidths(BB_HERE);

    u32 offset = 0, masks = 0;
    SFValueGetPrivate("Bad Block Marker Offset", &offset, __LINE__, kFile);
    m_api_p->SpecialFeatureGet("Bad Block Mark Masks", &masks);
    // The offset indexes the list, before its end code, and the spare words
    // the engine reads.
    if (offset >= kMarkCodes - 1 || offset >= m_spare_size)
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Bad Block Marker Offset %u is out of range", offset);
    const u16 code = m_dev_word_size == 1 ? u16(SpecialBBmarkCodes::LOW_BYTE_ERASED) : WideMarkCode(masks);

    MarkListAllocate(kMarkCodes, BB_HERE);
    u16* codes = m_SpecialBBmark_p;
    codes[kFirstMarkWord] = code;
    codes[kSecondMarkWord] = code;
    codes[offset] = code;
    // On 16-bit devices words 1 to 4 are never examined, the named one included.
    if (m_dev_word_size == 2)
        for (u32 k = kFirstMarkWord + 1; k < kSecondMarkWord; ++k) codes[k] = SpecialBBmarkCodes::IGNORE;
}

u16 BBMgr_Skip_BBMark::WideMarkCode(u32 masks) {
    switch (masks) {
        case 0: return SpecialBBmarkCodes::WORD_ERASED;
        case 1: return SpecialBBmarkCodes::LOW_BYTE_ERASED;
        case 2: return SpecialBBmarkCodes::HIGH_BYTE_ERASED;
    }
    // Without an odd code the engine would find no mark at all.
    ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Bad Block Mark Masks %u is out of range (0 to 2)", masks);
}

void BBMgr_Skip_BBMark::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) {
    SkipTranslate(logical, physical, lowerBound, BB_HERE);
}

bool BBMgr_Skip_BBMark::HasSpecialBBmark() { return true; }
