// The whole simulated programmer: virtual clock, processor bus (installed as
// the module's register-access hooks while this object lives), the MPC850
// registers, the host firmware stand-in and the FPGA's socket register. Tests
// and the job host build one of these; only one may live at a time.
#pragma once

#include "Bus.h"
#include "HostStub.h"
#include "Mpc850.h"
#include "SocketStateRegister.h"
#include "VirtualClock.h"

namespace sim {

class SimProgrammer {
public:
    SimProgrammer();
    ~SimProgrammer();
    SimProgrammer(const SimProgrammer&) = delete;
    SimProgrammer& operator=(const SimProgrammer&) = delete;

    VirtualClock& Clock() { return m_clock; }
    Bus& GetBus() { return m_bus; }
    Mpc850& Cpu() { return m_cpu; }
    HostStub& Host() { return m_host; }
    SocketStateRegister& SocketRegister() { return m_socketRegister; }

    // The programmer that currently lives, or null (for the OS stand-in's
    // delay, which advances its clock).
    static SimProgrammer* Current();

private:
    VirtualClock m_clock;
    Bus m_bus;
    Mpc850 m_cpu;
    HostStub m_host;
    SocketStateRegister m_socketRegister;
    // The NAND FPGA model and the four devices join here, mapped on m_bus.
};

}  // namespace sim
