#include "BBMgr_Skip_SG_BBT_MPF.h"

#include <cstdio>

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_Skip_SG_BBT_MPF, "Skip_SG_BBT_MPF", 244, BBMgr_SG_BBT_MPF)

BBMgr_SG_BBT_MPF::BBMgr_SG_BBT_MPF(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_SG_BBT_Base(params, markOffset, BB_HERE) {}

BBMgr_SG_BBT_MPF::~BBMgr_SG_BBT_MPF() { dbgprintf("BBMgr_SG_BBT_MPF: dtor\n"); }

void BBMgr_SG_BBT_MPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions();
    RefuseInvalidPartitions();
    AllocateBlockMaps(BB_HERE);
    SelectPartitions();
    SelectTablesAndTakeWorkspace(BB_HERE);
}

void BBMgr_SG_BBT_MPF::ReadPartitions() {
    char name[48];
    for (u32 j = 0; j < kPartitions; ++j) {
        const int n = int(j + 1);
        std::snprintf(name, sizeof name, "QMP Partition %d Start", n);
        SFValueGetPrivate(name, &m_PartStart[j], __LINE__, kFile);
        std::snprintf(name, sizeof name, "QMP Partition %d End", n);
        SFValueGetPrivate(name, &m_PartEnd[j], __LINE__, kFile);
        std::snprintf(name, sizeof name, "QMP Partition %d Length", n);
        SFValueGetPrivate(name, &m_PartLength[j], __LINE__, kFile);
        std::snprintf(name, sizeof name, "QMP Partition %d Attribute", n);
        SFValueGetPrivate(name, &m_PartAttribute[j], __LINE__, kFile);
        m_PartSize[j] = m_PartEnd[j] - m_PartStart[j] + 1;
    }
}

// Every check comes before the first block flag changes. A used partition
// must end inside the device (its map is indexed up to its end), and its
// length must fit its range (the selection and the map must agree).
void BBMgr_SG_BBT_MPF::RefuseInvalidPartitions() {
    for (u32 j = 0; j < kPartitions; ++j) {
        if (m_PartEnd[j] != kNotInUse && m_PartEnd[j] > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition End Address exceeds device size.");
        if (!IsPartitionUsed(j)) continue;
        if (m_PartEnd[j] >= m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition End Address exceeds device size.");
        if (s32(m_PartStart[j]) < 0 || m_PartStart[j] > m_dev_blocks || m_PartStart[j] > m_PartEnd[j])
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition Start Address is invalid value.");
        const s64 usedEnd = s64(s32(m_PartStart[j])) + s64(s32(m_PartLength[j]));
        if (usedEnd < 0 || usedEnd > s64(m_dev_blocks) || m_PartLength[j] > m_PartSize[j])
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition Length is invalid value.");
    }
}

void BBMgr_SG_BBT_MPF::SelectPartitions() {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    for (u32 j = 0; j < kPartitions; ++j) {
        if (!IsPartitionUsed(j)) continue;
        for (u32 b = m_PartStart[j]; b < m_PartStart[j] + m_PartLength[j]; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 1);
    }
}

void BBMgr_SG_BBT_MPF::MapPartition(int socket, u32 j) {
    const u32 start = m_PartStart[j], end = m_PartEnd[j];
    if (end >= m_dev_blocks) ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: endPart<m_dev_blocks");
    if (s32(start) < 0) ErrorRaise(ERR_ASSERT, __LINE__, kFile, "assert failed: logBlock>=0");
    // Blocks whose good block would lie past the partition's end keep no
    // device block: they are beyond the partition's length, never programmed.
    u32 device = start;
    for (u32 b = start; b <= end; ++b) {
        while (device <= end && IsListedBad(socket, device)) ++device;
        if (device > end) break;
        m_BlockMap[socket][b] = device++;
    }
}

bool BBMgr_SG_BBT_MPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    ClearBlockMaps();
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 j = 0; j < kPartitions; ++j) {
            if (!IsPartitionUsed(j)) continue;
            m_PartBadBlocks[s][j] = ListedInRange(s, m_PartStart[j], m_PartEnd[j]);
            if (m_PartBadBlocks[s][j] > m_PartSize[j] - m_PartLength[j]) {
                EventLogPostf("Not enough blocks in partition %d on DUT%d \n", int(j), int(SocketNumChange(s + 1)));
                m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
                continue;
            }
            MapPartition(s, j);
        }
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        MapTableBlocks(s);
        BuildTables(s);
    }
    return false;
}
