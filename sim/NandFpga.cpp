/*
 * Answers the processor's bus accesses for an FPGA that drives NAND devices in several sockets,
 * and compares what they output with expected data. Register writes and pin or supply changes
 * update cached state: which sockets are reached, and whether a port write is a data, command or
 * address cycle. Port traffic is batched: data writes wait in a buffer, and page reads become a
 * run of direct pointers into each device's page. Both batches must be settled before the state
 * they depend on changes. The bulk paths must leave the same registers, counts and clock as single
 * accesses.
 */
#include "NandFpga.h"

#include <algorithm>
#include <cstring>

#include "Mpc850.h"

namespace sim {

namespace {

constexpr u32 kGangOffset = addr::kGangDataPort - addr::kFpgaPage;
constexpr u32 kCompareDataOffset = addr::kCompareDataPort - addr::kFpgaPage;
constexpr u32 kCompareMaskOffset = addr::kCompareMaskPort - addr::kFpgaPage;
constexpr u32 kSingleSocketOffset = addr::kSingleSktBase - addr::kFpgaPage;
constexpr u32 kAuxOffset = addr::kAuxPort - addr::kFpgaPage;
constexpr u32 kNumberedOffset = addr::kFpgaNumberedRegs - addr::kFpgaPage;
// Exclusive end of the register range, at four bytes per register: register 12, for example,
// starts at kNumberedOffset + 48.
constexpr u32 kNumberedEnd = kNumberedOffset + 4 * addr::kFpgaNumberedRegCount;

// Numbered registers.
constexpr int kRegCtrl = 4;
constexpr int kReg5 = 5;
constexpr int kRegSockets = 6;
constexpr int kRegOverride = 7;
constexpr int kReg9 = 9;
constexpr int kRegVersion = 12;
constexpr int kRegDutData0 = 13;
constexpr int kReg26 = 26;

// Register 5 and 26 bits (16-bit values).
constexpr u16 kReg5SingleSocket = 0x200;
constexpr u16 kReg5ExtPins = 0x4000;
constexpr u16 kReg26PerSocketCompare = 0x8;

// An 8-bit device leaves the upper data lines to their pull-ups; an empty
// or switched-off socket floats high on all sixteen.
constexpr u16 kFloatingBus = 0xFFFF;
// What a socket not reached gives on lines 0-7 for a whole page.
const std::vector<u8> kFloatingPage(NandDevice::kPageBytes, 0xFF);

// Big-endian lanes: offset 0 is the most significant byte, so slot 0x12345678 read with width 2 at
// offset 0 shifts by 16 and gives 0x1234. Width 4 returns early because shifting a 32-bit one by
// 32 is undefined. The access must lie within the slot, or the unsigned shift wraps.
u32 Extract(u32 slot, u32 offsetInSlot, unsigned width) {
    if (width == 4) return slot;
    unsigned shift = 8 * (4 - width - offsetInSlot);
    return (slot >> shift) & ((1u << (8 * width)) - 1);
}

// The inverse of Extract, keeping the bytes outside the access: 0xABCD written with width 2 at
// offset 2 into 0x12345678 gives shift 0, mask 0xFFFF and the result 0x1234ABCD.
u32 Merge(u32 slot, u32 offsetInSlot, unsigned width, u32 value) {
    if (width == 4) return value;
    unsigned shift = 8 * (4 - width - offsetInSlot);
    u32 mask = ((1u << (8 * width)) - 1) << shift;
    return (slot & ~mask) | ((value << shift) & mask);
}

// The 16-bit registers sit in the upper half of their 32-bit slot, which is why the 16-bit masks
// above are tested on this half.
u16 Upper(u32 slot) { return u16(slot >> 16); }

}  // namespace

NandFpga::Identity NandFpga::DefaultIdentity(Generation generation) {
    switch (generation) {
    case Generation::kStandard: return Identity{0x0009, 0};
    case Generation::kAccelerated: return Identity{0xF111, 6};
    case Generation::kStreamed: return Identity{0xF112, 2};
    }
    return Identity{0x0009, 0};
}

NandFpga::NandFpga(VirtualClock& clock, Generation generation)
    : m_clock(clock),
      m_generation(generation),
      m_identity(DefaultIdentity(generation)),
      m_reg(addr::kFpgaNumberedRegCount, 0),
      m_bramA(addr::kBramSize, 0),
      m_bramB(addr::kBramSize, 0),
      m_addrBanks(addr::kAddrBanksSize, 0),
      m_window(addr::kMassStorageWindowSize, 0) {
    // These views hold raw pointers into the vectors, so the vectors must not be resized or
    // reassigned while the object lives.
    m_bramAMem = Memory{m_bramA.data(), u32(m_bramA.size())};
    m_bramBMem = Memory{m_bramB.data(), u32(m_bramB.size())};
    m_addrBanksMem = Memory{m_addrBanks.data(), u32(m_addrBanks.size())};
    m_windowMem = Memory{m_window.data(), u32(m_window.size())};
}

// The processor holds a raw pointer to this object for its OR3 callback, so the watch has to be
// taken off before the object goes.
NandFpga::~NandFpga() {
    if (m_cpu) m_cpu->WatchOR3(nullptr, nullptr);
}

void NandFpga::MapOn(Bus& bus, const Mpc850* cpu) {
    // Moving to another processor first removes the watch on the old one, which would otherwise go
    // on calling into this object.
    if (m_cpu && m_cpu != cpu) m_cpu->WatchOR3(nullptr, nullptr);
    m_cpu = cpu;
    if (m_cpu) m_cpu->WatchOR3(&NandFpga::Or3Changed, this);
    // Registering gives no cycle time by itself, so the current wait states are read once here;
    // later changes arrive through Or3Changed.
    UpdateCycle();
    m_bus = &bus;
    bus.Map(addr::kFpgaPage, addr::kFpgaPageSize, this, 0);
    // Whether the mass storage range is mapped is decided at the time of this call.
    if (HasPageEngine()) bus.Map(addr::kMassStorage, addr::kMassStorageSize, this, 0);
    MapDirect(bus);
}

void NandFpga::Unmap(Bus& bus) {
    // Only the bus mapping goes; the OR3 watch stays until MapOn changes the processor or the
    // destructor runs.
    bus.Unmap(this);
    if (m_bus == &bus) m_bus = nullptr;
}

// The registers the module reaches per byte (standard path) or per poll
// (page engine) go straight from the bus to their handlers below; what they
// answer and what they cost is what Read and Write give.
void NandFpga::MapDirect(Bus& bus) {
    bus.SetDirect(this, addr::kGangDataPort, 2, &DirectGangRead, &DirectGangWrite);
    bus.SetDirect(this, addr::kSingleSktBase, 2, &DirectSingleSocketRead, &DirectGangWrite);
    bus.SetDirect(this, addr::kCompareDataPort, 2, &DirectCompareDataRead, &DirectCompareDataWrite);
    bus.SetDirect(this, addr::kCompareMaskPort, 2, &DirectCompareMaskRead, &DirectCompareMaskWrite);
    bus.SetDirect(this, addr::kFpgaPage + addr::kSmCtrlOffset, 4, &DirectEngineStatusRead, nullptr);
    bus.SetDirect(this, addr::kFpgaPage + addr::kSmCompQOffset, 4, &DirectCompareResultRead, nullptr);
    bus.SetDirect(this, addr::kFpgaPage + addr::kSmBitErrOffset, 4, &DirectBitErrorsRead, nullptr);
}

// The direct handlers keep the order of Read and Write: Tick first, then the port's work, then
// Finish for a read. A change to a port's behaviour there has to be made here as well.
u32 NandFpga::DirectGangRead(BusDevice& device) {
    NandFpga& f = static_cast<NandFpga&>(device);
    f.Tick();
    return f.Finish(addr::kGangDataPort, 2, f.GangRead());
}

void NandFpga::DirectGangWrite(BusDevice& device, u32 value) {
    NandFpga& f = static_cast<NandFpga&>(device);
    f.Tick();
    f.GangWrite(u16(value));
}

u32 NandFpga::DirectSingleSocketRead(BusDevice& device) {
    NandFpga& f = static_cast<NandFpga&>(device);
    f.Tick();
    return f.Finish(addr::kSingleSktBase, 2, f.SingleSocketRead());
}

u32 NandFpga::DirectCompareDataRead(BusDevice& device) {
    NandFpga& f = static_cast<NandFpga&>(device);
    f.Tick();
    return f.Finish(addr::kCompareDataPort, 2, f.m_compareData);
}

// No Settle is needed for the compare data or mask: a read run stores only device bytes, and each
// comparison uses the values current at that read.
void NandFpga::DirectCompareDataWrite(BusDevice& device, u32 value) {
    NandFpga& f = static_cast<NandFpga&>(device);
    f.Tick();
    f.m_compareData = u16(value);
}

u32 NandFpga::DirectCompareMaskRead(BusDevice& device) {
    NandFpga& f = static_cast<NandFpga&>(device);
    f.Tick();
    return f.Finish(addr::kCompareMaskPort, 2, f.m_compareMask);
}

void NandFpga::DirectCompareMaskWrite(BusDevice& device, u32 value) {
    NandFpga& f = static_cast<NandFpga&>(device);
    f.Tick();
    f.m_compareMask = u16(value);
}

void NandFpga::SetGeneration(Generation generation) {
    // Pending port traffic belongs to the old generation's rules, so it is settled before the
    // switch.
    Settle();
    DropBusyStatus();
    m_generation = generation;
    // This replaces an identity given through SetIdentity, so a custom one has to be set after the
    // generation.
    m_identity = DefaultIdentity(generation);
}

// The revision is more than a number to report: MemoryAt opens the second block memory of the
// accelerated generation only from revision 4 on.
void NandFpga::SetIdentity(u16 version, u8 revision) { m_identity = Identity{version, revision}; }

void NandFpga::SetControlLines(u32 cleBit, u32 aleBit) {
    Settle();
    m_cleBit = cleBit;
    m_aleBit = aleBit;
    // m_dataCycles is derived from these two masks and would go on decoding writes by the old ones
    // without this call.
    UpdateDecode();
}

// ---- sockets and pins ----------------------------------------------------------

NandDevice& NandFpga::InsertDevice(int socket, const NandDevice::Timing& timing) {
    // The socket number indexes the array unchecked, so it must be below MAX_SOCKETS. An earlier
    // device in the socket is destroyed, and references to it end with it; the run may point into
    // its page, hence Settle first.
    Settle();
    m_devices[socket].reset(new NandDevice(timing, m_pageStore));
    NandDevice& device = *m_devices[socket];
    // A device inserted while supply 1 is already on has to start powered, since SetSupply only
    // tells the devices present at its call.
    device.SetPower(m_supply[0] > 0, m_clock.NowNs());
    device.SetWriteProtect(false);
    UpdateReach();
    return device;
}

void NandFpga::RemoveDevice(int socket) {
    Settle();
    m_devices[socket].reset();
    // Loops over m_reach use the device pointer without a null test, so the bit of an emptied
    // socket must be cleared at once.
    UpdateReach();
}

void NandFpga::SetActiveSockets(u8 mask) {
    Settle();
    // The active mask occupies the top four bits of register 6 and the rest is kept: mask 0x05
    // puts 0x5 in bits 28-31. Mask bits above the fourth are dropped.
    m_reg[kRegSockets] = (m_reg[kRegSockets] & 0x0FFFFFFF) | u32(mask & 0x0F) << 28;
    UpdateReach();
}

// Supply 1 powers the devices; the other two feed the pin drivers.
void NandFpga::SetSupply(int supply, u16 level) {
    // Supplies are numbered from 1 and stored from 0; any other number is ignored without touching
    // pending traffic.
    if (supply < 1 || supply > 3) return;
    Settle();
    m_supply[supply - 1] = level;
    if (supply == 1)
        for (auto& device : m_devices)
            if (device) device->SetPower(level > 0, m_clock.NowNs());
    UpdateReach();
}

void NandFpga::SetHostPin(PIN_NAME_E pin, int level) {
    Settle();
    if (pin == PIN_CE) {
        // The level counts only when UpdateReach takes chip enable from the host pin, but it is
        // stored in any mode so that a later mode change finds it.
        m_hostCe = level;
        UpdateReach();
    } else if (pin == PIN_WP) {
        // Write protect is active low, so level 0 protects; it goes to every inserted device,
        // reached or not.
        for (auto& device : m_devices)
            if (device) device->SetWriteProtect(level == 0);
    }
}

void NandFpga::SetDutOutputsEnabled(bool enabled) {
    Settle();
    m_outputsEnabled = enabled;
    UpdateReach();
}

// Rebuilds the mask of sockets that see bus cycles. A set bit guarantees an inserted, active
// device with supply 1 on, outputs enabled and chip enable low. Everything that alters one of
// these inputs must call this, after settling, because waiting cycles are delivered to the sockets
// in m_reach.
void NandFpga::UpdateReach() {
    u8 reach = 0;
    const u8 active = ActiveSockets();
    const bool extPins = Upper(m_reg[kReg5]) & kReg5ExtPins;
    if (m_supply[0] > 0 && m_outputsEnabled) {
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            if (!m_devices[s] || !(active & (1u << s))) continue;
            bool ceHigh;
            // Chip enable has one source, external pins first, then register 4 in legacy mode,
            // then the host pin shared by all sockets. It is active low: in legacy mode with four
            // active devices, register 4 bits 0-3 equal to 0xE reach socket 0 alone.
            if (extPins) ceHigh = (m_extPins >> (16 + s)) & 1;
            else if (Legacy()) ceHigh = (m_reg[kRegCtrl] >> s) & 1;
            else ceHigh = m_hostCe != 0;
            if (!ceHigh) reach = u8(reach | (1u << s));
        }
    }
    m_reach = reach;
}

