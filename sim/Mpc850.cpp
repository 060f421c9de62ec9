/*
 * Models the register block as bus reads and writes of 1, 2 or 4 bytes. An access is turned into
 * an offset from the block's base and then into a whole 32-bit word, which Register and
 * SetRegister route to a named member or to the m_other map. TCN1 is the exception: it is computed
 * from the clock at each read instead of being stored.
 */
#include "Mpc850.h"

namespace sim {

namespace {
constexpr u32 kOffBR0 = addr::kBR0 - addr::kImmr;
constexpr u32 kOffOR0 = addr::kOR0 - addr::kImmr;
constexpr u32 kOffBR3 = addr::kBR3 - addr::kImmr;
constexpr u32 kOffOR3 = addr::kOR3 - addr::kImmr;
constexpr u32 kOffTCN1 = addr::kTCN1 - addr::kImmr;  // 16-bit
}  // namespace

Mpc850::Mpc850(VirtualClock& clock) : m_clock(clock) {}

// The value is stored before the watcher runs, so a watcher that asks for OR3 or FpgaWaitStates
// sees the new setting.
void Mpc850::SetOR3(u32 v) {
    m_or3 = v;
    if (m_or3Watcher) m_or3Watcher(m_or3WatcherContext);
}

// The cast wraps the count: a base of 0xFFFE read 3 us later gives 0x0001.
u16 Mpc850::TCN1() const {
    u64 elapsedUs = m_clock.NowNs() / 1000 - m_tcnSetUs;
    return u16(m_tcnBase + elapsedUs);
}

u32 Mpc850::Register(u32 offset) const {
    switch (offset) {
    case kOffBR0: return m_br0;
    case kOffOR0: return m_or0;
    case kOffBR3: return m_br3;
    case kOffOR3: return m_or3;
    default: {
        auto it = m_other.find(offset);
        return it == m_other.end() ? 0 : it->second;
    }
    }
}

void Mpc850::SetRegister(u32 offset, u32 value) {
    switch (offset) {
    case kOffBR0: m_br0 = value; break;
    case kOffOR0: m_or0 = value; break;
    case kOffBR3: m_br3 = value; break;
    // Goes through SetOR3 so that bus writes, narrow ones included, reach the watcher too.
    case kOffOR3: SetOR3(value); break;
    default: m_other[offset] = value; break;
    }
}

// Narrow accesses reach the bytes of the big-endian 32-bit word that holds them.
u32 Mpc850::Read(u32 address, unsigned width) {
    u32 offset = address - addr::kImmr;
    if (offset == kOffTCN1 && width == 2) return TCN1();
    u32 wordOffset = offset & ~3u;
    u32 word = wordOffset == (kOffTCN1 & ~3u) ? u32(TCN1()) << 16 | (Register(wordOffset) & 0xFFFF)
                                              : Register(wordOffset);
    // Byte 0 is the most significant: one byte at offset 1 of its word gives a shift of 8 * (4 - 1
    // - 1) = 16, a halfword at offset 2 gives 0.
    unsigned shift = 8 * (4 - width - (offset & 3));
    return width == 4 ? word : (word >> shift) & ((1u << (8 * width)) - 1);
}

void Mpc850::Write(u32 address, unsigned width, u32 value) {
    u32 offset = address - addr::kImmr;
    if (offset == kOffTCN1 && (width == 2 || width == 4)) {
        m_tcnBase = u16(width == 4 ? value >> 16 : value);
        m_tcnSetUs = m_clock.NowNs() / 1000;
        if (width == 2) return;
    }
    // A 32-bit write to TCN1 also comes here, so that the lower half of its word is kept for later
    // reads.
    u32 wordOffset = offset & ~3u;
    if (width == 4) {
        SetRegister(wordOffset, value);
        return;
    }
    unsigned shift = 8 * (4 - width - (offset & 3));
    u32 mask = ((1u << (8 * width)) - 1) << shift;
    SetRegister(wordOffset, (Register(wordOffset) & ~mask) | ((value << shift) & mask));
}

}  // namespace sim
