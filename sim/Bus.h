// The simulated processor bus: maps address regions to the devices behind
// them and is what the module's register-access layer reaches on the PC.
#pragma once

#include <vector>

#include "RegAccess.h"
#include "VirtualClock.h"

namespace sim {

// Something that answers bus cycles in an address region. Addresses passed
// are absolute bus addresses.
class BusDevice {
public:
    virtual ~BusDevice() = default;
    virtual u32 Read(u32 address, unsigned width) = 0;
    virtual void Write(u32 address, unsigned width, u32 value) = 0;
    // Bulk copies default to word cycles; memories override them.
    virtual void CopyToBus(u32 address, const u8* source, u32 bytes);
    virtual void CopyFromBus(u8* destination, u32 address, u32 bytes);

    // What the device knows of the next reads of one register: from now on,
    // each read of `width` bytes at `address` answers `value` and does
    // nothing else while the clock, once the read's cost is charged, stays
    // below `untilNs` (0: nothing known). A read costs the region's cycleNs
    // plus `ownNs`. Must agree with Read, and with the register's direct
    // path if it has one. The default knows nothing.
    struct KnownReads {
        u32 value = 0;
        u64 untilNs = 0;
        u32 ownNs = 0;
    };
    virtual KnownReads ReadsAhead(u32 address, unsigned width);
    // A data-port run whose ports are this device's (Bus::Run16): the device
    // makes the steps it can answer at once, each access costing
    // `busCycleNs` on the clock before its own time, with the same clock,
    // answers and state after them as one access at a time. It may make
    // none; the bus then makes the next step one access at a time and
    // offers the rest again. The default makes none.
    virtual void TakeRun16(IoRun16& run, u32 busCycleNs);
};

class Bus final : public IoHooks {
public:
    explicit Bus(VirtualClock& clock) : m_clock(clock) {}
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // `cycleNs` is what one access to the region costs on the virtual clock.
    void Map(u32 base, u32 size, BusDevice* device, u32 cycleNs = 0);
    void Unmap(BusDevice* device);
    void SetCycleNs(BusDevice* device, u32 cycleNs);

    // Routes the module's register-access layer to this bus (and back off).
    void Install();
    void Uninstall();

    // Nanoseconds one empty-loop turn of the board takes.
    void SetSpinTurnNs(u32 ns) { m_spinTurnNs = ns; }
    bool InterruptsMasked() const { return m_interruptsMasked; }
    u64 UnmappedAccesses() const { return m_unmapped; }
    VirtualClock& Clock() { return m_clock; }

    // A register the bus reaches without its region search or the device's
    // own decode: a read of `width` bytes at exactly `address` calls `read`,
    // a write calls `write` (a null function leaves that direction to the
    // ordinary path). The bus charges the region's cycleNs as for any access;
    // the functions do what the device's Read and Write would, its own time
    // included. Answers false (and the register keeps the ordinary path) when
    // the address is not mapped to `device` or its slot is taken.
    using DirectRead = u32 (*)(BusDevice& device);
    using DirectWrite = void (*)(BusDevice& device, u32 value);
    bool SetDirect(BusDevice* device, u32 address, unsigned width, DirectRead read, DirectWrite write);
    void ClearDirect(BusDevice* device);
    // A register whose reads `device` knows ahead, checked before any other
    // path: until the clock, once a read's cost is charged, reaches
    // `untilNs`, a read of `width` bytes at `address` costs the region's
    // cycleNs plus `cycleNs` (the device's own time for it) and answers
    // `value`, without a call into the device. From untilNs on, or once the hold is dropped,
    // reads take their ordinary path again. For a status register polled
    // while the device is busy; one register at a time (a new hold replaces
    // the last). Ignored when the address is not mapped to `device`.
    void HoldRead(BusDevice* device, u32 address, unsigned width, u32 value, u64 untilNs, u32 cycleNs);
    void DropHold(BusDevice* device);

    u32 Read(u32 address, unsigned width) override;
    void Write(u32 address, unsigned width, u32 value) override;
    // Reads that the hold or the device knows ahead (BusDevice::ReadsAhead)
    // and that do not meet the poll's condition are taken in one step, the
    // clock advanced by their whole cost; the others are single reads.
    IoPoll Read32Until(u32 address, IoCondition until, u32 maxReads) override;
    void CopyToBus(u32 address, const u8* source, u32 bytes) override;
    void CopyFromBus(u8* destination, u32 address, u32 bytes) override;
    // Offered to the device behind the ports when both are its own and the
    // read port is not held (HoldRead); else one access at a time.
    void Run16(IoRun16& run) override;
    u32 InterruptsMask() override;
    void InterruptsRestore(u32 previous) override;
    u32 ImmrGet() override;
    void Spin(u32 turns) override;

private:
    struct Region {
        u32 base;
        u32 size;
        BusDevice* device;
        u32 cycleNs;
    };
    Region* Find(u32 address);
    // Find without counting an unmapped access.
    Region* Lookup(u32 address);
    BusDevice::KnownReads KnownAhead(u32 address);
    u32 TakeKnownReads(const BusDevice::KnownReads& known, u32 maxReads);
    Region* RunRegion(const IoRun16& run);

    struct Direct {
        u32 address = 0;
        unsigned width = 0;
        u32 cycleNs = 0;
        BusDevice* device = nullptr;
        DirectRead read = nullptr;
        DirectWrite write = nullptr;
    };
    struct Hold {
        u32 address = 0;
        unsigned width = 0;
        u64 untilNs = 0;  // 0: no hold
        u32 value = 0;
        u32 cycleNs = 0;
        BusDevice* device = nullptr;
    };
    static constexpr u32 kDirectSlots = 16;
    // Spreads the FPGA's page-engine registers and data ports over the slots.
    static u32 DirectSlot(u32 address, unsigned width) {
        return ((address >> 2) ^ (address >> 10) ^ width) & (kDirectSlots - 1);
    }

    VirtualClock& m_clock;
    std::vector<Region> m_regions;
    Region* m_last = nullptr;
    Hold m_hold;
    Direct m_direct[kDirectSlots];
    // The direct paths used last, tried before the slots: the module mostly
    // repeats one register (a data port, a compare port). kNoDirect matches
    // no access.
    const Direct kNoDirect{};
    const Direct* m_lastRead = &kNoDirect;
    const Direct* m_lastWrite = &kNoDirect;
    u32 m_spinTurnNs = 20;
    bool m_interruptsMasked = false;
    u64 m_unmapped = 0;
};

}  // namespace sim
