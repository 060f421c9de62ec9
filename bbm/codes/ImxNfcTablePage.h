// The bad-block table page the NAND controller's boot code reads: four
// 528-byte sectors (512 main + 16 spare bytes). Sector 0 holds map bytes
// 0..511 (TwoBitBlockMap: 11 good, 00 bad, unused bytes 0xFF), then "Bbt0"
// (main) or "1tbB" (mirror) at bytes 512..515, version 0x01 at 516, 0xFF at
// 517..518 and check bytes from 519. Each further table sector j holds map
// bytes 512j .. 512j + 511 at page bytes 528j .. 528j + 511 and its check
// bytes from 528j + 519. Everything else 0xFF. A reader decides how many of
// the sectors carry the table: two (4,096 blocks) unless it asks for more.
//
// The check code is the writer's: a routine over a sector's bytes and the
// values it must give for an empty sector of each copy, which the builder
// tests before it writes a page.
#pragma once

#include "LinBBT.h"
#include "Types.h"

class ImxNfcTablePage {
public:
    static constexpr u32 kSectorBytes = 528;
    static constexpr u32 kSectors = 2;     // table sectors unless a reader asks for more
    static constexpr u32 kMaxSectors = 4;  // a 2048 + 64-byte page
    static constexpr u32 kPageBytes = kSectors * kSectorBytes;  // the part of the page written
    static constexpr u32 kMapBytesPerSector = 512;
    static constexpr u32 MaxBlocks(u32 sectors) { return 4 * sectors * kMapBytesPerSector; }
    static constexpr u32 kMaxBlocks = 4 * kSectors * kMapBytesPerSector;
    static constexpr u32 kPatternOffset = 512;
    static constexpr u32 kVersionOffset = 516;
    static constexpr u32 kCheckOffset = 519;
    static constexpr u8 kVersion = 0x01;
    static constexpr u32 kCheckBytes = 9;  // check-byte places of a sector

    struct CheckCode {
        void (*encode)(const u8* sector, u8* out);  // reads the sector, writes `bytes`
        u32 bytes;
        const u8* emptyMain;    // result for an empty "Bbt0" sector
        const u8* emptyMirror;  // result for an empty "1tbB" sector
    };

    // False when a page of `pageBytes` cannot hold the table of `blocks`
    // blocks in `sectors` table sectors.
    static bool Fits(u32 pageBytes, u32 blocks, u32 sectors = kSectors) {
        return sectors <= kMaxSectors && pageBytes >= sectors * kSectorBytes && blocks <= MaxBlocks(sectors);
    }

    ImxNfcTablePage(u8* page, u32 pageBytes, const CheckCode& code, u32 sectors = kSectors)
        : m_page(page), m_pageBytes(pageBytes), m_code(code), m_sectors(sectors) {}

    // An empty table of the copy, its empty-sector check bytes in place.
    // False when the check code does not give those stated values
    // (`position` the first byte that differs).
    bool Start(LinBBT::Copy copy, u32& position);
    // Clears the block's pair; false for a block past the map.
    bool MarkBad(u32 block);
    // With `swapPairs` (16-bit devices) exchanges the bytes of every pair,
    // then writes every table sector's check bytes.
    void Finish(bool swapPairs);

    // A main table ("Bbt0", version 1, 0xFF) stands in the page.
    static bool HoldsMainTable(const u8* page);
    // Block b is marked 00 in the page's map.
    static bool MarkedBad(const u8* page, u32 block);

    // The page byte of map byte `mapByte`.
    static u32 MapByteOffset(u32 mapByte) {
        return mapByte + (kSectorBytes - kMapBytesPerSector) * (mapByte / kMapBytesPerSector);
    }

private:

    u8* m_page;
    u32 m_pageBytes;
    CheckCode m_code;
    u32 m_sectors;
};
