// Simulated time of the programmer. Nothing in the simulation sleeps: delays,
// bus cycles and device operations advance this clock instead.
#pragma once

#include "Types.h"

namespace sim {

class VirtualClock {
public:
    u64 NowNs() const { return m_nowNs; }
    void Advance(u64 ns) { m_nowNs += ns; }
    void AdvanceUs(u64 us) { m_nowNs += us * 1000; }
    double Seconds() const { return double(m_nowNs) / 1e9; }

private:
    u64 m_nowNs = 0;
};

}  // namespace sim