// ---- bus timing -----------------------------------------------------------------

void NandFpga::UpdateCycle() {
    // Without a processor there are no wait states to read, and the cycle time stays as it was.
    if (!m_cpu) return;
    m_cycleNs = BusCycleNs(m_cpu->FpgaWaitStates());
    DropBusyStatus();
}

void NandFpga::Or3Changed(void* fpga) { static_cast<NandFpga*>(fpga)->UpdateCycle(); }

// ---- bus access -----------------------------------------------------------------

u32 NandFpga::Read(u32 address, unsigned width) {
    Tick();
    u32 value;
    // The subtraction is unsigned, so an address below the page wraps to a large offset and takes
    // the mass storage branch too.
    const u32 offset = address - addr::kFpgaPage;
    if (offset >= addr::kFpgaPageSize) {
        Settle();
        value = ReadMassStorage(address, width);
    } else {
        // The ports are matched before the default branch because they must not settle: doing so
        // on each access would end a run after one read.
        switch (offset) {
        case kGangOffset: value = GangRead(); break;
        case kCompareDataOffset: value = m_compareData; break;
        case kCompareMaskOffset: value = m_compareMask; break;
        case kSingleSocketOffset: value = SingleSocketRead(); break;
        case kAuxOffset: value = m_auxPort; break;
        default:
            // Registers 13 and up receive their last bus values only when a run ends, so pending
            // traffic is settled before a register is read.
            Settle();
            if (offset >= kNumberedOffset && offset < kNumberedEnd) {
                value = ReadNumbered(int((offset - kNumberedOffset) / 4), offset & 3, width);
            } else if ((offset >= addr::kSmCtrlOffset && offset < 0xC0) || offset == addr::kKtBramAddrOffset) {
                value = ReadPageEngine(offset);
            } else {
                u32 at = 0;
                Memory* memory = MemoryAt(address, at);
                // An address that no block memory covers reads as 0; a write to one is dropped.
                value = memory ? MemoryRead(*memory, at, width) : 0;
            }
            break;
        }
    }
    return Finish(address, width, value);
}

