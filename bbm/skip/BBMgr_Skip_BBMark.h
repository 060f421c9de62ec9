// Scheme "Skip with Specail Bad Block Mark": the plain skip placement; a
// block is bad only where spare words 0, 5 and the word "Bad Block Marker
// Offset" names all differ from the erased state (their low byte on 8-bit
// devices; on 16-bit devices the part "Bad Block Mark Masks" chooses).
#pragma once

#include "SchemeRegistration.h"
#include "SkipMarkListBase.h"

class BBMgr_Skip_BBMark : public SkipMarkListBase {
    BB_SCHEME_CLASS(BBMgr_Skip_BBMark, SkipMarkListBase)

    ~BBMgr_Skip_BBMark() override;

    // Builds the mark-code list from the settings at the first call; later
    // calls keep it and read no setting again.
    void Initialize() override;
    using SkipMarkListBase::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
    bool HasSpecialBBmark() override;

    static constexpr u32 kMarkCodes = 32;  // the last one is the end code

private:
    // The code of a marked word on a 16-bit device for mask kind `masks`.
    u16 WideMarkCode(u32 masks);
};
