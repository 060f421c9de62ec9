// What the 1000-logical-block skip schemes share: the device cut into zones
// of 1024 blocks, 1000 logical blocks per zone (one more in zone 0 when the
// scheme says so) skipping the zone's bad blocks from the zone's first
// block, the remaining blocks of each zone its spares. A socket whose zone
// cannot hold its logical blocks is failed at power-up; its blocks then have
// no device block, so nothing lands on the next zone.
//
// Not a scheme of its own (it registers nothing and writes no destructor
// trace).
#pragma once

#include "BadBlockMgr.h"

class ZoneSkipBase : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static constexpr u32 kZoneBlocks = 1024;
    static constexpr u32 kZoneLogical = 1000;
    static constexpr u32 kZoneSpares = kZoneBlocks - kZoneLogical;

    // The image blocks, at most the zones' logical blocks.
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // The base checks, then each socket's zones in order: the first zone
    // that cannot serve fails the socket (one report per socket).
    bool BadBlocksReadNotify() override;

    u16 m_ZoneCount = 0;

protected:
    // Logical blocks zone 0 holds beyond the others' 1000 (0 or 1).
    virtual u32 Zone0Extra() const = 0;
    // Each socket's block for `logical` in its zone (none for a socket
    // failed at this power-up); error 40 at `where` when a socket that is
    // still served reaches the device end.
    void TranslateInZone(u32 logical, u32 physical[MAX_SOCKETS], SourcePlace where);
    // Refuses a device without a whole zone, then the base Initialize.
    void InitializeZones(SourcePlace caller);
    u32 ZoneOf(u32 logical) const;
    u32 FirstLogicalOfZone(u32 zone) const;
    u32 Candidate(u32 logical) const;
    // The device block, on socket s, of the zone's last logical block below
    // `count` that the host selects for programming (the zone's first block
    // when it selects none).
    u32 LastBlockOfZone(int socket, u32 zone, u32 count) const;
    // True when socket s's zone cannot serve its logical blocks below
    // `count` (the scheme's own rule).
    virtual bool ZoneFails(int socket, u32 zone, u32 count) const = 0;
    u32 BadInZone(int socket, u32 zone) const;
    // "Too many bad blocks in DUT%d (Zone %d: %d blks)" with the socket
    // index + 1, and the socket's failure report; true when no socket is left.
    bool FailZone(int socket, u32 zone);

    u32 m_FailedSockets = 0;  // sockets failed at this power-up
};