void NandFpga::Write(u32 address, unsigned width, u32 value) {
    Tick();
    const u32 offset = address - addr::kFpgaPage;
    if (offset >= addr::kFpgaPageSize) {
        Settle();
        WriteMassStorage(address, width, value);
        return;
    }
    switch (offset) {
    case kGangOffset: GangWrite(u16(value)); break;
    case kCompareDataOffset: m_compareData = u16(value); break;
    case kCompareMaskOffset: m_compareMask = u16(value); break;
    // The single-socket port drives the same lines as the gang port.
    case kSingleSocketOffset: GangWrite(u16(value)); break;
    case kAuxOffset: m_auxPort = u16(value); break;
    default:
        // Waiting data cycles must reach the devices under the old register values, since a
        // register write can change the reached sockets or an override word.
        Settle();
        if (offset >= kNumberedOffset && offset < kNumberedEnd) {
            WriteNumbered(int((offset - kNumberedOffset) / 4), offset & 3, width, value);
        } else if ((offset >= addr::kSmCtrlOffset && offset < 0xC0) || offset == addr::kKtBramAddrOffset) {
            WritePageEngine(offset, value);
        } else {
            u32 at = 0;
            if (Memory* memory = MemoryAt(address, at)) MemoryWrite(*memory, at, width, value);
        }
        break;
    }
}

