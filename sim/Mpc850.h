// The MPC850 internal registers the module touches, on the bus at the IMMR
// block: the memory controller's BR0/OR0 and BR3/OR3 and the timer-1 counter
// TCN1. TCN1 counts one per microsecond of the virtual clock (wrapping at 16
// bits); a write sets the count. Every other register of the block keeps what
// is written to it.
#pragma once

#include <map>

#include "AddressMap.h"
#include "Bus.h"
#include "VirtualClock.h"

namespace sim {

class Mpc850 final : public BusDevice {
public:
    // FPGA on chip select 3 at 0xFA400000, two wait states; chip select 0 a
    // boot flash elsewhere.
    static constexpr u32 kDefaultBR0 = 0xFE000001;
    static constexpr u32 kDefaultOR0 = 0xFF800F54;
    static constexpr u32 kDefaultBR3 = 0xFA400001;
    static constexpr u32 kDefaultOR3 = 0xFFFE0024;
    // Bits 4-7 of an option register: the wait-state field.
    static constexpr u32 kWaitStateMask = 0xF0;

    explicit Mpc850(VirtualClock& clock);

    u32 Read(u32 address, unsigned width) override;
    void Write(u32 address, unsigned width, u32 value) override;

    u32 BR0() const { return m_br0; }
    u32 OR0() const { return m_or0; }
    u32 BR3() const { return m_br3; }
    u32 OR3() const { return m_or3; }
    void SetBR0(u32 v) { m_br0 = v; }
    void SetOR0(u32 v) { m_or0 = v; }
    void SetBR3(u32 v) { m_br3 = v; }
    void SetOR3(u32 v);
    // The wait states the FPGA's chip select currently has (bits 4-7 of OR3).
    u32 FpgaWaitStates() const { return (m_or3 & kWaitStateMask) >> 4; }
    u16 TCN1() const;
    // Called whenever OR3 is written (by the module or through SetOR3), so
    // the FPGA's chip select timing follows it without reading OR3 on every
    // access. One watcher; null removes it.
    using Or3Watcher = void (*)(void* context);
    void WatchOR3(Or3Watcher watcher, void* context) const {
        m_or3Watcher = watcher;
        m_or3WatcherContext = context;
    }

private:
    u32 Register(u32 offset) const;
    void SetRegister(u32 offset, u32 value);

    VirtualClock& m_clock;
    u32 m_br0 = kDefaultBR0;
    u32 m_or0 = kDefaultOR0;
    u32 m_br3 = kDefaultBR3;
    u32 m_or3 = kDefaultOR3;
    u16 m_tcnBase = 0;   // count at m_tcnSetUs
    u64 m_tcnSetUs = 0;  // clock microseconds of the last write
    std::map<u32, u32> m_other;  // 32-bit words by offset
    mutable Or3Watcher m_or3Watcher = nullptr;
    mutable void* m_or3WatcherContext = nullptr;
};

}  // namespace sim
