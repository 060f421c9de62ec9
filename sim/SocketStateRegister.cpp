#include "SocketStateRegister.h"

namespace sim {

namespace {
constexpr u16 kActiveSocketsMask = 0xF000;
constexpr unsigned kActiveSocketsShift = 12;
}  // namespace

u16 SocketStateRegister::Value() const {
    u16 active = u16((m_host.ActiveMask() & 0x0F) << kActiveSocketsShift);
    return u16((m_stored & ~kActiveSocketsMask) | active);
}

// The 16-bit register is the upper half of its big-endian 32-bit slot.
u32 SocketStateRegister::Read(u32 address, unsigned width) {
    unsigned offset = address & 3;
    u32 slot = u32(Value()) << 16;
    if (width == 4) return slot;
    // A byte at offset 1 is shifted by 8 * (4 - 1 - 1) = 16, which is the register's low byte.
    unsigned shift = 8 * (4 - width - offset);
    return (slot >> shift) & ((1u << (8 * width)) - 1);
}

void SocketStateRegister::Write(u32 address, unsigned width, u32 value) {
    unsigned offset = address & 3;
    u32 slot = u32(m_stored) << 16;
    if (width == 4) {
        slot = value;
    } else {
        unsigned shift = 8 * (4 - width - offset);
        u32 mask = ((1u << (8 * width)) - 1) << shift;
        slot = (slot & ~mask) | ((value << shift) & mask);
    }
    // What was written to the slot's lower half or to bits 12-15 is dropped here.
    m_stored = u16((slot >> 16) & ~kActiveSocketsMask);
}

}  // namespace sim