void NandFpga::CopyToBus(u32 address, const u8* source, u32 bytes) {
    Settle();
    u32 at = 0;
    Memory* memory = MemoryAt(address, at);
    // The bus moves whole words, so the tail is filled with zeros: 6 bytes pad to 8, cost two
    // cycles and clear the last two bytes. The room check uses the padded length, as the memset
    // writes that far.
    const u32 padded = (bytes + 3) & ~3u;
    if (!memory || at + padded > memory->size) {
        BusDevice::CopyToBus(address, source, bytes);
        return;
    }
    Tick(padded / 4);
    std::memcpy(memory->bytes + at, source, bytes);
    std::memset(memory->bytes + at + bytes, 0, padded - bytes);
}

void NandFpga::CopyFromBus(u8* destination, u32 address, u32 bytes) {
    Settle();
    u32 at = 0;
    Memory* memory = MemoryAt(address, at);
    // Stuck bits apply to single bus reads, so with any fault set the copy goes through the base
    // class instead of straight from memory.
    if (!memory || at + bytes > memory->size || !m_stuck.empty()) {
        BusDevice::CopyFromBus(destination, address, bytes);
        return;
    }
    Tick((bytes + 3) / 4);
    std::memcpy(destination, memory->bytes + at, bytes);
}

// ---- numbered registers --------------------------------------------------------

u32 NandFpga::SlotValue(int index) const {
    // The identity is built on each read rather than stored: version 0xF111 with revision 6 reads
    // as 0x0600F111.
    if (index == kRegVersion) return u32(m_identity.version) | u32(m_identity.revision) << 24;
    return m_reg[index];
}

u32 NandFpga::ReadNumbered(int index, u32 offsetInSlot, unsigned width) {
    return Extract(SlotValue(index), offsetInSlot, width);
}

void NandFpga::WriteNumbered(int index, u32 offsetInSlot, unsigned width, u32 value) {
    // The version and the per-socket data registers are read-only from the bus; the latter are
    // filled by the read paths.
    if (index == kRegVersion || (index >= kRegDutData0 && index < kRegDutData0 + MAX_SOCKETS)) return;
    m_reg[index] = Merge(m_reg[index], offsetInSlot, width, value);
    NumberedChanged(index);
}

