// What the two Voicemate2 schemes share. The device is cut into fixed
// regions; inside each the image skips bad blocks (clamped to the region's
// last block), some small regions float to the first run of good blocks
// after their nominal place, and groups of 398 blocks at the device end hold
// two floating pairs, a table area and a data area. Page 0 of logical
// blocks 0 and 65 is the socket's management page, which tells the target
// where every region starts on that device; block-address tables inside the
// image are rewritten per socket (in copies kept in the host's work space)
// to point at the blocks the socket really uses.
//
// A member states its layout in a Layout record (DescribeLayout).
// Not a scheme of its own: it registers nothing. Its set-up errors name the
// member's place; its translation errors name this file.
#pragma once

#include "BBMgr_Skip.h"
#include "SocketBuffers.h"

class Voicemate2Base : public BBMgr_Skip {
public:
    // A Voicemate2 layout for a device of D blocks.
    struct Layout {
        static constexpr u32 kMaxRegions = 12;
        static constexpr u32 kMaxFloating = 10;
        static constexpr u32 kMaxTail = 8;
        static constexpr u32 kMaxGroups = 6;
        static constexpr u32 kMaxTableSets = 3;
        static constexpr u32 kGroupBlocks = 398;

        // Logical blocks first..last and where they go.
        struct Region {
            enum Kind : u8 {
                SKIP,      // skip translation from `a`, clamped to block `b` (kNoBlock: not clamped)
                FIXED,     // block `a` for every logical block
                FLOATING,  // floating regions from index `a`, `b` blocks each
                GROUPS,    // the 398-block groups
            };
            u32 first, last;
            Kind kind;
            u32 a, b;
        };
        // One floating region: its size, and whether the management page lists
        // its end after its start.
        struct Floating {
            u32 size;
            bool listsEnd;
        };
        // A management-page entry after the floating regions: a block, or the
        // first good block at or after it.
        struct TailEntry {
            u32 block;
            bool firstGood;
        };
        // Two image blocks (an address table and its code words) whose copies
        // the work space holds: socket s's copy of block firstBlock + j is in
        // slot sourceSlot + 2 (s + 1) + j, the image's own in sourceSlot + j.
        // Group tables are kept the same way, six blocks to a copy, from
        // groupSourceSlot + 30 g.
        struct TableSet {
            u32 firstBlock;
            u32 sourceSlot;
            u32 floatingIndex;  // the region whose third block the set's addresses name
        };

        Region regions[kMaxRegions];
        u32 regionCount;
        u32 chainStart;  // where the first floating region is looked for
        Floating floating[kMaxFloating];
        u32 floatingCount;
        TailEntry tail[kMaxTail];
        u32 tailCount;
        u32 groupStart;  // G
        u32 groups;
        u32 groupSourceSlot;  // slot of group 0's first source block
        TableSet sets[kMaxTableSets];
        u32 setCount;
        u32 slots;      // work-space slots of one block each
        u32 minBlocks;  // the smallest device the layout fits
    };

    using BBMgr_Skip::BBMgr_Skip;

    static constexpr u32 kGroupTableItems = 6;  // E + {0, 1, 2, 3, 68, 69}
    static constexpr u32 kSetItems = 2;

    // Fresh management pages and per-socket table copies.
    void NewDevicesNotify() override;
    // The base checks; then the management pages and the rewritten tables.
    bool BadBlocksReadNotify() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;

    // V(b): the first block at or after b that is not a listed bad block.
    u32 Search_Valid_Block(int socket, u32 block) const;
    // R(n, b): the first block at or after b that starts a run of n blocks
    // without a listed bad block.
    u32 Assign_Dynamic_Region(int socket, u32 block, u32 count) const;

    SocketBuffers<u8> m_MgmtPage_p;
    u32 m_RegionStart[MAX_SOCKETS][Layout::kMaxFloating] = {};
    u32 m_GroupPairStart[MAX_SOCKETS][Layout::kMaxGroups][2] = {};
    u8* m_WorkSpace_p = nullptr;
    u32 m_PageMainBytes = 0, m_PageSpareBytes = 0, m_PageTotalBytes = 0;

protected:
    // Reads the member's settings and states its layout for this device.
    virtual void DescribeLayout(Layout& layout) = 0;
    // Pages, settings, the image's tables into the work space; block 65 is
    // always programmed. The refusals name the member's place `caller`.
    void InitializeLayout(SourcePlace caller);

private:
    u32 BlockBytes() const;     // B: a block with its spare areas
    u32 AddressBytes() const;   // A: a block of main areas only
    u8* Slot(u32 slot) const;
    u32 GroupFirstBlock(u32 group) const;
    u32 RegionBlock(int socket, const Layout::Region& region, u32 logical) const;
    u32 GroupBlock(int socket, u32 logical) const;
    const Layout::Region* RegionOf(u32 logical) const;
    // The work-space slot of socket s's copy of image block `block`
    // (socket -1: the image's own), or kNoBlock when no copy is kept.
    u32 CopySlot(u32 block, int socket) const;

    void RefuseLayoutsThatCannotFit(SourcePlace caller);
    void TakeWorkSpace(SourcePlace caller);
    void ReadSourceSlot(u32 block, u32 slot);
    void Store_Address_Into_Managment_Block(int socket, u32 entry, u32 block);
    void Store_ECC_Into_Managment_Block(int socket, u32 which, u32 word);
    void BuildManagementPage(int socket);
    void RewriteGroupTable(u32 tableBlock, u32 codeBlock);
    void RewriteSetTable(const Layout::TableSet& set);
    void PutRewrittenWord(int socket, u32 tableBlock, u32 codeBlock, u32 offset, u32 word);

    Layout m_Layout = {};
};
