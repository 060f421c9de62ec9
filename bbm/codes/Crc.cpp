#include "Crc.h"

u32 Crc::Start() const {
    const u32 init = m_model.init & Mask();
    return m_model.reflected ? Reflect(init, m_model.width) : init << Shift();
}

u32 Crc::Update(u32 reg, const u8* data, u32 length) const {
    if (m_model.reflected) {
        for (u32 i = 0; i < length; ++i) reg = (reg >> 8) ^ m_table[(reg ^ data[i]) & 0xFF];
        return reg;
    }
    for (u32 i = 0; i < length; ++i) reg = (reg << 8) ^ m_table[(reg >> 24) ^ data[i]];
    return reg;
}

u32 Crc::Finish(u32 reg) const {
    const u32 value = m_model.reflected ? reg : reg >> Shift();
    return (value ^ m_model.xorOut) & Mask();
}
