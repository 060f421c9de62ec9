#include "FpgaHostLink.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
constexpr int kStreamQuery = 1;
constexpr int kStreamSeek = 3;
}  // namespace

FpgaHostLink::FpgaHostLink(HostStub& host, NandFpga& fpga) : m_host(host), m_fpga(fpga) {
    m_host.AddListener(this);
    for (int supply = 1; supply <= 3; ++supply) {
        m_pendingSupply[supply - 1] = m_host.SupplyLevel(supply);
        m_fpga.SetSupply(supply, m_host.SupplyLevel(supply));
    }
    if (m_host.PinLevel(PIN_CE) >= 0) m_fpga.SetHostPin(PIN_CE, m_host.PinLevel(PIN_CE));
    if (m_host.PinLevel(PIN_WP) >= 0) m_fpga.SetHostPin(PIN_WP, m_host.PinLevel(PIN_WP));
    m_fpga.SetDutOutputsEnabled(m_host.DutOutputs() != 0);
    m_fpga.SetActiveSockets(m_host.ActiveMask());
    // The stream is the host's image; bytes past its end read as erased.
    m_fpga.SetStreamSource([&host](u64 offset, u8* destination, u32 bytes) {
        const std::vector<u8>& image = host.Image();
        std::memset(destination, 0xFF, bytes);
        if (offset >= image.size()) return;
        const u64 n = std::min<u64>(bytes, image.size() - offset);
        std::memcpy(destination, image.data() + offset, size_t(n));
    });
}

FpgaHostLink::~FpgaHostLink() {
    m_host.RemoveListener(this);
    m_fpga.SetStreamSource(nullptr);
}

// The host sets the three supplies up one by one and switches them with the
// call that says apply: the devices see all three change at that moment.
void FpgaHostLink::OnSupply(int supply, u16 level, int apply) {
    if (supply < 1 || supply > 3) return;
    m_pendingSupply[supply - 1] = level;
    if (!apply) return;
    for (int k = 1; k <= 3; ++k) m_fpga.SetSupply(k, m_pendingSupply[k - 1]);
}

// A part with several dies has a chip-enable pin per die; the socket's chip
// enable that the FPGA sees is low while any of them is.
void FpgaHostLink::OnPinLevel(PIN_NAME_E pin, int level) {
    int dieChipEnable = -1;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        NandDevice* device = m_fpga.Device(s);
        if (device && device->ChipEnablePin(u32(pin), level)) dieChipEnable = device->ChipEnableLevel();
    }
    if (dieChipEnable >= 0) m_fpga.SetHostPin(PIN_CE, dieChipEnable);
    else m_fpga.SetHostPin(pin, level);
}

void FpgaHostLink::OnDutOutputsEnable(int enable) { m_fpga.SetDutOutputsEnabled(enable != 0); }

void FpgaHostLink::OnSocketState(int socketIndex, bool active) { m_fpga.SetActiveSockets(m_host.ActiveMask()); }

// Whenever the host is asked where its stream stands or told to seek, it
// shows the window the bytes at that position; the stub itself answers.
bool FpgaHostLink::OnStreamControl(int command, u64* a, u64* b, u64* c, bool* result) {
    if (command == kStreamQuery) m_fpga.StreamPositioned(m_host.StreamPosition());
    if (command == kStreamSeek && b) m_fpga.StreamPositioned(*b);
    return false;
}

}  // namespace sim
