/*
 * Keeps each zone's bad blocks inside that zone: a logical block is mapped to its zone, then
 * skipped forward from the zone's first device block. InitializeZones needs m_ZoneCount set
 * beforehand. BadBlocksReadNotify marks sockets with a failing zone in m_FailedSockets, and
 * TranslateInZone gives those kNoBlock.
 */
#include "ZoneSkipBase.h"

void ZoneSkipBase::InitializeZones(SourcePlace caller) {
    if (m_ZoneCount == 0)
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file,
                   "Device does not contain the correct number of blocks for this method");
    BadBlockMgr::Initialize();
}

u32 ZoneSkipBase::NumBlocksProgGet() {
    // With 4096 blocks, 4 zones, 24 spares a zone and 4 extra blocks, 4096 + 4 - 96 = 4004.
    const u64 zoned = u64(m_dev_blocks) + Zone0Extra() - u64(kZoneSpares) * m_ZoneCount;
    return u64(m_img_blocks) < zoned ? m_img_blocks : u32(zoned);
}

u32 ZoneSkipBase::NumBlocksReadGet() { return NumBlocksProgGet(); }

u32 ZoneSkipBase::ZoneOf(u32 logical) const {
    // Zone 0 holds the extra blocks too; testing for them first keeps the subtraction from
    // wrapping.
    return logical < Zone0Extra() ? 0 : (logical - Zone0Extra()) / kZoneLogical;
}

u32 ZoneSkipBase::FirstLogicalOfZone(u32 zone) const { return zone == 0 ? 0 : zone * kZoneLogical + Zone0Extra(); }

u32 ZoneSkipBase::Candidate(u32 logical) const {
    const u32 zone = ZoneOf(logical);
    // With 1000 logical blocks a zone, 24 spares and 4 extra, logical 1004 opens zone 1 and gives
    // 1004 + 24 - 4 = 1024.
    return zone == 0 ? logical : logical + kZoneSpares * zone - Zone0Extra();
}

void ZoneSkipBase::TranslateInZone(u32 logical, u32 physical[MAX_SOCKETS], SourcePlace where) {
    const u32 zoneStart = ZoneOf(logical) * kZoneBlocks;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (m_FailedSockets & (1u << s)) {
            physical[s] = kNoBlock;
            continue;
        }
        physical[s] = SkipBlock(s, Candidate(logical), zoneStart);
        if (physical[s] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, where.line, where.file, nullptr);
    }
}

u32 ZoneSkipBase::LastBlockOfZone(int socket, u32 zone, u32 count) const {
    u32 end = FirstLogicalOfZone(zone + 1);
    if (end > count) end = count;
    // Scans down for the zone's last block to be programmed; a zone with none gives its first
    // device block.
    for (u32 logical = end; logical-- > FirstLogicalOfZone(zone);)
        if (m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, logical))
            return SkipBlock(socket, Candidate(logical), zone * kZoneBlocks);
    return zone * kZoneBlocks;
}

u32 ZoneSkipBase::BadInZone(int socket, u32 zone) const {
    return ListedInRange(socket, zone * kZoneBlocks, zone * kZoneBlocks + kZoneBlocks - 1);
}

bool ZoneSkipBase::BadBlocksReadNotify() {
    m_FailedSockets = 0;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    const u32 count = NumBlocksProgGet();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // Zones wholly beyond the program range are not tested.
        for (u32 z = 0; z < m_ZoneCount && FirstLogicalOfZone(z) < count; ++z) {
            if (!ZoneFails(s, z, count)) continue;
            stop |= FailZone(s, z);
            // One failing zone is enough, so a socket is reported once; the other sockets are
            // still checked.
            break;
        }
    }
    return stop;
}

bool ZoneSkipBase::FailZone(int socket, u32 zone) {
    m_FailedSockets |= 1u << socket;
    EventLogPostf("Too many bad blocks in DUT%d (Zone %d: %d blks)", socket + 1, int(zone),
                  int(BadInZone(socket, zone)));
    // True asks the caller to stop, which happens when SocketFail returns false.
    return !m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
}
