// The boot structure an i.MX-class boot ROM reads from the first page(s) of
// its boot blocks. It names device blocks, so a writer that moves blocks
// past bad ones rewrites those numbers for each device.
//
// The structure is addressed by its offset in the stream of data bytes; the
// page interleaves 512 data bytes with the spare bytes of each sector, so
// logical offset L lies at page byte L + gap * (L / 512) (gap 16 for
// 528-byte sectors, 26 for 538-byte ones). All values little-endian 32-bit:
//   0      signature B1 B1 0D 40
//   52     a device block number
//   68     the number of bad blocks
//   96 + 48 j, j = 0..15: entry j, with its kind at +4 (255 = unused) and
//          its block number at +8.
// Every other byte belongs to the image and is carried unchanged.
#pragma once

#include "Types.h"

class DpsBootStructure {
public:
    static constexpr u32 kSignature = 0x400DB1B1;
    static constexpr u32 kEntries = 16;
    static constexpr u32 kUnusedKind = 255;
    static constexpr u32 kSectorData = 512;

    // The structure in `bytes` bytes of page data at `page`.
    DpsBootStructure(u8* page, u32 bytes, u32 sectorGap = 16);

    // The page holds every field (the last entry's block number).
    bool Fits() const;
    bool HasSignature() const;

    u32 BootBlock() const { return Get(52); }
    void SetBootBlock(u32 block) { Put(52, block); }
    u32 BadBlockCount() const { return Get(68); }
    void SetBadBlockCount(u32 count) { Put(68, count); }
    u32 EntryKind(u32 entry) const { return Get(EntryOffset(entry) + 4); }
    u32 EntryBlock(u32 entry) const { return Get(EntryOffset(entry) + 8); }
    void SetEntryBlock(u32 entry, u32 block) { Put(EntryOffset(entry) + 8, block); }

    // The page byte of logical offset `logical`.
    u32 PageByte(u32 logical) const { return logical + m_sectorGap * (logical / kSectorData); }

    // The three check bytes of a 528-byte sector (spare bytes 6 to 8): the
    // line and column parities of its 512 data bytes, packed LP9..LP2,
    // LP17..LP10, LP1 LP0 CP5..CP0 (each from bit 7 down) and complemented.
    static void PutSectorCheckBytes(u8* sector528);
    // The same for each whole 528-byte sector of the page (16-byte gap).
    void PutAllSectorCheckBytes();

private:
    static u32 EntryOffset(u32 entry) { return 96 + 48 * entry; }
    u32 Get(u32 logical) const;
    void Put(u32 logical, u32 value);

    u8* m_page;
    u32 m_bytes;
    u32 m_sectorGap;
};
