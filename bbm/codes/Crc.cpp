#include "Crc.h"

u32 Crc::Update(u32 reg, const u8* data, u32 bytes) const {
    if (m_model.reflectIn) {
        for (u32 i = 0; i < bytes; ++i) reg = (reg >> 8) ^ m_table[(reg ^ data[i]) & 0xFF];
    } else {
        for (u32 i = 0; i < bytes; ++i) reg = (reg << 8) ^ m_table[(reg >> 24) ^ data[i]];
    }
    return reg;
}

u32 Crc::Finish(u32 reg) const {
    // The register in its natural order: bit 0 = x^0.
    u32 value = m_model.reflectIn ? reg : reg >> Shift();
    // Fed bit 0 first, the register already stands reflected.
    if (m_model.reflectIn != m_model.reflectOut) value = Reflect(value, m_model.width);
    return (value ^ m_model.xorOut) & Mask();
}
