/*
 * Builds a management page and patched copies of the image's address tables for each socket, and
 * translates logical blocks by a region layout that a derived class describes. InitializeLayout
 * takes and checks that layout and reads the tables into the work space. NewDevicesNotify resets
 * pages and copies. BadBlocksReadNotify then places the floating regions, fills the pages and
 * moves the addresses, in that order, because the moves use the region starts just found.
 * BlockNumTranslate uses the same starts, and PageDataGet serves the finished pages and copies in
 * place of image data.
 */
#include "Voicemate2Base.h"

#include <cstring>

#include "ByteOrder.h"
#include "HammingWordPackings.h"

namespace {

constexpr char kFile[] = "..\\Voicemate2Base";
constexpr char kSignature[] = "Voicemate2";
constexpr u32 kSignatureBytes = 10;
constexpr u32 kEntriesAt = 10;         // entries 0 ...
constexpr u32 kGroupEntriesAt = 128;   // entries 100 ...
constexpr u32 kGroupEntry = 100;
constexpr u32 kBadListAt = 256;        // entries 200 ...
constexpr u32 kHalfBytes = 128;        // each half carries its code word in its last four bytes
constexpr u32 kCodeWordBytes = 4;
constexpr u32 kMgmtBlocks[] = {0, 65};
constexpr u32 kAlwaysProgrammed = 65;
constexpr u32 kNoEntry = 0xFFFFFFFF;

// Group layout, by the offset c of a logical block in its group.
constexpr u32 kGroupPairs = 4;       // c 0-3: the two floating pairs
constexpr u32 kGroupTableEnd = 68;   // c 4-67: skipped from the second pair on
constexpr u32 kGroupItems[Voicemate2Base::kGroupTableItems] = {0, 1, 2, 3, 68, 69};
// The address tables of a group and the block of their code words.
constexpr u32 kGroupTables[][2] = {{0, 2}, {1, 3}, {68, 69}};
// The image's own six blocks plus six for each socket: with four sockets, 6 * 5 = 30 slots a
// group.
constexpr u32 kGroupSlots = Voicemate2Base::kGroupTableItems * (1 + MAX_SOCKETS);

}  // namespace

// Image offsets count spare bytes, stored addresses do not. With 64 pages of 2048 + 64 bytes a
// block is 135168 bytes here but 131072 in AddressBytes; mixing the two shifts every block after
// the first.
u32 Voicemate2Base::BlockBytes() const { return m_pages_per_blk * m_PageTotalBytes; }
u32 Voicemate2Base::AddressBytes() const { return m_pages_per_blk * m_PageMainBytes; }
u8* Voicemate2Base::Slot(u32 slot) const { return m_WorkSpace_p + size_t(slot) * BlockBytes(); }
u32 Voicemate2Base::GroupFirstBlock(u32 group) const {
    return m_Layout.groupStart + Layout::kGroupBlocks * group;
}

// The whole device is the range, whatever the image's length; BlockNumTranslate refuses blocks
// that no region covers.
u32 Voicemate2Base::NumBlocksProgGet() { return m_dev_blocks; }
u32 Voicemate2Base::NumBlocksReadGet() { return NumBlocksProgGet(); }

// ---------------------------------------------------------------- set-up

void Voicemate2Base::InitializeLayout(SourcePlace caller) {
    m_PageMainBytes = m_main_bytes;
    m_PageSpareBytes = m_spare_bytes;
    m_PageTotalBytes = m_main_bytes + m_spare_bytes;
    // Cleared first, so counts that DescribeLayout leaves alone are zero and their loops do not
    // run.
    m_Layout = Layout{};
    DescribeLayout(m_Layout);
    // Must come before the allocation and the slot reads, which take their sizes from the numbers
    // checked here.
    RefuseLayoutsThatCannotFit(caller);
    m_MgmtPage_p.Allocate(*m_api_p, m_PageTotalBytes, caller, "Allocation of management page failed.");
    // Sets m_WorkSpace_p, which the ReadSourceSlot calls below write through.
    TakeWorkSpace(caller);
    for (u32 k = 0; k < m_Layout.setCount; ++k)
        for (u32 j = 0; j < kSetItems; ++j) ReadSourceSlot(m_Layout.sets[k].firstBlock + j, m_Layout.sets[k].sourceSlot + j);
    for (u32 g = 0; g < m_Layout.groups; ++g)
        for (u32 i = 0; i < kGroupTableItems; ++i)
            ReadSourceSlot(GroupFirstBlock(g) + kGroupItems[i], m_Layout.groupSourceSlot + kGroupSlots * g + i);
    // Block 65 carries a management page made here, so it is flagged even if the host did not
    // select it.
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, kAlwaysProgrammed, 1);
    m_api_p->CommitBlockFlags();
    BadBlockMgr::Initialize();
}

