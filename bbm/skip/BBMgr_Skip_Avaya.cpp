#include "BBMgr_Skip_Avaya.h"

#include <cstdio>
#include <cstring>

#include "BchCodes.h"
#include "BchEncoder.h"
#include "ByteOrder.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_Skip_Avaya, "Skip Avaya", 267, BBMgr_Skip_Avaya)

namespace {

constexpr u32 kHeaderMagic = 0xB005F1AD;
constexpr u32 kHeaderBufferBytes = 1812;
constexpr u32 kPageSlack = 100;  // the page buffers are a page plus this
constexpr u32 kQuarterParityAt = 3;  // spare byte of each quarter's parity
constexpr u32 kParityBytes = 13;
const char* const kEntryNames[BBMgr_Skip_Avaya::kHeaderEntries] = {"boot1", "boot2", "ctrl",  "nvdata", "k0",
                                                                   "k1",    "root0", "root1", "AvayaFS"};

}  // namespace

BBMgr_Skip_Avaya::~BBMgr_Skip_Avaya() { dbgprintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip_Avaya::Initialize() {
    BadBlockMgr::Initialize();
    // The header page splits main and spare areas into quarters of at least
    // 512 and 16 bytes.
    if (m_main_bytes < 2048 || m_spare_bytes < 64)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Skip Avaya needs pages of at least 2048 + 64 bytes");
    ReadPartitions();
    RefuseHeaderThatCannotBeBuilt();
    DeselectGaps();
    m_blocksize = m_pages_per_blk * m_main_bytes;
    dbgprintf("m_blocksize = 0x%X\n", m_blocksize);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, 0, 1);
    m_api_p->CommitBlockFlags();
    CheckContiguous();
    AllocateBuffers();
}

void BBMgr_Skip_Avaya::ReadPartitions() {
    char name[48];
    for (u32 n = 0; n < kPartitions; ++n) {
        m_PartStart[n] = m_PartEnd[n] = kNotInUse;
        m_PartLength[n] = 0;
        std::snprintf(name, sizeof name, "QMP Partition %d Start", int(n + 1));
        m_api_p->SpecialFeatureGet(name, &m_PartStart[n]);
        std::snprintf(name, sizeof name, "QMP Partition %d End", int(n + 1));
        m_api_p->SpecialFeatureGet(name, &m_PartEnd[n]);
        std::snprintf(name, sizeof name, "QMP Partition %d Length", int(n + 1));
        m_api_p->SpecialFeatureGet(name, &m_PartLength[n]);
    }
}

// Settings the header or the gaps cannot use are refused before any block
// flag changes: the header translates the start of partition 1 and the ends
// of partitions 1 to 9, so an absent (all ones) or out-of-device value would
// wrap into a wrong header; a used length that runs past the next
// partition's start (or the device end) leaves a negative gap.
void BBMgr_Skip_Avaya::RefuseHeaderThatCannotBeBuilt() {
    if (m_PartStart[0] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    for (u32 n = 0; n < kHeaderEntries; ++n)
        if (m_PartEnd[n] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    for (u32 n = 0; n < kPartitions; ++n) {
        if (!InUse(n)) continue;
        if (m_PartStart[n] >= m_dev_blocks)
            ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Partition %d start is beyond the device", int(n + 1));
        const u64 usedEnd = u64(m_PartStart[n]) + m_PartLength[n];
        const u64 nextStart = (n + 1 < kPartitions && InUse(n + 1)) ? m_PartStart[n + 1] : m_dev_blocks;
        if (usedEnd > nextStart)
            ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Partition %d length runs past the start of the next partition",
                        int(n + 1));
    }
}

void BBMgr_Skip_Avaya::DeselectGaps() {
    for (u32 n = kPartitions; n-- > 0;) {
        u32 gap = 0;
        const bool previousInUse = n > 0 && InUse(n - 1);
        const u32 previousEnd = previousInUse ? m_PartStart[n - 1] + m_PartLength[n - 1] : 0;
        if (!InUse(n)) {
            if (previousInUse) {
                gap = m_dev_blocks - previousEnd;
                for (u32 b = m_dev_blocks; b-- > m_dev_blocks - gap;) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
            }
        } else {
            if (n == kPartitions - 1)
                for (u32 b = m_dev_blocks; b-- > m_PartStart[n] + m_PartLength[n];) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
            gap = n == 0 ? m_PartStart[0] : m_PartStart[n] - previousEnd;
            for (u32 b = m_PartStart[n]; b-- > m_PartStart[n] - gap;) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
        }
        m_PartGap[n] = gap;
        m_api_p->CommitBlockFlags();
    }
}

void BBMgr_Skip_Avaya::CheckContiguous() {
    if (!InUse(0)) return;
    for (u32 k = 1; k < kPartitions && InUse(k - 1); ++k) {
        if (!InUse(k) || m_PartStart[k] == m_PartEnd[k - 1] + 1) continue;
        m_api_p->EventLogPost("BBMgr_Skip_Avaya::Initialize===> Partition table check failed!");
        EventLogPostf("Partition %d start %d not contiguous with Parition %d end %d\n", int(k), int(m_PartStart[k]),
                      int(k - 1), int(m_PartEnd[k - 1]));
        ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    }
}

void BBMgr_Skip_Avaya::AllocateBuffers() {
    // Filled once, when first taken; later power-ups rebuild them.
    if (!m_HeadBuf) {
        m_HeadBuf.Allocate(*m_api_p, kHeaderBufferBytes, BB_HERE, "Out of memory for the partition headers");
        std::memset(m_HeadBuf, 0, MAX_SOCKETS * kHeaderBytes);
    }
    if (!m_PageBuf.size()) {
        m_PageBuf.Allocate(*m_api_p, m_page_bytes + kPageSlack, BB_HERE, "Out of memory for the header pages");
        for (int s = 0; s < MAX_SOCKETS; ++s) std::memset(m_PageBuf[s], 0xFF, m_page_bytes + kPageSlack);
    }
}

bool BBMgr_Skip_Avaya::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    GenerateHead();
    return false;
}

