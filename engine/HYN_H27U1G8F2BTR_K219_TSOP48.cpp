#include "HYN_H27U1G8F2BTR_K219_TSOP48.h"

#include <utility>

#include "PinNames.h"
#include "stdnand.h"

namespace HYN_H27U1G8F2BTR_K219_TSOP48 {

DEVPARMS _parms = {
    1,          // m_HostParmA
    54,         // m_AdapterNum: K219
    100,        // m_HostParmB
    0,          // reserved
    0xAD,       // m_MfgID
    0xF1,       // m_DevID
    8,          // m_DataWidth
    0,          // reserved
    kBlocks * kBlockBytes,  // m_DevSize: 1024 blocks x 64 pages x 2112 bytes
    kBlocks,    // m_NumSectors: one per block
    kPins,      // m_NumPins
    330,        // m_Supply1
    800,        // m_Supply2
    300,        // m_Supply3
    0,          // m_HostParmC
    10000,      // m_EraseBusyCount
    800,        // m_ProgBusyCount
    3,          // m_HostParmD
    0x8000,     // m_BBMarkDefault: explicit mark position 0
    0x1,        // m_OptFlags1: large-page reads (0x00 address 0x30)
    0x1,        // m_OptFlags2: reset before every program command
    0,          // m_OptFlags3
    {0, 0, 0, 0, 0},
};

namespace {

constexpr DEVPINS kNotConnected = {PIN_NC, 0};
constexpr u32 kCeHostFlag = 0x10000;

struct PinEntry {
    u32 pin;  // package pin, from 1
    DEVPINS entry;
};

constexpr PinEntry kConnectedPins[] = {
    {7, {PIN_RB, 1}},
    {8, {PIN_FPGA_RE, 4}},
    {9, {kCeHostFlag | PIN_FPGA_A0, 1}},
    {12, {PIN_SUPPLY1, 0x0A}},
    {13, {PIN_GND, 0x0B}},
    {16, {PIN_FPGA_CLE, 1}},
    {17, {PIN_FPGA_ALE, 1}},
    {18, {PIN_FPGA_WE, 4}},
    {19, {PIN_WP, 1}},
    {29, {PIN_DATA0 + 0, 4}},
    {30, {PIN_DATA0 + 1, 4}},
    {31, {PIN_DATA0 + 2, 4}},
    {32, {PIN_DATA0 + 3, 4}},
    {36, {PIN_GND, 0x0B}},
    {37, {PIN_SUPPLY1, 0x0A}},
    {41, {PIN_DATA0 + 4, 4}},
    {42, {PIN_DATA0 + 5, 4}},
    {43, {PIN_DATA0 + 6, 4}},
    {44, {PIN_DATA0 + 7, 4}},
};

constexpr DEVPINS PinAt(std::size_t index) {
    for (const PinEntry& connected : kConnectedPins) {
        if (connected.pin == index + 1) return connected.entry;
    }
    return kNotConnected;
}

template <std::size_t... Index>
constexpr std::array<DEVPINS, sizeof...(Index)> MakePins(std::index_sequence<Index...>) {
    return {{PinAt(Index)...}};
}

template <std::size_t... Block>
constexpr std::array<DEVSECTORS, sizeof...(Block)> MakeSectors(std::index_sequence<Block...>) {
    return {{{u32(Block * kBlockBytes), u32(Block * kBlockBytes + kBlockBytes - 1)}...}};
}

}  // namespace

std::array<DEVPINS, kPins> _pins = MakePins(std::make_index_sequence<kPins>{});

std::array<DEVSECTORS, kBlocks> _sects = MakeSectors(std::make_index_sequence<kBlocks>{});

StdNandParamsPins alg_params = {
    kBlocks,         // m_NumBlocks
    kBlocks,         // m_NumImageBlocks
    kPagesPerBlock,  // m_PagesPerBlock
    20,              // m_BlkBadMax
    2048,            // m_MainSize (words)
    64,              // m_SpareSize (words)
    2,               // m_AleStyle: column low, column high, two row bytes
    3000,            // m_read_timeout
    5000,            // m_ResetTimeout
    PIN_FPGA_WE,     // m_pinWE
    PIN_FPGA_RE,     // m_pinOE
    PIN_FPGA_ALE,    // m_pinALE
    PIN_FPGA_CLE,    // m_pinCLE
    PIN_CE,          // m_pinCE
    PIN_FPGA_SE,     // m_pinSE
    nullptr,         // m_BBTypeFeatureName
    0,               // m_StartBlockOffset
    0,               // reserved
    0,               // m_WaitStates
    {0, 0},          // reserved
};

}  // namespace HYN_H27U1G8F2BTR_K219_TSOP48

VTAlgorithm* AlgoCreate() {
    using namespace HYN_H27U1G8F2BTR_K219_TSOP48;
    StdNand* engine = StdNand::CreateObj(&_parms, _pins.data(), _sects.data(), &alg_params, 0, 0, 0, 0, 0, false);
    if (!engine) return nullptr;
    return engine;
}