// Refreshes the state derived from a register just written. Register 4 holds both chip enables and
// latch lines, so it needs both updates; a new register that feeds UpdateReach or UpdateDecode
// needs a case here.
void NandFpga::NumberedChanged(int index) {
    switch (index) {
    case kReg9: m_reg[kReg9] &= 0x00FF0000; break;  // an 8-bit register
    case kRegCtrl:
    case kReg26:
        UpdateReach();
        UpdateDecode();
        break;
    case kReg5:
    case kRegSockets: UpdateReach(); break;
    default: break;
    }
}

// ---- plain data paths ------------------------------------------------------------

void NandFpga::UpdateDecode() {
    const u32 ctrl = m_reg[kRegCtrl];
    const bool legacy = Legacy();
    m_perSocketCompare = Upper(m_reg[kReg26]) & kReg26PerSocketCompare;
    // A port write is a data cycle only while both latch lines are low. Legacy mode has them at
    // fixed bits of register 4, otherwise the masks from SetControlLines say where they are.
    m_dataCycles = !(ctrl & (legacy ? 0x10u : m_cleBit)) && !(ctrl & (legacy ? 0x20u : m_aleBit));
}

void NandFpga::GangControlWrite(u16 value) {
    const u32 ctrl = m_reg[kRegCtrl];
    const bool legacy = Legacy();
    const bool command = ctrl & (legacy ? 0x10u : m_cleBit);
    const bool address = ctrl & (legacy ? 0x20u : m_aleBit);
    if (command && address) return;  // no cycle a NAND part defines
    // Data still waiting was written before this command or address, and the devices must see it
    // in that order.
    Settle();
    const u16 overrides = Upper(m_reg[kRegOverride]);
    const u64 now = m_clock.NowNs();
    // Each pass clears the lowest set bit: 0b1010 serves socket 1, leaves 0b1000, then serves
    // socket 3.
    for (u8 pending = m_reach; pending; pending = u8(pending & (pending - 1))) {
        const int s = __builtin_ctz(pending);
        // A socket with its override bit set gets the upper half of its own register, 0 to 3, in
        // place of the written value; the device takes only the low byte.
        const u16 word = (overrides >> s) & 1 ? u16(Upper(m_reg[s])) : value;
        NandDevice& device = *m_devices[s];
        if (command) device.Command(u8(word), now);
        else device.Address(u8(word), now);
    }
}

// The waiting data cycles, each socket's own word where its override is set.
void NandFpga::DeliverDataIn() {
    const u16 overrides = Upper(m_reg[kRegOverride]);
    const u64 now = m_clock.NowNs();
    for (u8 pending = m_reach; pending; pending = u8(pending & (pending - 1))) {
        const int s = __builtin_ctz(pending);
        NandDevice& device = *m_devices[s];
        if ((overrides >> s) & 1) {
            // The same word repeats for the whole batch, which holds because a bus write to the
            // register settles the waiting data first.
            for (u32 i = 0; i < m_dataInCount; ++i) device.DataIn16(u16(Upper(m_reg[s])), now);
        } else {
            device.DataIn16Run(m_dataIn.data(), m_dataInLow.data(), m_dataInCount, now);
        }
    }
    // Cleared only after all sockets have been served, since each of them reads the whole batch.
    m_dataInCount = 0;
}

// A run needs every reached active socket to be outputting page data.
bool NandFpga::StartRun(u8 active) {
    const u8 reach = u8(active & m_reach);
    // Status and ID reads, the many polls of the plain path, end here.
    if (!reach || !m_devices[__builtin_ctz(reach)]->OutputtingPage()) return false;
    const u64 now = m_clock.NowNs();
    u32 length = ~u32(0);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // Sockets not reached point at the floating page, so the compare loops can read all
        // sockets alike.
        m_run.bytes[s] = kFloatingPage.data();
        u32 available = 0;
        if (((reach >> s) & 1) && !m_devices[s]->OutputRun(now, m_run.bytes[s], available)) return false;
        // The run is as long as the shortest page remainder: with 2048 and 100 bytes available it
        // is 100, and a further read starts afresh. Since at least one socket is reached, the
        // starting maximum is always replaced.
        if ((reach >> s) & 1) length = std::min(length, available);
    }
    m_run.active = active;
    m_run.reach = reach;
    m_run.length = length;
    m_run.taken = 0;
    return true;
}

u16 NandFpga::RunMissPerSocket() {
    u16 values[MAX_SOCKETS];
    TakeFromRun(values);
    // A set mask bit takes its line out of the comparison.
    const u16 compared = u16(~m_compareMask);
    u16 miss = 0;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if ((values[s] ^ Upper(m_reg[s])) & compared) miss = u16(miss | (1u << s));
    return miss;
}

