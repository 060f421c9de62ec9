// The common mark-code list of the partition schemes (SpecialBBmarkCodes,
// one code per spare word from word 0, END last): the erased code at word 0
// (and word 5 on 512-byte main areas), with "Special BB Mark Valid" also at
// "Bad Block Marker Offset", on 16-bit devices narrowed to one byte by
// "Bad Block Mark Masks".
//
// The scheme owns the list's storage and raises the errors; this only reads
// the three settings and writes the codes.
#pragma once

#include "BadBlockMgr.h"

class BaseMarkCodes {
public:
    struct Settings {
        u32 markValid = 0;
        u32 markOffset = 0;
        u32 markMasks = 0;
    };
    // The three optional settings (each 0 when absent).
    static Settings Read(FlashProgAPI& api);
    // Null when the width and the settings suit a list of `entries` codes;
    // otherwise the message to refuse them with. An offset at or beyond the
    // END code would overwrite it.
    static const char* Problem(u32 entries, u32 dataWidth, const Settings& settings);
    // Writes the list (IGNORE everywhere but the positions above, END last).
    // Call only when Problem answered null.
    static void Fill(u16* codes, u32 entries, u32 dataWidth, u32 mainBytes, const Settings& settings);
};
