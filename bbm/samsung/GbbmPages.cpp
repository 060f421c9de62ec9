#include "GbbmPages.h"

#include <cstring>

#include "ByteOrder.h"
#include "NandHammingEcc.h"
#include "SectorParityEcc.h"
#include "WordHammingEcc.h"

namespace GbbmPages {

namespace {

constexpr u8 kTableHeader[4] = {0xFE, 0xFC, 0x01, 0x00};
constexpr u8 kLargeSpareOpening[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
constexpr u32 kEpiaTextBytes = 252;

void CopyText(u8* at, const char* text) {
    if (!text) return;
    for (u32 i = 0; i < kEpiaTextBytes; ++i) {
        at[i] = u8(text[i]);
        if (text[i] == '\0') break;
    }
}

}  // namespace

void WritePcbPage(u8* page, const char* signature, u16 namedBlock) {
    std::memcpy(page, signature, 8);
    ByteOrder::PutLe16(page + 8, 1);
    ByteOrder::PutLe16(page + 10, namedBlock);
    std::memset(page + 12, 0, 8);
}

void WriteRemapTable(u8* page, u32 sectors, const RemapEntry* entries, u32 count) {
    for (u32 sector = 0; sector < sectors; ++sector) std::memcpy(page + sector * kSectorBytes, kTableHeader, 4);
    for (u32 i = 0; i < count; ++i) {
        u8* at = page + (i / kEntriesPerTableSector) * kSectorBytes + 4 + 4 * (i % kEntriesPerTableSector);
        ByteOrder::PutLe16(at, entries[i].block);
        ByteOrder::PutLe16(at + 2, entries[i].offset);
    }
}

void WritePartitionPage(u8* page, const PartitionEntry* entries, u32 count) {
    static constexpr u8 kSignature[8] = {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I'};
    WritePartitionPage(page, kSignature, entries, count);
}

void WritePartitionPage(u8* page, const u8 (&signature)[8], const PartitionEntry* entries, u32 count) {
    std::memcpy(page, signature, 8);
    ByteOrder::PutLe32(page + 8, 0x00011000);
    ByteOrder::PutLe32(page + 12, count);
    for (u32 j = 0; j < count; ++j) {
        u8* at = page + 16 + 16 * j;
        ByteOrder::PutLe32(at, entries[j].id);
        ByteOrder::PutLe32(at + 4, entries[j].attribute);
        ByteOrder::PutLe32(at + 8, entries[j].start);
        ByteOrder::PutLe32(at + 12, entries[j].length);
    }
}

void WriteEpiaPage(u8* page, u32 id, u32 size, const char* info1, const char* info2) {
    ByteOrder::PutLe32(page, id);
    ByteOrder::PutLe32(page + 4, size);
    CopyText(page + 8, info1);
    CopyText(page + 8 + kEpiaTextBytes, info2);
}

void WriteSmallSpare(u8* spare, const u8* main, bool withAddress, u32 pageAddress) {
    u8* at = spare;
    if (withAddress) {
        at[0] = u8(pageAddress);
        at[1] = u8(pageAddress >> 8);
        at[2] = u8(pageAddress >> 16);
        at += 3;
    }
    at[0] = 0xFE;
    at[1] = 0xFF;
    at[2] = 0xFF;
    EccGen3(main, false);
    std::memcpy(at + 3, ecc_gen, 3);
    at[6] = 0x00;
    at[7] = 0x00;
}

void WriteLargeSparePiece(u8* spare, const u8* sector, LargeSpareCode code) {
    std::memcpy(spare, kLargeSpareOpening, sizeof kLargeSpareOpening);
    std::memset(spare + 8, 0xFF, 8);
    if (code == LargeSpareCode::SectorParity) SectorParityEcc512(sector, spare + 8);
    if (code == LargeSpareCode::WordHamming) WordHammingEcc512(sector, spare + 8);
}

void SwapWords(u8* page, u32 bytes) {
    for (u32 i = 0; i + 1 < bytes; i += 2) {
        u8 first = page[i];
        page[i] = page[i + 1];
        page[i + 1] = first;
    }
}

void AssembleLargePage(u8* out, u32 pageBytes, u32 spareAt, const u8* const sectors[kSectorsPerLargePage],
                       const u8* const spares[kSectorsPerLargePage]) {
    std::memset(out, 0xFF, pageBytes);
    for (u32 i = 0; i < kSectorsPerLargePage; ++i) {
        if (sectors[i]) std::memcpy(out + i * kSectorBytes, sectors[i], kSectorBytes);
        if (spares[i]) std::memcpy(out + spareAt + i * kSparePieceBytes, spares[i], kSparePieceBytes);
    }
}

}  // namespace GbbmPages
