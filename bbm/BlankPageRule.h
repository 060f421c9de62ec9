// The blank-page rule of the MLC skip schemes: while the host programs
// (host operation 3), a page whose image data, main and spare area, are all
// 0xFF is left out, so the device keeps it erased instead of programming it
// with ones. Any other host operation gets the page as it is, so a verify
// still compares the image's 0xFF bytes with the erased page.
#pragma once

#include "ProgAPI.h"
#include "Types.h"

class BlankPageRule {
public:
    // The host operation during which blank pages are left out.
    static constexpr u32 kProgramOperation = 3;

    // True when the page is to be left out: the host's current operation is
    // kProgramOperation and all `bytes` bytes of `page` are 0xFF.
    static bool LeavesOut(FlashProgAPI* host, const u8* page, u32 bytes);
    // True when all `bytes` bytes of `page` are 0xFF.
    static bool IsBlank(const u8* page, u32 bytes);
};
