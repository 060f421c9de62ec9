// The on-device page formats of the reserved-block (GBBM) family: pool
// control block pages, remap table sectors, the partition page, the EPIA
// page, the spare bytes written after a control page, and the assembly of a
// 2048-byte page from sector images and spare pieces. Every number is
// little-endian, written byte by byte.
#pragma once

#include "Types.h"

namespace GbbmPages {

constexpr u32 kSectorBytes = 512;
constexpr u32 kSparePieceBytes = 16;
constexpr u32 kSectorsPerLargePage = 4;
// 4 + 127 x 4 = 512: one sector of remap entries.
constexpr u32 kEntriesPerTableSector = 127;
constexpr u32 kMaxPartitionEntries = 31;

// One entry of the partition page.
struct PartitionEntry {
    u32 id, attribute, start, length;
};

// "ULOCKPCH" / "LOCKPCHD", u16 1, u16 `namedBlock`, eight zero bytes.
void WritePcbPage(u8* page, const char* signature, u16 namedBlock);

// One remap entry: the bad block and its replacement's offset from the RBA start.
struct RemapEntry {
    u16 block, offset;
};
// Remap table of `count` entries in `sectors` sectors (1 or 4) of 127
// entries each; every sector opens with FE FC 01 00 even when empty.
// `count` must not exceed sectors x 127.
void WriteRemapTable(u8* page, u32 sectors, const RemapEntry* entries, u32 count);

// "XSRPARTI", u32 0x00011000, u32 count, then 16 bytes per entry.
// `count` must not exceed kMaxPartitionEntries.
void WritePartitionPage(u8* page, const PartitionEntry* entries, u32 count);
// The same page under another 8-byte signature.
void WritePartitionPage(u8* page, const u8 (&signature)[8], const PartitionEntry* entries, u32 count);

// u32 id, u32 size, then at most 252 bytes of each text, up to and with its
// terminator (bytes past the terminator stay as they are).
void WriteEpiaPage(u8* page, u32 id, u32 size, const char* info1, const char* info2);

// Spare form of a 512-main-word control page: with a page address, the u24
// address, FE, FF FF, the EccGen3 code of the 512 main bytes, 00 00; without
// one, FE, FF FF, the code, 00 00. `spare` needs 16 bytes.
void WriteSmallSpare(u8* spare, const u8* main, bool withAddress, u32 pageAddress);

// What follows FF FF FF FF FF FE FF FF in the spare piece of a 2048-byte
// control page.
enum class LargeSpareCode {
    None,         // eight 0xFF bytes
    SectorParity, // the four-byte sector code of the sector image, then 0xFF x 4
    WordHamming,  // the word-wise three-byte code of the sector image, then 0xFF x 5
};
void WriteLargeSparePiece(u8* spare, const u8* sector, LargeSpareCode code);

// Exchanges the two bytes of every 16-bit word of `bytes` bytes.
void SwapWords(u8* page, u32 bytes);

// A 2048-byte page from four sector images and four spare pieces; a null
// source leaves its place 0xFF. `spareAt` is the page's main-area size.
void AssembleLargePage(u8* out, u32 pageBytes, u32 spareAt, const u8* const sectors[kSectorsPerLargePage],
                       const u8* const spares[kSectorsPerLargePage]);

}  // namespace GbbmPages
