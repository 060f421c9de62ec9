// A cyclic redundancy check of any width from 1 to 32 bits, table-driven
// (one byte a step). A model is stated in one line:
//     constexpr Crc kListCrc(Crc::Model{16, 0x8005, 0x4F4E, false, false, 0});
// (width, polynomial without its top bit, initial register, bytes fed bit 0
// first, result reflected, final XOR), the usual parameters of a CRC
// catalogue. The tables are built at compile time.
#pragma once

#include "Types.h"

class Crc {
public:
    struct Model {
        u8 width;
        u32 poly;
        u32 init;
        bool reflectIn;   // each byte fed bit 0 first (the register shifts right)
        bool reflectOut;  // the final register read from bit 0 up
        u32 xorOut;
    };

    explicit constexpr Crc(const Model& model) : m_model(model), m_table{} {
        for (u32 v = 0; v < 256; ++v) m_table[v] = model.reflectIn ? ReflectedEntry(v) : AlignedEntry(v);
    }

    // The check value of `bytes` bytes.
    u32 Compute(const u8* data, u32 bytes) const { return Finish(Update(Begin(), data, bytes)); }

    // The working register, fed piece by piece: Finish(Update(Begin(), ...)).
    constexpr u32 Begin() const {
        return m_model.reflectIn ? Reflect(m_model.init & Mask(), m_model.width) : (m_model.init & Mask()) << Shift();
    }
    u32 Update(u32 reg, const u8* data, u32 bytes) const;
    u32 Finish(u32 reg) const;

private:
    constexpr u32 Mask() const { return m_model.width >= 32 ? 0xFFFFFFFFu : (1u << m_model.width) - 1; }
    constexpr u32 Shift() const { return 32u - m_model.width; }
    static constexpr u32 Reflect(u32 value, u32 bits) {
        u32 out = 0;
        for (u32 i = 0; i < bits; ++i)
            if (value & (1u << i)) out |= 1u << (bits - 1 - i);
        return out;
    }
    // The register kept in its top `width` bits, so every width shares the
    // 8-bit step.
    constexpr u32 AlignedEntry(u32 v) const {
        const u32 poly = (m_model.poly & Mask()) << Shift();
        u32 reg = v << 24;
        for (int i = 0; i < 8; ++i) reg = (reg & 0x80000000u) ? (reg << 1) ^ poly : reg << 1;
        return reg;
    }
    constexpr u32 ReflectedEntry(u32 v) const {
        const u32 poly = Reflect(m_model.poly & Mask(), m_model.width);
        u32 reg = v;
        for (int i = 0; i < 8; ++i) reg = (reg & 1) ? (reg >> 1) ^ poly : reg >> 1;
        return reg;
    }

    Model m_model;
    u32 m_table[256];
};