// The group arithmetic needs the layout's smallest device; the management
// page must hold the longest bad-block list; block addresses and image
// offsets must fit their 32 bits.
void Voicemate2Base::RefuseLayoutsThatCannotFit(SourcePlace caller) {
    if (m_dev_blocks < m_Layout.minBlocks)
        ErrorRaisef(ERR_LAYOUT, caller.line, caller.file, "Voicemate2 layout needs at least %u blocks",
                    unsigned(m_Layout.minBlocks));
    // A page of 2112 bytes has room for (2112 - 256) / 4 = 464 bad blocks.
    if (kBadListAt + 4 * u64(m_blk_bad_max) > m_PageTotalBytes)
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "Voicemate2 management page too small");
    // With blocks of 135168 bytes, 16384 blocks give 2214592512 and pass, while 32768 give
    // 4429185024 and are refused. The product is made in 64 bits so that it cannot wrap.
    if (u64(m_dev_blocks) * m_pages_per_blk * m_PageTotalBytes > 0xFFFFFFFFull)
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "Voicemate2 device too large");
}

void Voicemate2Base::TakeWorkSpace(SourcePlace caller) {
    void* space = nullptr;
    const u32 size = m_api_p->WorkSpaceGet(&space);
    if (!space || size < u64(m_Layout.slots) * BlockBytes())
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Voicemate2 work space too small");
    m_WorkSpace_p = static_cast<u8*>(space);
}

// An image that ends before the block leaves the rest of the slot erased;
// a host that answers with its own buffer is copied from.
void Voicemate2Base::ReadSourceSlot(u32 block, u32 slot) {
    u8* const destination = Slot(slot);
    u8* data = destination;
    u32 got = m_api_p->ImageDataRead(block * BlockBytes(), &data, BlockBytes());
    // A length beyond the slot or a null pointer counts as nothing read. Otherwise the fill length
    // below would wrap round.
    if (got > BlockBytes() || !data) got = 0;
    if (data != destination && got) std::memmove(destination, data, got);
    // Erased words equal kNoEntry, so the rewriting passes over them.
    std::memset(destination + got, 0xFF, BlockBytes() - got);
}

void Voicemate2Base::NewDevicesNotify() {
    // BadBlocksReadNotify writes only the entries it computes and the table words that move.
    // Without this reset a shorter bad-block list would keep the tail of the previous one, and
    // moved addresses would stay in the copies.
    BadBlockMgr::NewDevicesNotify();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u8* page = m_MgmtPage_p[s];
        if (!page) continue;
        std::memset(page, 0xFF, m_PageTotalBytes);
        std::memcpy(page, kSignature, kSignatureBytes);
        Store_Address_Into_Managment_Block(s, 1, kAlwaysProgrammed);
        // Finds the first tail entry before any region is placed: two leading entries, start and
        // end for each region, and the chain's end, less one for each region that does not list
        // its end. Three regions of which one lists its end give 2 + 6 + 1 - 2 = 7.
        // BuildManagementPage reaches the same number by counting, so a change there must be made
        // here too.
        u32 entry = 2 + 2 * m_Layout.floatingCount + 1;
        for (u32 k = 0; k < m_Layout.floatingCount; ++k) entry -= m_Layout.floating[k].listsEnd ? 0 : 1;
        for (u32 t = 0; t < m_Layout.tailCount; ++t, ++entry)
            if (!m_Layout.tail[t].firstGood) Store_Address_Into_Managment_Block(s, entry, m_Layout.tail[t].block);
    }
    // Without a work space there are no source slots to copy from.
    if (!m_WorkSpace_p) return;
    const u32 bytes = BlockBytes();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // Socket 0's copy follows the image's own two blocks, socket 1's follows that, and so on;
        // CopySlot relies on the same spacing.
        for (u32 k = 0; k < m_Layout.setCount; ++k)
            for (u32 j = 0; j < kSetItems; ++j)
                std::memcpy(Slot(m_Layout.sets[k].sourceSlot + kSetItems * (s + 1) + j), Slot(m_Layout.sets[k].sourceSlot + j),
                            bytes);
        for (u32 g = 0; g < m_Layout.groups; ++g)
            for (u32 i = 0; i < kGroupTableItems; ++i) {
                const u32 source = m_Layout.groupSourceSlot + kGroupSlots * g + i;
                std::memcpy(Slot(source + kGroupTableItems * (s + 1)), Slot(source), bytes);
            }
    }
}

