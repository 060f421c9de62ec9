// The whole simulated programmer: virtual clock, processor bus (installed as
// the module's register-access hooks while this object lives), the MPC850
// registers, the host firmware stand-in, the NAND FPGA model (which answers
// register 6, the active sockets) and a device in each of the four sockets.
// Tests and the job host build one of these; only one may live at a time.
#pragma once

#include "Bus.h"
#include "FpgaHostLink.h"
#include "HostStub.h"
#include "Mpc850.h"
#include "NandDevice.h"
#include "NandFpga.h"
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
    // The FPGA model (the accelerated generation unless set otherwise) and
    // the device in socket index 0-3 (null for an empty socket).
    NandFpga& Fpga() { return m_fpga; }
    NandDevice* Device(int socket) { return m_fpga.Device(socket); }
    void SetFpgaGeneration(NandFpga::Generation generation);
    // Puts a fresh device into the socket, or empties it.
    void SetSocketDevice(int socket, bool present);

    // The programmer that currently lives, or null (for the OS stand-in's
    // delay, which advances its clock).
    static SimProgrammer* Current();

private:
    VirtualClock m_clock;
    Bus m_bus;
    Mpc850 m_cpu;
    HostStub m_host;
    SocketStateRegister m_socketRegister;
    NandFpga m_fpga;
    FpgaHostLink m_fpgaLink;
};

}  // namespace sim
