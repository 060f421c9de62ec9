#include "SimProgrammer.h"

#include "AddressMap.h"

namespace sim {

namespace {
SimProgrammer* current = nullptr;
}

SimProgrammer::SimProgrammer() : m_bus(m_clock), m_cpu(m_clock), m_host(&m_clock), m_socketRegister(m_host) {
    m_bus.Map(addr::kImmr, addr::kImmrSize, &m_cpu);
    m_bus.Map(addr::FpgaReg(6), 4, &m_socketRegister);
    m_bus.Install();
    current = this;
}

SimProgrammer::~SimProgrammer() {
    if (current == this) current = nullptr;
    m_bus.Uninstall();
}

SimProgrammer* SimProgrammer::Current() { return current; }

}  // namespace sim