// ---------------------------------------------------------------- regions

u32 Voicemate2Base::Assign_Dynamic_Region(int socket, u32 block, u32 count) const {
    // Restarts just past a bad block found in the run, since no run that starts at or before it
    // can avoid it. The list need not be sorted, and each round moves forward. From block 10 with
    // a count of 4 and bad blocks 12 and 15, the start goes to 13 and then to 16.
    for (;;) {
        const u64 end = u64(block) + count;  // one past the run
        u32 lastBad = kNoBlock;
        for (u32 k = 0; k < m_bb_listed[socket]; ++k) {
            const u32 bad = m_bb_table[socket][k].blk_num;
            if (bad >= block && bad < end) lastBad = bad;
        }
        if (lastBad == kNoBlock) return block;
        block = lastBad + 1;
    }
}

u32 Voicemate2Base::Search_Valid_Block(int socket, u32 block) const { return Assign_Dynamic_Region(socket, block, 1); }

const Voicemate2Base::Layout::Region* Voicemate2Base::RegionOf(u32 logical) const {
    // Both bounds are inclusive and the first match wins, so the order of the regions matters if
    // they overlap.
    for (u32 k = 0; k < m_Layout.regionCount; ++k)
        if (logical >= m_Layout.regions[k].first && logical <= m_Layout.regions[k].last) return &m_Layout.regions[k];
    return nullptr;
}

u32 Voicemate2Base::RegionBlock(int socket, const Layout::Region& region, u32 logical) const {
    switch (region.kind) {
        case Layout::Region::SKIP: {
            const u32 block = SkipBlock(socket, logical, region.a);
            // Once bad blocks use up the region's reserve, several logical blocks can share its
            // last block. With b = 64, a result of 65 or 66 becomes 64.
            return block > region.b ? region.b : block;
        }
        case Layout::Region::FIXED:
            return region.a;
        case Layout::Region::FLOATING: {
            // Several regions of equal size can share one record. With a = 2 and b = 3, the eighth
            // logical block (offset 7) is block 1 of floating region 4.
            const u32 offset = logical - region.first;
            return m_RegionStart[socket][region.a + offset / region.b] + offset % region.b;
        }
        case Layout::Region::GROUPS:
            return GroupBlock(socket, logical);
    }
    return kNoBlock;
}

u32 Voicemate2Base::GroupBlock(int socket, u32 logical) const {
    const u32 group = (logical - m_Layout.groupStart) / Layout::kGroupBlocks;
    const u32 first = GroupFirstBlock(group);
    const u32 c = logical - first;
    // These starts come from BuildManagementPage, so a translation before it has run for the
    // socket gives stale places.
    const u32 j = m_GroupPairStart[socket][group][0], k = m_GroupPairStart[socket][group][1];
    if (c < 2) return j + c;
    if (c < kGroupPairs) return k + c - 2;
    u32 block, last;
    if (c < kGroupTableEnd) {
        // Starts right behind the second pair wherever that landed, but still ends at the nominal
        // end. In a group at 1000 with block 1001 bad, the pairs start at 1002 and 1004, c = 4
        // goes to 1006, and c = 67 would reach 1069 and is held at 1067.
        block = SkipBlock(socket, k + c - 2, k + 2);
        last = first + kGroupTableEnd - 1;
    } else {
        // The data area has a fixed start, so bad blocks before it do not shift it.
        block = SkipBlock(socket, logical, first + kGroupTableEnd);
        last = first + Layout::kGroupBlocks - 1;
    }
    return block > last ? last : block;
}

void Voicemate2Base::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    const Layout::Region* region = RegionOf(logical);
    if (!region) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    // Fills in each socket before the range test, so the error comes only after the whole array is
    // written.
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = RegionBlock(s, *region, logical);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (physical[s] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
}

// ---------------------------------------------------------------- management page

void Voicemate2Base::Store_Address_Into_Managment_Block(int socket, u32 entry, u32 block) {
    // Entry 3 goes to byte 22, entry 106 to byte 152 and entry 201 to byte 260.
    const u32 at = entry >= 2 * kGroupEntry   ? kBadListAt + 4 * (entry - 2 * kGroupEntry)
                   : entry >= kGroupEntry ? kGroupEntriesAt + 4 * (entry - kGroupEntry)
                                          : kEntriesAt + 4 * entry;
    // The product fits 32 bits because RefuseLayoutsThatCannotFit has bounded the larger size with
    // spare areas.
    ByteOrder::PutBe32(m_MgmtPage_p[socket] + at, block * AddressBytes());
}

