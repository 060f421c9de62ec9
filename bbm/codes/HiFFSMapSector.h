// The map sector of the HiFFS reserved area: a 512-byte record, written on
// page 0 (and further pages) of each map block, that says for every block of
// the reserved area whether it is free, a map block, bad, or which user block
// it stands for. Little-endian words:
//   0    signature 0x5DB3C70E
//   4    sequence number
//   8    sector index
//   12   120 entries, 0xFFFFFFFF past the map's end
//   492  16 zero bytes
//   508  sum modulo 2^32 of the 127 words before it
#pragma once

#include "Types.h"

namespace HiFFSMapSector {

constexpr u32 kSectorBytes = 512;
constexpr u32 kEntriesPerSector = 120;
constexpr u32 kSignature = 0x5DB3C70Eu;

// Entry values; any other value is the user block the reserved block replaces.
constexpr u32 kFree = 0x00FFFFFFu;
constexpr u32 kMapBlock = 0x00FFFFFCu;
constexpr u32 kBad = 0x00FFFFF9u;
constexpr u32 kUnused = 0xFFFFFFFFu;

// The number of sectors a map of `entries` entries takes.
constexpr u32 SectorsFor(u32 entries) { return (entries + kEntriesPerSector - 1) / kEntriesPerSector; }

// Writes sector `sectorIndex` of the map `entries` (`count` entries) into the
// 512 bytes at `sector`: entries 120 x sectorIndex onwards.
void Write(u8* sector, u32 sequence, u32 sectorIndex, const u32* entries, u32 count);

// The sum stored at offset 508 of a sector: the 127 words before it.
u32 Sum(const u8* sector);

}  // namespace HiFFSMapSector
