/*
 * Carries simulated bus accesses to the devices mapped at their addresses and charges the cost of
 * mapped accesses to the virtual clock. A read tries the hold first, then the direct path used
 * last, then the direct slots and at last the region search; a write goes the same way without the
 * hold. Polls, copies and 16-bit runs have their own entries, which let a device answer many
 * accesses at once.
 */
#include "Bus.h"

#include <algorithm>
#include <cstring>

#include "AddressMap.h"

namespace sim {

// Packs bytes high first and pads the last word with zeros: 01 02 03 04 05 06 goes out as
// 0x01020304 and 0x05060000.
void BusDevice::CopyToBus(u32 address, const u8* source, u32 bytes) {
    for (u32 at = 0; at < bytes; at += 4) {
        u32 word = 0;
        for (u32 k = 0; k < 4; ++k) word = word << 8 | (at + k < bytes ? source[at + k] : 0);
        Write(address + at, 4, word);
    }
}

void BusDevice::CopyFromBus(u8* destination, u32 address, u32 bytes) {
    for (u32 at = 0; at < bytes; at += 4) {
        u32 word = Read(address + at, 4);
        for (u32 k = 0; k < 4 && at + k < bytes; ++k) destination[at + k] = u8(word >> (24 - 8 * k));
    }
}

BusDevice::KnownReads BusDevice::ReadsAhead(u32, unsigned) { return KnownReads{}; }
void BusDevice::TakeRun16(IoRun16&, u32) {}

Bus::~Bus() { Uninstall(); }

void Bus::Map(u32 base, u32 size, BusDevice* device, u32 cycleNs) {
    m_regions.push_back(Region{base, size, device, cycleNs});
    // Adding a region can move the vector's elements, which would leave m_last dangling.
    m_last = nullptr;
}

void Bus::Unmap(BusDevice* device) {
    ClearDirect(device);
    DropHold(device);
    m_regions.erase(std::remove_if(m_regions.begin(), m_regions.end(),
                                   [device](const Region& r) { return r.device == device; }),
                    m_regions.end());
    m_last = nullptr;
}

void Bus::SetCycleNs(BusDevice* device, u32 cycleNs) {
    // A hold stores region and device cost as one sum, so it is dropped rather than corrected;
    // direct paths keep a plain copy, updated below.
    DropHold(device);
    for (Region& r : m_regions)
        if (r.device == device) r.cycleNs = cycleNs;
    for (Direct& d : m_direct)
        if (d.device == device) d.cycleNs = cycleNs;
}

bool Bus::SetDirect(BusDevice* device, u32 address, unsigned width, DirectRead read, DirectWrite write) {
    Region* r = Find(address);
    if (!r || r->device != device) return false;
    Direct& d = m_direct[DirectSlot(address, width)];
    if (d.device && !(d.device == device && d.address == address && d.width == width)) return false;
    d = Direct{address, width, r->cycleNs, device, read, write};
    // Read and Write call through these shortcuts without testing for a null function, which a
    // refilled slot may now have.
    m_lastRead = m_lastWrite = &kNoDirect;
    return true;
}

void Bus::HoldRead(BusDevice* device, u32 address, unsigned width, u32 value, u64 untilNs, u32 cycleNs) {
    Region* r = Find(address);
    if (!r || r->device != device) return;
    m_hold = Hold{address, width, untilNs, value, r->cycleNs + cycleNs, device};
}

void Bus::DropHold(BusDevice* device) {
    if (m_hold.device == device) m_hold = Hold{};
}

void Bus::ClearDirect(BusDevice* device) {
    m_lastRead = m_lastWrite = &kNoDirect;
    for (Direct& d : m_direct)
        if (d.device == device) d = Direct{};
}

void Bus::Install() { IoHooksInstall(this); }

void Bus::Uninstall() { IoHooksInstall(nullptr); }

Bus::Region* Bus::Lookup(u32 address) {
    // Unsigned wraparound makes one comparison enough: with base 0xFA400000, address 0xFA3FFFFC
    // gives 0xFFFFFFFC, far above the region's size.
    if (m_last && address - m_last->base < m_last->size) return m_last;
    for (Region& r : m_regions) {
        if (address - r.base < r.size) {
            m_last = &r;
            return &r;
        }
    }
    return nullptr;
}

Bus::Region* Bus::Find(u32 address) {
    Region* r = Lookup(address);
    if (!r) ++m_unmapped;
    return r;
}

// The region of both the run's ports, when they share one and its device
// may answer the run's reads.
Bus::Region* Bus::RunRegion(const IoRun16& run) {
    // Held reads are charged and answered by the bus, so the device must not take them in a run.
    if (run.reads && run.readPort == m_hold.address && m_hold.width == 2) return nullptr;
    Region* r = Lookup(run.Writes() ? run.writePort : run.readPort);
    if (!r || (run.Writes() && run.reads && Lookup(run.readPort) != r)) return nullptr;
    return r;
}

u32 Bus::Read(u32 address, unsigned width) {
    // The time after the charge must stay below the limit: at 100 with cost 30, a hold until 130
    // no longer answers.
    if (address == m_hold.address && width == m_hold.width && m_clock.NowNs() + m_hold.cycleNs < m_hold.untilNs) {
        m_clock.Advance(m_hold.cycleNs);
        return m_hold.value;
    }
    const Direct* last = m_lastRead;
    if (last->address == address && last->width == width) {
        // Devices on direct paths mostly time their own accesses (cost 0).
        if (last->cycleNs) m_clock.Advance(last->cycleNs);
        return last->read(*last->device);
    }
    const Direct& d = m_direct[DirectSlot(address, width)];
    if (d.read && d.address == address && d.width == width) {
        m_lastRead = &d;
        if (d.cycleNs) m_clock.Advance(d.cycleNs);
        return d.read(*d.device);
    }
    Region* r = Find(address);
    // All ones for the width, 0xFFFF for two bytes; width 4 stands apart because shifting a 32-bit
    // value by 32 is undefined.
    if (!r) return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    m_clock.Advance(r->cycleNs);
    return r->device->Read(address, width);
}

// The hold is neither checked nor dropped here, so a device whose held value changes with a write
// has to drop it itself.
void Bus::Write(u32 address, unsigned width, u32 value) {
    const Direct* last = m_lastWrite;
    if (last->address == address && last->width == width) {
        if (last->cycleNs) m_clock.Advance(last->cycleNs);
        last->write(*last->device, value);
        return;
    }
    const Direct& d = m_direct[DirectSlot(address, width)];
    if (d.write && d.address == address && d.width == width) {
        m_lastWrite = &d;
        if (d.cycleNs) m_clock.Advance(d.cycleNs);
        d.write(*d.device, value);
        return;
    }
    Region* r = Find(address);
    if (!r) return;
    m_clock.Advance(r->cycleNs);
    r->device->Write(address, width, value);
}

IoPoll Bus::Read32Until(u32 address, IoCondition until, u32 maxReads) {
    IoPoll poll{0, 0};
    while (poll.reads < maxReads) {
        const BusDevice::KnownReads known = KnownAhead(address);
        // A known value that meets the condition is left to a single Read, which ends the poll.
        // Each turn makes at least one read, so maxReads bounds the loop.
        const u32 skipped = until.MetBy(known.value) ? 0 : TakeKnownReads(known, maxReads - poll.reads);
        if (skipped) {
            poll.value = known.value;
            poll.reads += skipped;
            continue;
        }
        poll.value = Read(address, 4);
        ++poll.reads;
        if (until.MetBy(poll.value)) break;
    }
    return poll;
}

// The next 4-byte reads at `address` as the hold, or else the device there,
// knows them; ownNs is the whole cost of a read.
BusDevice::KnownReads Bus::KnownAhead(u32 address) {
    if (address == m_hold.address && m_hold.width == 4)
        return BusDevice::KnownReads{m_hold.value, m_hold.untilNs, m_hold.cycleNs};
    Region* r = Lookup(address);
    if (!r) return BusDevice::KnownReads{};
    BusDevice::KnownReads known = r->device->ReadsAhead(address, 4);
    known.ownNs += r->cycleNs;
    return known;
}

// How many of the next reads (at most maxReads) `known` answers; the clock
// is advanced by their cost. Read k from now is known while, its cost
// charged, the clock stays below untilNs: now + (k + 1) * cost < untilNs, as
// in Read.
u32 Bus::TakeKnownReads(const BusDevice::KnownReads& known, u32 maxReads) {
    const u64 now = m_clock.NowNs();
    const u64 cost = known.ownNs;
    // Also keeps the subtraction below from wrapping, as when nothing is known and untilNs is 0.
    if (now + cost >= known.untilNs) return 0;
    // With now 100, cost 30 and untilNs 190 this gives 89 / 30 = 2, ending at 160; a third read
    // would end at 190, which is too late.
    const u64 ahead = cost ? (known.untilNs - now - 1) / cost : maxReads;
    const u32 taken = u32(std::min<u64>(ahead, maxReads));
    m_clock.Advance(u64(taken) * cost);
    return taken;
}

void Bus::CopyToBus(u32 address, const u8* source, u32 bytes) {
    Region* r = Find(address);
    if (!r) return;
    // The whole copy is charged here, rounded up to words, so 6 bytes cost two cycles; the default
    // copies then call the device directly and add no bus cost.
    m_clock.Advance(u64(r->cycleNs) * ((bytes + 3) / 4));
    r->device->CopyToBus(address, source, bytes);
}

void Bus::CopyFromBus(u8* destination, u32 address, u32 bytes) {
    Region* r = Find(address);
    if (!r) {
        std::memset(destination, 0xFF, bytes);
        return;
    }
    m_clock.Advance(u64(r->cycleNs) * ((bytes + 3) / 4));
    r->device->CopyFromBus(destination, address, bytes);
}

void Bus::Run16(IoRun16& run) {
    while (!run.Finished()) {
        if (Region* r = RunRegion(run)) {
            r->device->TakeRun16(run, r->cycleNs);
            if (run.Finished()) return;
        }
        run.Step(*this);
    }
}

u32 Bus::InterruptsMask() {
    // 1 means interrupts were on. A nested mask returns 0, so its restore changes nothing and the
    // outermost one unmasks.
    u32 previous = m_interruptsMasked ? 0 : 1;
    m_interruptsMasked = true;
    return previous;
}

void Bus::InterruptsRestore(u32 previous) {
    if (previous) m_interruptsMasked = false;
}

u32 Bus::ImmrGet() { return addr::kImmr; }

// Widened first, as 300,000,000 turns of 20 ns would overflow 32 bits.
void Bus::Spin(u32 turns) { m_clock.Advance(u64(turns) * m_spinTurnNs); }

}  // namespace sim
