#include "SmartMediaEcc21.h"

#include "NandHammingEcc.h"

void SmartMediaEcc21(const u8* data, u8* first, u8* second, u8* third) {
    // Pack3 gives LP7..LP0, LP15..LP8 and CP5..CP0 with two bits that a
    // 256-byte sector does not use; all inverted.
    u8 packed[3];
    NandHammingEcc(data, 256).Pack3(packed, true);
    *first = packed[1];
    *second = packed[0];
    *third = u8(packed[2] | 0x03);
}
