// The programmer's NAND programming FPGA with the four sockets behind it, as
// the module sees it on the bus: the numbered registers the host hands out
// (control lines, per-socket address/data and read-back registers, address
// override, active sockets, version), the gang data, compare data, compare
// mask and single-socket ports, and on the faster generations the page engine
// with its block RAM and, on the streamed generation, the mass-storage window
// fed from the host's image stream.
//
// Accesses are modelled cheaply: each costs one bus cycle of the FPGA's chip
// select (from the wait states in the controller's OR3, followed as OR3 is
// written), the registers the module touches per byte or per poll (the data
// and compare ports, the page engine's status and results) are reached by
// the bus directly, the rest decode by a switch on the offset, and the page
// engine and the mass-storage loads move whole pages as bulk copies with
// their device-side times worked out.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "AddressMap.h"
#include "Bus.h"
#include "NandDevice.h"
#include "PinNames.h"
#include "VirtualClock.h"

namespace sim {

class Mpc850;

class NandFpga final : public BusDevice {
public:
    enum class Generation {
        kStandard,     // plain data paths only
        kAccelerated,  // page engine and two block-RAM buffers
        kStreamed,     // page engine fed from the mass-storage window
    };

    struct Identity {
        u16 version;
        u8 revision;  // the streamed FPGA's streaming level
    };
    static Identity DefaultIdentity(Generation generation);

    // A page-engine result that replaces the next operation's own (for
    // trying the module's handling of results real parts rarely give).
    struct PageEngineResult {
        u32 status;  // bits 0-7 of the control register once the engine stops
        u32 compareResult;
        u32 bitErrors;
        bool staysBusy;  // the engine never finishes
    };

    struct Counters {
        u64 gangWrites = 0;
        u64 gangReads = 0;
        u64 singleSocketReads = 0;
        u64 pagePrograms = 0;
        u64 pageCompares = 0;
        u64 startsWhileBusy = 0;
        u64 massStoragePages = 0;
    };

    // Bus time of one access for `waitStates` of the chip select: two clocks
    // plus the wait states, at the 50 MHz bus.
    static constexpr u32 BusCycleNs(u32 waitStates) { return (2 + waitStates) * 20; }
    // How long the page engine waits for a socket's ready line before it
    // reports the socket timed out.
    static constexpr u64 kDeviceTimeoutNs = 2000000;
    // Transfer time of one mass-storage byte from the host's stream.
    static constexpr u64 kStreamByteNs = 20;
    // Bytes the host's stream shows in the window whenever it is positioned.
    static constexpr u32 kStreamPreloadBytes = 0x2000;

    explicit NandFpga(VirtualClock& clock, Generation generation = Generation::kAccelerated);
    ~NandFpga() override;

    // Maps the register page and, on FPGAs with a page engine, the
    // mass-storage block. `cpu` supplies the chip select's wait states
    // (without it every access costs BusCycleNs(2)).
    void MapOn(Bus& bus, const Mpc850* cpu);
    void Unmap(Bus& bus);

    // ---- the model's settings ----
    // Set before the module initialises; remap when the generation gains
    // or loses the mass-storage block.
    void SetGeneration(Generation generation);
    void SetIdentity(u16 version, u8 revision);
    Generation GetGeneration() const { return m_generation; }
    bool HasPageEngine() const { return m_generation != Generation::kStandard; }
    // The control-register lines the sockets' CLE and ALE pins are wired to
    // outside the legacy mode (bit n = FPGA line 0xA0 + n).
    void SetControlLines(u32 cleBit, u32 aleBit);

    // ---- sockets ----
    NandDevice& InsertDevice(int socket, const NandDevice::Timing& timing = NandDevice::Timing{});
    void RemoveDevice(int socket);
    NandDevice* Device(int socket) {
        Settle();
        return m_devices[socket].get();
    }
    const NandDevice* Device(int socket) const { return m_devices[socket].get(); }

    // ---- what the host's pin electronics and socket state say ----
    // Bits 12-15 of register 6 (bit i = socket index i).
    void SetActiveSockets(u8 mask);
    void SetSupply(int supply, u16 level);
    void SetHostPin(PIN_NAME_E pin, int level);
    void SetDutOutputsEnabled(bool enabled);
    u8 ActiveSockets() const { return u8(m_reg[6] >> 28); }
    // The sockets a bus cycle reaches now: active, with a powered device
    // whose chip enable is low, while the socket drivers are on.
    u8 ReachedSockets() const { return m_reach; }

