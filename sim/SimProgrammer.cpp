#include "SimProgrammer.h"

#include "AddressMap.h"

namespace sim {

namespace {
SimProgrammer* current = nullptr;
}

namespace {
// One empty-loop turn of the board's processor: ten turns make a microsecond.
constexpr u32 kSpinTurnNs = 100;
// An access to the processor's internal registers: two clocks of the 50 MHz bus.
constexpr u32 kInternalRegisterNs = 40;
}  // namespace

SimProgrammer::SimProgrammer()
    : m_bus(m_clock),
      m_cpu(m_clock),
      m_host(&m_clock),
      m_socketRegister(m_host),
      m_fpga(m_clock),
      m_fpgaLink(m_host, m_fpga) {
    for (int socket = 0; socket < MAX_SOCKETS; ++socket) m_fpga.InsertDevice(socket);
    m_bus.Map(addr::kImmr, addr::kImmrSize, &m_cpu, kInternalRegisterNs);
    // The FPGA model answers register 6 itself.
    m_fpga.MapOn(m_bus, &m_cpu);
    m_bus.SetSpinTurnNs(kSpinTurnNs);
    m_bus.Install();
    current = this;
}

SimProgrammer::~SimProgrammer() {
    if (current == this) current = nullptr;
    m_bus.Uninstall();
}

SimProgrammer* SimProgrammer::Current() { return current; }

void SimProgrammer::SetFpgaGeneration(NandFpga::Generation generation) {
    m_fpga.Unmap(m_bus);
    m_fpga.SetGeneration(generation);
    m_fpga.MapOn(m_bus, &m_cpu);
}

void SimProgrammer::SetSocketDevice(int socket, bool present) {
    if (socket < 0 || socket >= MAX_SOCKETS) return;
    if (present) m_fpga.InsertDevice(socket);
    else m_fpga.RemoveDevice(socket);
}

}  // namespace sim
