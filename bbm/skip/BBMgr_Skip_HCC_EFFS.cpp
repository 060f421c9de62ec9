#include "BBMgr_Skip_HCC_EFFS.h"

#include <cstring>

#include "ByteOrder.h"
#include "Crc.h"
#include "HammingWordPackings.h"
#include "ose.h"

BB_SCHEME(BBMgr_Skip_HCC_EFFS, "Skip HCC EFFS", 166, BBMgr_Skip_HCC_EFFS)

namespace {

// Fed least significant bit first from register 1 (0x80000000 in normal
// form), reflected polynomial 0x84088000, no final XOR.
constexpr Crc kListCrc(Crc::Model{32, 0x00011021, 0x80000000, true, true, 0});

constexpr u32 kMainBytes = 2048;
constexpr u8 kSignature[4] = {0x42, 0x23, 0x1A, 0xBB};
constexpr u8 kSpareConstant[4] = {0x53, 0x74, 0x98, 0x78};
constexpr u32 kCrcAt = 4;
constexpr u32 kCountAt = 8;
constexpr u32 kEntriesAt = 10;
constexpr u32 kCheckWordAt = kMainBytes + 4;
constexpr u32 kConstantAt = kMainBytes + 8;
constexpr u32 kSpareUsed = 12;

}  // namespace

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS() { dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n"); }

void BBMgr_Skip_HCC_EFFS::Initialize() {
    BadBlockMgr::Initialize();
    if (m_main_bytes != kMainBytes || m_spare_bytes < kSpareUsed)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Skip HCC EFFS needs pages of 2048 bytes and a spare area");
    if (kEntriesAt + 2 * u64(m_blk_bad_max) > kMainBytes)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Bad block list does not fit in one page");
    m_PageBytes = m_page_bytes;
    m_ListPage.Allocate(*m_api_p, m_PageBytes, BB_HERE, "Allocation of bad block list page failed.");
}

bool BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    for (int s = 0; s < MAX_SOCKETS; ++s) BuildListPage(s);
    return stop;
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                      ImagePageInfo& window) {
    if (block != 0 || page != m_pages_per_blk - 1) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_ListPage[s];
}

void BBMgr_Skip_HCC_EFFS::BuildListPage(int socket) {
    u8* page = m_ListPage[socket];
    std::memset(page, 0xFF, m_PageBytes);
    std::memcpy(page, kSignature, sizeof kSignature);
    std::memcpy(page + kConstantAt, kSpareConstant, sizeof kSpareConstant);
    const u32 count = m_bb_listed[socket];
    ByteOrder::PutLe16(page + kCountAt, u16(count));
    for (u32 k = 0; k < count; ++k) ByteOrder::PutLe16(page + kEntriesAt + 2 * k, u16(m_bb_table[socket][k].blk_num));
    CalculateECC_Page63_CRC32(page + kCountAt, kMainBytes - kCountAt, page + kCrcAt);
    CalculateECC_SpareArea(page, kMainBytes, page + kCheckWordAt);
}

void BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(const u8* data, u32 length, u8* out) {
    ByteOrder::PutLe32(out, BitAddressCheckWord(data, length));
}

void BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(const u8* data, u32 length, u8* out) {
    ByteOrder::PutLe32(out, kListCrc.Compute(data, length));
}