    // ---- the host's image stream ----
    void SetStreamSource(std::function<void(u64 offset, u8* destination, u32 bytes)> source);
    // The host positioned its stream: the window's current half shows the
    // next kStreamPreloadBytes bytes and loads continue after them.
    void StreamPositioned(u64 position);
    void InjectMassStorageError(u32 errorBits) { m_msErrors |= errorBits; }

    // ---- faults and inspection ----
    void InjectPageEngineResult(const PageEngineResult& result);
    // Bits that read back set (high) from a register or block-RAM word,
    // whatever is written: `address` is a bus address.
    void SetStuckBits(u32 address, u32 bits);
    const Counters& Stats() const { return m_stats; }
    u32 ControlRegister() const { return m_reg[4]; }
    u32 PageEngineRegister(u32 offset) const;
    u32 MassStorageControl() const;
    const u8* Window() const { return m_window.data(); }

    // ---- BusDevice ----
    u32 Read(u32 address, unsigned width) override;
    void Write(u32 address, unsigned width, u32 value) override;
    void CopyToBus(u32 address, const u8* source, u32 bytes) override;
    void CopyFromBus(u8* destination, u32 address, u32 bytes) override;
    // The mass-storage registers the module polls: the control register
    // (busy until a load's end, then steady) and the window address.
    KnownReads ReadsAhead(u32 address, unsigned width) override;
    // Data written to the gang port while the control lines select data
    // cycles, and reads of the gang port (with or without compare data
    // written before each) or of the single-socket port while a read run of
    // page data goes on; everything else one access at a time.
    void TakeRun16(IoRun16& run, u32 busCycleNs) override;

private:
    // A block of memory the module reaches as big-endian bus words.
    struct Memory {
        u8* bytes;
        u32 size;
    };

    void Tick(u32 accesses = 1) { m_clock.Advance(u64(m_cycleNs) * accesses); }
    void UpdateCycle();
    static void Or3Changed(void* fpga);
    void MapDirect(Bus& bus);
    // A read's value with any stuck bits, cut to the access width.
    u32 Finish(u32 address, unsigned width, u32 value) const {
        if (!m_stuck.empty()) value |= StuckBits(address);
        return width == 4 ? value : value & ((1u << (8 * width)) - 1);
    }
    // The bus's direct paths (Bus::SetDirect): the same as Read and Write at
    // these registers.
    static u32 DirectGangRead(BusDevice& device);
    static void DirectGangWrite(BusDevice& device, u32 value);
    static u32 DirectSingleSocketRead(BusDevice& device);
    static u32 DirectCompareDataRead(BusDevice& device);
    static void DirectCompareDataWrite(BusDevice& device, u32 value);
    static u32 DirectCompareMaskRead(BusDevice& device);
    static void DirectCompareMaskWrite(BusDevice& device, u32 value);
    static u32 DirectEngineStatusRead(BusDevice& device);
    static u32 DirectCompareResultRead(BusDevice& device);
    static u32 DirectBitErrorsRead(BusDevice& device);
    void UpdateReach();
    bool Legacy() const { return (m_reg[26] >> 16) & 0x10; }