void Voicemate2Base::Store_ECC_Into_Managment_Block(int socket, u32 which, u32 word) {
    // Code word 0 goes to byte 124 and code word 1 to byte 252.
    ByteOrder::PutBe32(m_MgmtPage_p[socket] + kHalfBytes * (which + 1) - kCodeWordBytes, word);
}

void Voicemate2Base::BuildManagementPage(int socket) {
    const int s = socket;
    u32 entry = 0;
    Store_Address_Into_Managment_Block(s, entry++, Search_Valid_Block(s, 1));
    ++entry;  // block 65, written with the page
    // With no floating region the chain's end is simply chainStart.
    u32 cursor = m_Layout.chainStart, end = cursor;
    for (u32 k = 0; k < m_Layout.floatingCount; ++k) {
        const Layout::Floating& region = m_Layout.floating[k];
        // Each search starts where the previous region ended, so one bad block can push back the
        // whole chain. From 66 with sizes 3 and 2 and block 67 bad, the regions start at 68 and
        // 71.
        const u32 start = Assign_Dynamic_Region(s, cursor, region.size);
        m_RegionStart[s][k] = start;
        end = cursor = start + region.size;
        Store_Address_Into_Managment_Block(s, entry++, start);
        if (region.listsEnd) Store_Address_Into_Managment_Block(s, entry++, end);
    }
    Store_Address_Into_Managment_Block(s, entry++, end);
    // The entry number also advances for the fixed blocks, which NewDevicesNotify has already
    // written.
    for (u32 t = 0; t < m_Layout.tailCount; ++t, ++entry) {
        const Layout::TailEntry& tail = m_Layout.tail[t];
        if (tail.firstGood) Store_Address_Into_Managment_Block(s, entry, Search_Valid_Block(s, tail.block));
    }
    // Has to follow the entries of the first half, since a later change there would not match the
    // code word.
    Store_ECC_Into_Managment_Block(s, 0, ManagementCodeWord(m_MgmtPage_p[s], kHalfBytes));

    for (u32 g = 0; g < m_Layout.groups; ++g) {
        const u32 first = GroupFirstBlock(g);
        const u32 j = Assign_Dynamic_Region(s, first, 2);
        // The second pair is looked for only after the first, so the two cannot overlap.
        const u32 k = Assign_Dynamic_Region(s, j + 2, 2);
        const u32 h = Search_Valid_Block(s, first + kGroupTableEnd);
        m_GroupPairStart[s][g][0] = j;
        m_GroupPairStart[s][g][1] = k;
        // Both pair starts, the data area's nominal start, its first two good blocks and the
        // group's end. Group 1 fills entries 106 to 111.
        const u32 values[6] = {j, k, first + kGroupTableEnd, h, Search_Valid_Block(s, h + 1),
                               first + Layout::kGroupBlocks};
        for (u32 i = 0; i < 6; ++i) Store_Address_Into_Managment_Block(s, kGroupEntry + 6 * g + i, values[i]);
    }
    Store_ECC_Into_Managment_Block(s, 1, ManagementCodeWord(m_MgmtPage_p[s] + kHalfBytes, kHalfBytes));

    // The list lies behind both halves, so it can be written after their code words.
    for (u32 m = 0; m < m_bb_listed[s]; ++m)
        Store_Address_Into_Managment_Block(s, 2 * kGroupEntry + m, m_bb_table[s][m].blk_num);
}

// ---------------------------------------------------------------- tables in the image

void Voicemate2Base::PutRewrittenWord(int socket, u32 tableBlock, u32 codeBlock, u32 offset, u32 word) {
    u8* table = Slot(CopySlot(tableBlock, socket)) + offset;
    // The word must be stored first, because the code word is computed from the stored bytes. It
    // goes to the same offset in the code block.
    ByteOrder::PutBe32(table, word);
    ByteOrder::PutBe32(Slot(CopySlot(codeBlock, socket)) + offset, ManagementCodeWord(table, kCodeWordBytes));
}

