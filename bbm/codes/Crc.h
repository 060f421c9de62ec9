// A table-driven CRC of 8 to 32 bits, stated by the usual five parameters:
// width, polynomial (normal form, top bit implied), initial value (normal
// form), reflection (bytes fed least significant bit first and the result
// read the same way) and the final XOR. A scheme states its instance in one
// line:
//
//     constexpr Crc kListCrc(CrcModel{32, 0x04C11DB7, 0xFFFFFFFF, false, 0xFFFFFFFF});
//
// The table is built at compile time, so an instance is constant data.
#pragma once

#include "Types.h"

struct CrcModel {
    u32 width;  // 8 to 32
    u32 poly;
    u32 init;
    bool reflected;
    u32 xorOut;
};

class Crc {
public:
    constexpr explicit Crc(const CrcModel& model) : m_model(model), m_table() {
        for (u32 v = 0; v < 256; ++v) m_table[v] = TableEntry(v);
    }

    // The CRC of `length` bytes.
    u32 Compute(const u8* data, u32 length) const { return Finish(Update(Start(), data, length)); }

    // The register in its working form: before the first byte, after more
    // bytes, and turned into the result.
    u32 Start() const;
    u32 Update(u32 reg, const u8* data, u32 length) const;
    u32 Finish(u32 reg) const;

private:
    // Non-reflected registers are kept in the top `width` bits of 32, so one
    // table step serves every width.
    constexpr u32 Shift() const { return 32 - m_model.width; }
    constexpr u32 Mask() const { return m_model.width >= 32 ? ~0u : (1u << m_model.width) - 1; }
    static constexpr u32 Reflect(u32 value, u32 bits) {
        u32 out = 0;
        for (u32 i = 0; i < bits; ++i) out |= ((value >> i) & 1) << (bits - 1 - i);
        return out;
    }
    constexpr u32 TableEntry(u32 v) const {
        if (m_model.reflected) {
            const u32 poly = Reflect(m_model.poly & Mask(), m_model.width);
            u32 reg = v;
            for (int i = 0; i < 8; ++i) reg = (reg & 1) ? (reg >> 1) ^ poly : reg >> 1;
            return reg;
        }
        const u32 poly = (m_model.poly & Mask()) << Shift();
        u32 reg = v << 24;
        for (int i = 0; i < 8; ++i) reg = (reg & 0x80000000u) ? (reg << 1) ^ poly : reg << 1;
        return reg;
    }

    CrcModel m_model;
    u32 m_table[256];
};