// The devices learn how much was read; each socket's last bus value shows
// in its register as after a read one at a time.
void NandFpga::EndRun() {
    const u32 taken = m_run.taken;
    // A length of zero is the mark for no run, so it is cleared even when nothing was taken.
    m_run.length = 0;
    if (!taken) return;
    for (u8 pending = m_run.active; pending; pending = u8(pending & (pending - 1))) {
        const int s = __builtin_ctz(pending);
        u16 last = kFloatingBus;
        if ((m_run.reach >> s) & 1) {
            // After three reads the last value is byte 2 of the run, with the upper eight lines
            // pulled high. Active sockets that were not reached record the floating bus instead.
            last = u16(0xFF00 | m_run.bytes[s][taken - 1]);
            m_devices[s]->OutputTaken(taken);
        }
        m_reg[kRegDutData0 + s] = u32(last) << 16;
    }
}

u16 NandFpga::SocketBus(int socket) {
    if (!((m_reach >> socket) & 1)) return kFloatingBus;
    return m_devices[socket]->DataOut16(m_clock.NowNs());
}

// A gang read with no run going: one starts when the sockets output page
// data, else the read goes cycle by cycle.
u16 NandFpga::GangReadFirst() {
    // The devices must have received all waiting data before they are asked for output.
    if (m_dataInCount) DeliverDataIn();
    const u8 active = ActiveSockets();
    if (StartRun(active)) return RunGangRead();
    const bool perSocket = Upper(m_reg[kReg26]) & kReg26PerSocketCompare;
    u16 miss = 0;
    for (u8 pending = active; pending; pending = u8(pending & (pending - 1))) {
        const int s = __builtin_ctz(pending);
        const u16 value = SocketBus(s);
        m_reg[kRegDutData0 + s] = u32(value) << 16;
        const u16 expected = perSocket ? Upper(m_reg[s]) : m_compareData;
        // Example: value 0xFF5A against 0xFF5B differs in bit 0 and sets the socket's miss bit,
        // unless mask bit 0 is set.
        if ((value ^ expected) & ~m_compareMask) miss = u16(miss | (1u << s));
    }
    return miss;
}

// One read strobe on every active socket; the answer is the data of the
// socket chosen by register 6 in single-socket mode, else of the lowest
// active socket (the one left enabled).
u16 NandFpga::SingleSocketRead() {
    ++m_stats.singleSocketReads;
    if (m_dataInCount) DeliverDataIn();
    const u8 active = ActiveSockets();
    const int chosen = SingleSocketChosen(active);
    u16 answer = kFloatingBus;
    if (m_run.length || StartRun(active)) {
        u16 values[MAX_SOCKETS];
        TakeFromRun(values);
        // A chosen socket that is not active answers the floating bus, though the strobe still
        // advances the active ones.
        if (chosen >= 0 && ((active >> chosen) & 1)) answer = values[chosen];
        if (m_run.taken == m_run.length) EndRun();
        return answer;
    }
    for (u8 pending = active; pending; pending = u8(pending & (pending - 1))) {
        const int s = __builtin_ctz(pending);
        const u16 value = SocketBus(s);
        m_reg[kRegDutData0 + s] = u32(value) << 16;
        if (s == chosen) answer = value;
    }
    return answer;
}

// Register 6 selects by bits 24-25, so 0x02000000 chooses socket 2. That socket may be inactive,
// and -1 means no socket is active, so callers must check both before using the result.
int NandFpga::SingleSocketChosen(u8 active) const {
    if (Upper(m_reg[kReg5]) & kReg5SingleSocket) return (Upper(m_reg[kRegSockets]) >> 8) & 3;
    return active ? __builtin_ctz(active) : -1;
}

// ---- data-port runs ---------------------------------------------------------------

void NandFpga::TakeRun16(IoRun16& run, u32 busCycleNs) {
    const u64 accessNs = u64(m_cycleNs) + busCycleNs;
    if (!run.reads) {
        if (run.writePort == addr::kGangDataPort || run.writePort == addr::kSingleSktBase) {
            TakeDataWrites(run, accessNs);
        }
    } else if (run.readPort == addr::kGangDataPort) {
        if (!run.Writes() || run.writePort == addr::kCompareDataPort) TakeGangReads(run, accessNs);
    } else if (run.readPort == addr::kSingleSktBase && !run.Writes()) {
        TakeSingleSocketReads(run, accessNs);
    }
}

// As GangWrite, up to the waiting data's room: the write that finds it full
// hands it on, one access at a time.
void NandFpga::TakeDataWrites(IoRun16& run, u64 accessNs) {
    if (!m_dataCycles || m_run.length || !m_reach) return;
    // With room for 10 words and 25 writes left, 10 are taken and the buffer is then full.
    const u32 steps = std::min(run.count - run.done, kDataInRun - m_dataInCount);
    u16* words = m_dataIn.data() + m_dataInCount;
    u8* low = m_dataInLow.data() + m_dataInCount;
    for (u32 k = 0; k < steps; ++k) {
        const u16 value = run.Value(run.done + k);
        words[k] = value;
        low[k] = u8(value);
    }
    m_dataInCount += steps;
    m_stats.gangWrites += steps;
    run.done += steps;
    m_clock.Advance(accessNs * steps);
}