// Each address names a block of the image's layout; a socket that keeps
// that block elsewhere gets the address moved by the difference.
void Voicemate2Base::RewriteGroupTable(u32 tableBlock, u32 codeBlock) {
    // Read from the image's own slot, never from a socket's copy, so that no address is moved
    // twice.
    const u8* source = Slot(CopySlot(tableBlock, -1));
    const u32 blockAddress = AddressBytes();
    for (u32 offset = 0; offset + 4 <= BlockBytes(); offset += 4) {
        const u32 word = ByteOrder::GetBe32(source + offset);
        if (word == kNoEntry) continue;
        const u32 block = word / blockAddress;
        if (block >= m_dev_blocks)
            ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Voicemate2 table address 0x%08X beyond the device",
                        unsigned(word));
        u32 physical[MAX_SOCKETS];
        BlockNumTranslate(block, physical);
        // The place within the block is kept. With 0x20000 bytes to a block, 0x07D00800 lies in
        // block 1000; if that block sits at 1002 the word becomes 0x07D40800. A move to a lower
        // block works too, as the unsigned difference wraps round and back.
        for (int s = 0; s < MAX_SOCKETS; ++s)
            if (physical[s] != block) PutRewrittenWord(s, tableBlock, codeBlock, offset, word + blockAddress * (physical[s] - block));
    }
}

// A set's addresses all point into the third block of its floating region.
void Voicemate2Base::RewriteSetTable(const Layout::TableSet& set) {
    const u8* source = Slot(set.sourceSlot);
    const u32 blockAddress = AddressBytes();
    for (u32 offset = 0; offset + 4 <= BlockBytes(); offset += 4) {
        const u32 word = ByteOrder::GetBe32(source + offset);
        if (word == kNoEntry) continue;
        const u32 block = word / blockAddress;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            // The block in the word serves only to measure the distance. If it names block 68 and
            // the region starts at 70, the target is 72 and the address moves up by four blocks.
            const u32 target = m_RegionStart[s][set.floatingIndex] + 2;
            if (target != block) PutRewrittenWord(s, set.firstBlock, set.firstBlock + 1, offset, word + blockAddress * (target - block));
        }
    }
}

bool Voicemate2Base::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // Has to finish for every socket first, because RewriteGroupTable translates for all sockets
    // at once.
    for (int s = 0; s < MAX_SOCKETS; ++s) BuildManagementPage(s);
    for (u32 g = 0; g < m_Layout.groups; ++g)
        for (const auto& table : kGroupTables)
            RewriteGroupTable(GroupFirstBlock(g) + table[0], GroupFirstBlock(g) + table[1]);
    for (u32 k = 0; k < m_Layout.setCount; ++k) RewriteSetTable(m_Layout.sets[k]);
    return false;
}

// ---------------------------------------------------------------- pages

u32 Voicemate2Base::CopySlot(u32 block, int socket) const {
    for (u32 k = 0; k < m_Layout.setCount; ++k) {
        const Layout::TableSet& set = m_Layout.sets[k];
        // Block firstBlock + 1 of socket 1 gives sourceSlot + 2 * 2 + 1 = sourceSlot + 5; socket
        // -1 gives the image's own slots.
        if (block >= set.firstBlock && block < set.firstBlock + kSetItems)
            return set.sourceSlot + kSetItems * u32(socket + 1) + (block - set.firstBlock);
    }
    // Tested before the subtraction below, which would wrap for a block in front of the groups.
    if (block < m_Layout.groupStart || m_Layout.groups == 0) return kNoBlock;
    const u32 group = (block - m_Layout.groupStart) / Layout::kGroupBlocks;
    if (group >= m_Layout.groups) return kNoBlock;
    const u32 c = block - GroupFirstBlock(group);
    for (u32 i = 0; i < kGroupTableItems; ++i)
        if (kGroupItems[i] == c)
            return m_Layout.groupSourceSlot + kGroupSlots * group + kGroupTableItems * u32(socket + 1) + i;
    return kNoBlock;
}

void Voicemate2Base::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                 ImagePageInfo& window) {
    // Only page 0 is replaced; the other pages of both blocks take the paths below.
    if (page == 0 && (block == kMgmtBlocks[0] || block == kMgmtBlocks[1])) {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_MgmtPage_p[s];
        return;
    }
    if (m_WorkSpace_p && page < m_pages_per_blk && CopySlot(block, 0) != kNoBlock) {
        mode = DATA_MODE_PER_SOCKET;
        // Slots hold pages with their spare bytes, so the step is the full page size.
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = Slot(CopySlot(block, s)) + size_t(page) * m_PageTotalBytes;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}
