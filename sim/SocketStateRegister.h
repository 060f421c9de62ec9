// FPGA register 6 on the bus, until the full FPGA model takes it over: bits
// 12-15 show the host stand-in's active sockets (bit i = socket index i =
// host socket 4 - i); every other bit keeps what the module writes. The
// register is 16 bits wide at the start of its 32-bit slot.
#pragma once

#include "Bus.h"
#include "HostStub.h"

namespace sim {

class SocketStateRegister final : public BusDevice {
public:
    explicit SocketStateRegister(HostStub& host) : m_host(host) {}
    u32 Read(u32 address, unsigned width) override;
    void Write(u32 address, unsigned width, u32 value) override;
    u16 Value() const;

private:
    HostStub& m_host;
    u16 m_stored = 0;  // bits other than 12-15
};

}  // namespace sim
