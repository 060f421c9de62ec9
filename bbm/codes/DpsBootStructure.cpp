#include "DpsBootStructure.h"

#include "ByteOrder.h"
#include "NandHammingEcc.h"

DpsBootStructure::DpsBootStructure(u8* page, u32 bytes, u32 sectorGap)
    : m_page(page), m_bytes(bytes), m_sectorGap(sectorGap) {}

bool DpsBootStructure::Fits() const { return PageByte(EntryOffset(kEntries - 1) + 8) + 4 <= m_bytes; }

bool DpsBootStructure::HasSignature() const { return Get(0) == kSignature; }

u32 DpsBootStructure::Get(u32 logical) const { return ByteOrder::GetLe32(m_page + PageByte(logical)); }

void DpsBootStructure::Put(u32 logical, u32 value) { ByteOrder::PutLe32(m_page + PageByte(logical), value); }

void DpsBootStructure::PutSectorCheckBytes(u8* sector) {
    const NandHammingEcc ecc(sector, kSectorData);
    u8 packed[3] = {0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        packed[0] = u8(packed[0] << 1 | ecc.LP(9 - i));
        packed[1] = u8(packed[1] << 1 | ecc.LP(17 - i));
    }
    packed[2] = u8(ecc.LP(1) << 7 | ecc.LP(0) << 6);
    for (int n = 5; n >= 0; --n) packed[2] |= u8(ecc.CP(u32(n)) << n);
    for (int i = 0; i < 3; ++i) sector[kSectorData + 6 + i] = u8(~packed[i]);
}

void DpsBootStructure::PutAllSectorCheckBytes() {
    const u32 sectorBytes = kSectorData + 16;
    for (u32 at = 0; at + sectorBytes <= m_bytes; at += sectorBytes) PutSectorCheckBytes(m_page + at);
}