u32 BBMgr_Skip_Avaya::NumBlocksProgGet() {
    const u32 guaranteedGood = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < guaranteedGood ? m_img_blocks : guaranteedGood;
}

u32 BBMgr_Skip_Avaya::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_Avaya::GenerateHead() {
    const u32 b = m_blocksize;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u32 physical[MAX_SOCKETS];
        auto device = [&](u32 logical) {
            BlockNumTranslate(logical, physical);
            return physical[s];
        };
        u8* head = m_HeadBuf + s * kHeaderBytes;
        std::memset(head, 0, kHeaderBytes);
        ByteOrder::PutLe32(head + 0, kHeaderMagic);
        ByteOrder::PutLe32(head + 4, kHeaderEntries);
        u32 start = device(m_PartStart[0]) * b;
        u32 span = (device(m_PartEnd[0]) - device(m_PartStart[0]) + 1) * b;
        for (u32 j = 0; j < kHeaderEntries; ++j) {
            if (j > 0) {
                start += span;
                span = (device(m_PartEnd[j]) - start / b + 1) * b;
            }
            u8* entry = head + 8 + 28 * j;
            ByteOrder::PutLe32(entry + 0, start);
            ByteOrder::PutLe32(entry + 4, m_PartLength[j] * b);
            ByteOrder::PutLe32(entry + 8, span);
            std::strncpy(reinterpret_cast<char*>(entry + 12), kEntryNames[j], 16);
        }
    }
    return 0;
}

void BBMgr_Skip_Avaya::BuildHeaderPage(int socket) {
    u8* page = m_PageBuf[socket];
    u8* spare = page + m_main_bytes;
    std::memset(page, 0xFF, m_page_bytes);
    std::memcpy(page, m_HeadBuf + socket * kHeaderBytes, kHeaderBytes);
    spare[1] = 0x85;
    spare[2] = 0x19;
    for (u32 q = 0; q < 4; ++q)
        bch_ecc(page + q * (m_main_bytes / 4), 512, spare + q * (m_spare_bytes / 4) + kQuarterParityAt,
                int(kParityBytes), 8);
}

void BBMgr_Skip_Avaya::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                   ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    if (block != 0 || page != 0) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        BuildHeaderPage(s);
        data[s] = m_PageBuf[s];
    }
}

int BBMgr_Skip_Avaya::bch_ecc(const u8* data, int len, u8* ecc, int eccBytes, int t) {
    const int messageBits = 4096 + 8 * eccBytes - 13 * t;
    const bool knownCode = (t == 4 && eccBytes == 7) || (t == 8 && eccBytes == 13) || (t == 12 && eccBytes == 20);
    if (!knownCode || len != messageBits / 8) return -1;
    const u32 padBits = u32(messageBits - 8 * len);
    const BchEncoder::Packing packing{true, true, u8(padBits), false};
    auto encode = [&](BchEncoder encoder) {
        encoder.Feed(data, u32(len));
        encoder.FeedZeroBits(padBits);
        encoder.Finish(ecc, packing);
    };
    if (t == 4) encode(BchEncoder(kBchGf13T4));
    if (t == 8) encode(BchEncoder(kBchGf13T8));
    if (t == 12) encode(BchEncoder(kBchGf13T12));
    return 0;
}
