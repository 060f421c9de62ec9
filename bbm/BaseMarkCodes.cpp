#include "BaseMarkCodes.h"

BaseMarkCodes::Settings BaseMarkCodes::Read(FlashProgAPI& api) {
    Settings settings;
    api.SpecialFeatureGet("Special BB Mark Valid", &settings.markValid);
    api.SpecialFeatureGet("Bad Block Marker Offset", &settings.markOffset);
    api.SpecialFeatureGet("Bad Block Mark Masks", &settings.markMasks);
    return settings;
}

const char* BaseMarkCodes::Problem(u32 entries, u32 dataWidth, const Settings& settings) {
    if (dataWidth != 8 && dataWidth != 16) return BadBlockMgr::kWidthMessage;
    if (entries < 2 || (settings.markValid && settings.markOffset >= entries - 1))
        return "Invalid setting for \"Bad Block Marker Offset\"";
    return nullptr;
}

void BaseMarkCodes::Fill(u16* codes, u32 entries, u32 dataWidth, u32 mainBytes, const Settings& settings) {
    const u32 lastCode = entries - 1;
    for (u32 k = 0; k < lastCode; ++k) codes[k] = SpecialBBmarkCodes::IGNORE;
    codes[lastCode] = SpecialBBmarkCodes::END;

    u16 erased = dataWidth == 8 ? u16(SpecialBBmarkCodes::LOW_BYTE_ERASED) : u16(SpecialBBmarkCodes::WORD_ERASED);
    // 16-bit devices may check just one byte of every mark word.
    if (dataWidth == 16 && settings.markValid && (settings.markMasks == 1 || settings.markMasks == 2))
        erased = settings.markMasks == 1 ? u16(SpecialBBmarkCodes::LOW_BYTE_ERASED)
                                         : u16(SpecialBBmarkCodes::HIGH_BYTE_ERASED);
    auto set = [&](u32 index) {
        if (index < lastCode) codes[index] = erased;
    };
    set(0);
    // A 512-byte main area has its second mark position in word 5.
    if (mainBytes == 512) set(5);
    if (settings.markValid) set(settings.markOffset);
}