// As RunGangRead, to the read run's end at most: nothing read from a run
// depends on the clock, which is advanced once for all.
void NandFpga::TakeGangReads(IoRun16& run, u64 accessNs) {
    // A run must already be going, started by an ordinary read; stuck bits need every read to pass
    // through the single path.
    if (!m_run.length || !m_stuck.empty()) return;
    const u32 steps = std::min(run.count - run.done, m_run.length - m_run.taken);
    const bool writes = run.Writes();
    u32 k = 0;
    u16 miss = 0;
    // Per-socket expected values, or a caller who wants each result stored, need the reads made
    // one by one; otherwise only the last miss matters and the faster loop serves.
    if (m_perSocketCompare || run.into) {
        while (k < steps) {
            if (writes) m_compareData = run.Value(run.done + k);
            miss = RunGangRead();
            if (run.into) run.into[run.done + k] = miss;
            ++k;
            // The read that misses is counted before the loop ends, because it did take place on
            // the bus.
            if (miss && run.untilNonzero) break;
        }
    } else {
        k = TakeRunMisses(run, steps, miss);
    }
    run.done += k;
    run.lastRead = miss;
    m_stats.gangReads += k;
    // A compare write paired with each read doubles the accesses: 100 such reads advance the clock
    // by 200.
    m_clock.Advance(accessNs * k * (writes ? 2 : 1));
}

// Up to `steps` gang reads of the run's `bytes` from word `from`, the compare
// data of read k being compareData(k): answers the reads made, ending after
// the first miss when `untilMiss`, and the last miss bits in `miss`.
template <typename CompareData>
u32 NandFpga::RunMisses(const u8* const (&bytes)[MAX_SOCKETS], u32 from, u32 steps, CompareData compareData,
                        u16 compareMask, u8 active, bool untilMiss, u16& miss) {
    miss = 0;
    // Whole matching groups are skipped, then the word loop finds the exact read. With the first
    // miss at word 9 the skip gives 8, word 8 matches, word 9 misses and the answer is 10. If the
    // skip covers all steps, miss stays 0.
    u32 k = untilMiss ? AlikeGroups(bytes, from, steps, compareData, compareMask, active) : 0;
    for (; k < steps; ++k) {
        miss = u16(MissOf(bytes, from + k, compareData(k), compareMask) & active);
        if (miss && untilMiss) return k + 1;
    }
    return steps;
}

// How many words from `from` on, in whole groups of four, differ on no
// active socket (each would give MissOf 0): lines 8-15 compared word by
// word, lines 0-7 four words of a socket at once.
template <typename CompareData>
u32 NandFpga::AlikeGroups(const u8* const (&bytes)[MAX_SOCKETS], u32 from, u32 steps, CompareData compareData,
                          u16 compareMask, u8 active) {
    const u32 compared = u16(~compareMask);
    // The low byte of the mask is copied to all four byte lanes: 0x0F becomes 0x0F0F0F0F.
    const u32 lowCompared = (compared & 0xFFu) * 0x01010101u;
    u32 k = 0;
    for (; k + 4 <= steps; k += 4) {
        u32 expected = 0;
        u32 high = 0;
        for (u32 j = 0; j < 4; ++j) {
            const u16 data = compareData(k + j);
            high |= 0xFF00u ^ data;
            expected |= u32(data & 0xFFu) << (8 * j);
        }
        // Leaving early costs only speed, since the caller goes through the remaining words one at
        // a time.
        if (high & compared & 0xFF00u) break;
        u32 differ = 0;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            if (!((active >> s) & 1)) continue;
            const u8* at = bytes[s] + from + k;
            // Byte j goes to bits 8j, the same lanes as in expected, so the comparison does not
            // depend on the host's byte order.
            const u32 got = u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24;
            differ |= got ^ expected;
        }
        if (differ & lowCompared) break;
    }
    return k;
}

// The gang reads of TakeGangReads while gang reads compare with the compare
// data: the run's own state held in locals through the loop.
u32 NandFpga::TakeRunMisses(IoRun16& run, u32 steps, u16& miss) {
    // At least one step is required, as values[k - 1] below reads the entry of the last read made.
    const u32 from = m_run.taken;
    const u16 mask = m_compareMask;
    const u8 active = m_run.active;
    u32 k;
    if (run.bytes) {
        const u8* values = run.bytes + run.done;
        k = RunMisses(m_run.bytes, from, steps, [values](u32 i) { return u16(values[i]); }, mask, active,
                      run.untilNonzero, miss);
        // The compare data register must end up holding the last value written, which is the one
        // for the final read made and not the last of the block.
        m_compareData = values[k - 1];
    } else if (run.words) {
        const u16* values = run.words + run.done;
        k = RunMisses(m_run.bytes, from, steps, [values](u32 i) { return values[i]; }, mask, active,
                      run.untilNonzero, miss);
        m_compareData = values[k - 1];
    } else {
        const u16 data = m_compareData;
        k = RunMisses(m_run.bytes, from, steps, [data](u32) { return data; }, mask, active, run.untilNonzero, miss);
    }
    m_run.taken += k;
    // A used-up run is closed at once, so that a nonzero length always means there is something
    // left to take.
    if (m_run.taken == m_run.length) EndRun();
    return k;
}