    // Plain-path data cycles are handed on in runs: data written to the gang
    // port waits in m_dataIn until something other than a further data cycle
    // reaches the FPGA, and reads of page data come from the devices' page
    // registers (NandDevice::OutputRun) until the run ends. Settle hands on
    // what waits and tells the devices how many bytes were read, so every
    // device sees the same cycles in the same order as one at a time; it is
    // called first by every access and setting that is not itself a data
    // cycle, compare data or compare mask.
    void Settle() {
        if (m_dataInCount) DeliverDataIn();
        if (m_run.length) EndRun();
    }
    void DeliverDataIn();
    bool StartRun(u8 active);
    void EndRun();
    // One gang read from the run: the miss bits (bit s: socket s differs).
    u16 RunGangRead() {
        const u8 active = m_run.active;
        const u16 miss = m_perSocketCompare ? RunMissPerSocket() : RunMiss();
        if (m_run.taken == m_run.length) EndRun();
        return u16(miss & active);
    }
    u16 RunMiss() { return MissOf(m_run.bytes, m_run.taken++, m_compareData, m_compareMask); }
    // The miss bits of run word k with the compare data and mask given.
    // Every run value is 0xFF00 | byte, so lines 8-15 differ alike on every
    // socket, and lines 0-7 are compared for the four sockets at once.
    static u16 MissOf(const u8* const (&bytes)[MAX_SOCKETS], u32 k, u16 compareData, u16 compareMask) {
        const u32 compared = u16(~compareMask);
        if ((0xFF00u ^ compareData) & compared & 0xFF00u) return 0x0F;
        const u32 x = u32(bytes[0][k]) | u32(bytes[1][k]) << 8 | u32(bytes[2][k]) << 16 | u32(bytes[3][k]) << 24;
        const u32 d = (x ^ (compareData & 0xFFu) * 0x01010101u) & ((compared & 0xFFu) * 0x01010101u);
        // Bit 7 of each byte set where that byte is nonzero, then those four
        // bits gathered into bits 24-27 by one multiplication.
        const u32 nonzero = ((((d & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | d) & 0x80808080u) >> 7;
        return u16((nonzero * 0x01020408u) >> 24 & 0xF);
    }
    u16 RunMissPerSocket();
    // One read strobe from the run: the bus value of every socket (those
    // not read give 0xFFFF).
    void TakeFromRun(u16 (&values)[MAX_SOCKETS]) {
        const u32 k = m_run.taken++;
        for (int s = 0; s < MAX_SOCKETS; ++s) values[s] = u16(0xFF00 | m_run.bytes[s][k]);
    }

    // numbered registers
    u32 ReadNumbered(int index, u32 offsetInSlot, unsigned width);
    void WriteNumbered(int index, u32 offsetInSlot, unsigned width, u32 value);
    u32 SlotValue(int index) const;
    void NumberedChanged(int index);

    // plain data paths
    // A data cycle (the control lines select neither command nor address)
    // joins the waiting data; anything else is GangControlWrite.
    void GangWrite(u16 value) {
        ++m_stats.gangWrites;
        if (!m_dataCycles) {
            GangControlWrite(value);
            return;
        }
        if (m_run.length) EndRun();
        if (!m_reach) return;
        if (m_dataInCount == kDataInRun) DeliverDataIn();
        m_dataIn[m_dataInCount] = value;
        m_dataInLow[m_dataInCount++] = u8(value);
    }
    void GangControlWrite(u16 value);
    // What the control register and register 26 select, kept for the data
    // and read paths: data cycles, per-socket compare.
    void UpdateDecode();
    u16 GangRead() {
        ++m_stats.gangReads;
        if (m_run.length) return RunGangRead();
        return GangReadFirst();
    }
    u16 GangReadFirst();
    u16 SingleSocketRead();
    // The socket whose data the single-socket port answers (-1: none).
    int SingleSocketChosen(u8 active) const;
    // The parts of TakeRun16, each `accessNs` an access.
    void TakeDataWrites(IoRun16& run, u64 accessNs);
    void TakeGangReads(IoRun16& run, u64 accessNs);
    u32 TakeRunMisses(IoRun16& run, u32 steps, u16& miss);
    template <typename CompareData>
    static u32 RunMisses(const u8* const (&bytes)[MAX_SOCKETS], u32 from, u32 steps, CompareData compareData,
                         u16 compareMask, u8 active, bool untilMiss, u16& miss);
    template <typename CompareData>
    static u32 AlikeGroups(const u8* const (&bytes)[MAX_SOCKETS], u32 from, u32 steps, CompareData compareData,
                           u16 compareMask, u8 active);
    void TakeSingleSocketReads(IoRun16& run, u64 accessNs);
    u16 SocketBus(int socket);

    // page engine (NandFpgaPageEngine.cpp)
    u32 ReadPageEngine(u32 offset);
    void WritePageEngine(u32 offset, u32 value);
    void WriteEngineControl(u32 value);
    void StartPageOperation(u32 startBits);
    void FinishPageOperation();
    bool EngineBusy() const;
    // The status register the module polls reads busy until the engine's
    // end: the bus answers those polls itself (Bus::HoldRead).
    void HoldBusyStatus();
    void DropBusyStatus();
    void PageSource(u8* destination, u32 bytes) const;
    u8 BankAddressByte(u32 cycle, int socket) const;
    u64 RunProgram(NandDevice& device, int socket, u64 start, const u8* data, u32 bytes, u8& failed,
                   u8& miscompared, u32& bitErrors);
    u64 RunCompare(NandDevice& device, int socket, u64 start, const u8* data, u32 bytes, u8& failed,
                   u8& miscompared, u32& bitErrors);
    u64 IssueAddress(NandDevice& device, int socket, u64 t) const;
    bool WaitReady(const NandDevice& device, u64& t) const;
    u64 EngineCycleNs() const;

    // block memory
    Memory* MemoryAt(u32 address, u32& offset);
    u32 MemoryRead(const Memory& memory, u32 offset, unsigned width) const;
    void MemoryWrite(Memory& memory, u32 offset, unsigned width, u32 value);

    // mass storage (NandFpgaMassStorage.cpp)
    u32 ReadMassStorage(u32 address, unsigned width);
    void WriteMassStorage(u32 address, unsigned width, u32 value);
    void StartMassStorageLoad(u32 control);
    bool MassStorageBusy() const;
    void FetchStream(u64 position, u8* destination, u32 bytes) const;
    void WindowWrite(u32 offset, const u8* source, u32 bytes);

    u32 StuckBits(u32 address) const;

    VirtualClock& m_clock;
    Bus* m_bus = nullptr;
    const Mpc850* m_cpu = nullptr;
    u32 m_cycleNs = BusCycleNs(2);
    Generation m_generation;
    Identity m_identity;
    u32 m_cleBit = 0x10;
    u32 m_aleBit = 0x20;

    // The sockets' devices share their page memory (PageStore).
    std::shared_ptr<PageStore> m_pageStore = std::make_shared<PageStore>(NandDevice::kPageBytes);
    std::array<std::unique_ptr<NandDevice>, MAX_SOCKETS> m_devices;
    u16 m_supply[3] = {0, 0, 0};
    int m_hostCe = 1;
    bool m_outputsEnabled = false;
    u8 m_reach = 0;

    // Numbered registers as their big-endian 32-bit slots: a 16-bit register
    // fills the upper half.
    std::vector<u32> m_reg;
    u16 m_gangData = 0;
    u16 m_compareData = 0;
    u16 m_compareMask = 0;
    u16 m_auxPort = 0;

    // page engine
    u32 m_smCtrl = 0;  // stored control bits (reset, data input)
    u32 m_smCount = 0;
    u32 m_smStart = 0;
    u32 m_smSwitch[3] = {0, 0, 0};
    u32 m_smRegA0 = 0;
    u32 m_extPins = 0;
    u32 m_smBusyWait = 0;
    u32 m_ktOffset = 0;
    u64 m_engineDoneNs = 0;
    bool m_engineHung = false;
    u32 m_engineStatus = 0;  // bits 0-7 after the engine stops
    u32 m_compareResult = 0;
    u32 m_bitErrors = 0;
    bool m_injected = false;
    PageEngineResult m_injection{};
    std::vector<u8> m_pageData;  // the page of the operation running
    std::vector<u8> m_readBack;  // what a socket read out for a compare

    // block memory, in bus byte order
    std::vector<u8> m_bramA;
    std::vector<u8> m_bramB;
    std::vector<u8> m_addrBanks;
    std::vector<u8> m_window;
    Memory m_bramAMem;
    Memory m_bramBMem;
    Memory m_addrBanksMem;
    Memory m_windowMem;

    // mass storage
    u32 m_msCtrl = 0;  // stored bits: multiplexer, pages, wrap, current half
    u32 m_msErrors = 0;
    u64 m_msBusyUntilNs = 0;
    u32 m_msAddress = 0;  // byte address in the window of the next load
    u32 m_msRegs[32] = {};
    u64 m_fetchPosition = 0;
    std::function<void(u64, u8*, u32)> m_streamSource;

    static constexpr u32 kDataInRun = 4096;
    std::vector<u16> m_dataIn = std::vector<u16>(kDataInRun);
    std::vector<u8> m_dataInLow = std::vector<u8>(kDataInRun);  // lines 0-7, what 8-bit parts take
    u32 m_dataInCount = 0;
    bool m_dataCycles = true;  // the control lines select neither command nor address
    bool m_perSocketCompare = false;  // register 26: gang reads compare with registers 0-3
    struct OutputRun {
        // A socket not reached floats high, one not read is left out: both
        // read from an erased page's bytes.
        const u8* bytes[MAX_SOCKETS];
        u8 active = 0;  // the sockets read
        u8 reach = 0;
        u32 length = 0;  // 0: no run
        u32 taken = 0;
    };
    OutputRun m_run;

    std::vector<std::pair<u32, u32>> m_stuck;
    Counters m_stats;
};

}  // namespace sim
