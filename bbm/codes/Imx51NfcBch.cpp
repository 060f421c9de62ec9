#include "Imx51NfcBch.h"

#include "BchCodes.h"
#include "BchEncoder.h"

namespace {

constexpr BchEncoder::Packing kComplementedHighFirst{true, true, 0, true};

// Writes `outBytes` check bytes (an even count): the complemented remainder,
// one bits after it, then each byte pair exchanged into little-endian words.
template <unsigned kWords, unsigned kSlices>
void EncodeSector(const BchTables<kWords, kSlices>& tables, const u8* data, u32 bytes, u8* ecc, u32 outBytes) {
    u8 packed[16];
    for (u8& b : packed) b = 0xFF;
    BchEncoder::Encode(tables, data, bytes, packed, BchEncoder::Swap16 | BchEncoder::Complement,
                       BchEncoder::MsbFirst, kComplementedHighFirst);
    for (u32 i = 0; i < outBytes; i += 2) {
        ecc[i] = packed[i + 1];
        ecc[i + 1] = packed[i];
    }
}

}  // namespace

void ECC_Skip_MX51_14BYTE(const u8* data, u8* ecc) {
    EncodeSector(kBchGf13T8, data, 524, ecc, 14);
    ecc[14] = 0x00;
    ecc[15] = 0x00;
}

void ECC_Skip_iMX51_8BYTE(const u8* data, u8* ecc) { EncodeSector(kBchGf13T4, data, 520, ecc, 8); }
