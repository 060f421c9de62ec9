// The 4-bit-correcting BCH code over GF(2^14) (x^14 + x^12 + x^11 + x + 1)
// that layouts write into the spare chunks of the pages they build: each
// 512-byte sector of a page owns a 16-byte spare chunk, and the code's
// message is the sector followed by bytes 0-8 of its chunk (521 bytes, each
// byte bit 7 first); the 56 parity bits, x^55 first from bit 7 of byte 0,
// fill bytes 9-15 of the chunk. A BchEncoder instance: the plain BCH
// generator of t = 4, as it stands, packed high coefficient first.
#pragma once

#include "BchGenerator.h"
#include "Types.h"

extern const BchTables<1> kBchGf14T4;

struct Bch4SpareCode {
    static constexpr u32 kSectorBytes = 512;
    static constexpr u32 kChunkBytes = 16;
    static constexpr u32 kCoveredSpareBytes = 9;  // chunk bytes 0-8 join the message
    static constexpr u32 kMessageBytes = kSectorBytes + kCoveredSpareBytes;
    static constexpr u32 kParityBytes = 7;

    // The parity of one 521-byte message.
    static void Encode(const u8* message, u8 parity[kParityBytes]);
    // The parity of a sector and its chunk, written to chunk bytes 9-15.
    static void EncodeSector(const u8* sector, u8* chunk);
    // Every sector of a page: sector i (main bytes 512 i ..) with spare chunk
    // i. Only sectors that lie whole in the main area and whose chunk lies
    // whole in the spare area are coded.
    static void EncodePage(const u8* mainArea, u32 mainBytes, u8* spareArea, u32 spareBytes);
};
