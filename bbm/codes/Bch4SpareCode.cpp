#include "Bch4SpareCode.h"

#include "BchEncoder.h"

constexpr u32 kGf14Poly = 0x5803;  // x^14 + x^12 + x^11 + x + 1
constexpr BchTables<1> kBchGf14T4 = MakeBchTables<1>(BchGenerator::FromField(14, kGf14Poly, 4));

namespace {
constexpr BchGenerator kGenerator = BchGenerator::FromField(14, kGf14Poly, 4);
static_assert(kGenerator.degree == 56 && kGenerator.bits[0] == 0x1B98B3A06375B75ull,
              "the generator of the spare code");
}  // namespace

void Bch4SpareCode::Encode(const u8* message, u8 parity[kParityBytes]) {
    BchEncoder::Encode(kBchGf14T4, message, kMessageBytes, parity);
}

void Bch4SpareCode::EncodeSector(const u8* sector, u8* chunk) {
    BchEncoder encoder(kBchGf14T4);
    encoder.Feed(sector, kSectorBytes);
    encoder.Feed(chunk, kCoveredSpareBytes);
    encoder.Finish(chunk + kCoveredSpareBytes);
}

void Bch4SpareCode::EncodePage(const u8* mainArea, u32 mainBytes, u8* spareArea, u32 spareBytes) {
    for (u32 i = 0; kSectorBytes * (i + 1) <= mainBytes && kChunkBytes * (i + 1) <= spareBytes; ++i)
        EncodeSector(mainArea + kSectorBytes * i, spareArea + kChunkBytes * i);
}