// As SingleSocketRead within a read run.
void NandFpga::TakeSingleSocketReads(IoRun16& run, u64 accessNs) {
    if (!m_run.length || !m_stuck.empty() || m_dataInCount) return;
    const u8 active = ActiveSockets();
    const int chosen = SingleSocketChosen(active);
    // A socket not chosen answers the floating bus, as an erased byte gives.
    const u8* bytes = chosen >= 0 && ((active >> chosen) & 1) ? m_run.bytes[chosen] : kFloatingPage.data();
    const u32 steps = std::min(run.count - run.done, m_run.length - m_run.taken);
    u32 k = 0;
    u16 answer = 0;
    while (k < steps) {
        answer = u16(0xFF00 | bytes[m_run.taken++]);
        if (run.into) run.into[run.done + k] = answer;
        ++k;
        // The upper lines make each answer at least 0xFF00, so a run that stops on nonzero always
        // stops after its first read.
        if (run.untilNonzero) break;
    }
    if (m_run.taken == m_run.length) EndRun();
    run.done += k;
    run.lastRead = answer;
    m_stats.singleSocketReads += k;
    m_clock.Advance(accessNs * k);
}

// ---- block memory -----------------------------------------------------------------

NandFpga::Memory* NandFpga::MemoryAt(u32 address, u32& offset) {
    // Each range test is one unsigned comparison: an address below the base wraps to a large
    // number and fails it. The offset is set only when a memory is returned.
    const u32 page = address - addr::kFpgaPage;
    if (page < addr::kFpgaPageSize) {
        if (m_generation == Generation::kAccelerated) {
            if (page - addr::kBramAOffset < addr::kBramSize) {
                offset = page - addr::kBramAOffset;
                return &m_bramAMem;
            }
            if (m_identity.revision >= 4 && page - addr::kBramBOffset < addr::kBramSize) {
                offset = page - addr::kBramBOffset;
                return &m_bramBMem;
            }
        }
        if (HasPageEngine() && page - addr::kAddrBanksOffset < addr::kAddrBanksSize) {
            offset = page - addr::kAddrBanksOffset;
            return &m_addrBanksMem;
        }
        if (m_generation == Generation::kStreamed && page - addr::kKtBramOffset < addr::kMassStorageWindowSize) {
            offset = page - addr::kKtBramOffset;
            return &m_windowMem;
        }
        return nullptr;
    }
    // The streamed window is one memory visible at two places, in the FPGA page and in mass
    // storage, so a write through either shows in both.
    if (m_generation == Generation::kStreamed &&
        address - addr::kMassStorageWindow < addr::kMassStorageWindowSize) {
        offset = address - addr::kMassStorageWindow;
        return &m_windowMem;
    }
    return nullptr;
}

u32 NandFpga::MemoryRead(const Memory& memory, u32 offset, unsigned width) const {
    if (offset + width > memory.size) return 0;
    u32 value = 0;
    // Bytes are stored big-endian, as the bus sees them: 0x12 followed by 0x34 reads as 0x1234. An
    // access running past the end gives 0 as a whole.
    for (unsigned k = 0; k < width; ++k) value = value << 8 | memory.bytes[offset + k];
    return value;
}

void NandFpga::MemoryWrite(Memory& memory, u32 offset, unsigned width, u32 value) {
    if (offset + width > memory.size) return;
    // The most significant byte goes first, so 0xABCD with width 2 stores 0xAB, then 0xCD. A write
    // that would cross the end is dropped entirely.
    for (unsigned k = 0; k < width; ++k) memory.bytes[offset + k] = u8(value >> (8 * (width - 1 - k)));
}

// ---- faults -------------------------------------------------------------------------

void NandFpga::SetStuckBits(u32 address, u32 bits) {
    // Entries only add up, and a single one is enough to turn off the bulk read paths for every
    // address.
    m_stuck.emplace_back(address, bits);
    DropBusyStatus();
}

u32 NandFpga::StuckBits(u32 address) const {
    u32 bits = 0;
    // Several entries for one address are combined with OR; the address must match exactly, so a
    // fault does not spread to neighbouring bytes.
    for (const auto& stuck : m_stuck)
        if (stuck.first == address) bits |= stuck.second;
    return bits;
}

void NandFpga::InjectPageEngineResult(const PageEngineResult& result) {
    // One result is held at a time, so a second call replaces an earlier one that is still
    // waiting.
    m_injected = true;
    m_injection = result;
}

}  // namespace sim
