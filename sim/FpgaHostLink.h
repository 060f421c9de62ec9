// Carries what the host stand-in's power and pin drivers and socket state do
// to the FPGA model and its devices: supplies, the chip-enable and
// write-protect pins, the socket drivers, the active sockets of register 6,
// and the positioning of the host's image stream.
#pragma once

#include "HostStub.h"
#include "NandFpga.h"

namespace sim {

class FpgaHostLink final : public HostListener {
public:
    // Registers with the host and brings the FPGA to the host's present state.
    FpgaHostLink(HostStub& host, NandFpga& fpga);
    ~FpgaHostLink() override;
    FpgaHostLink(const FpgaHostLink&) = delete;
    FpgaHostLink& operator=(const FpgaHostLink&) = delete;

    void OnSupply(int supply, u16 level, int apply) override;
    void OnPinLevel(PIN_NAME_E pin, int level) override;
    void OnDutOutputsEnable(int enable) override;
    void OnSocketState(int socketIndex, bool active) override;
    bool OnStreamControl(int command, u64* a, u64* b, u64* c, bool* result) override;

private:
    HostStub& m_host;
    NandFpga& m_fpga;
    u16 m_pendingSupply[3] = {0, 0, 0};
};

}  // namespace sim
