// What the boot-ROM table schemes of this family share: image block b on
// device block b, each listed bad block of a socket replaced by a free
// block of the reserved area (counted down from the block above it, or up
// from its start), the per-socket remap table page in the last page of
// block 0, and the reserved area at the top of the device left out of the
// program selection. A socket fails alone when a bad block the job writes
// gets no replacement on the device, or one that the image also writes. A
// scheme adds its settings and the check bytes of the table page.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class MonahansTableScheme : public BadBlockMgr {
public:
    MonahansTableScheme(const BB_SCHEME_PARAMS& params, u32 markOffset);

    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Each scheme raises the range errors of these two at its own place
    // (BB_MONAHANS_SCHEME_CLASS and BB_MONAHANS_RANGE_CHECKS below).
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override = 0;
    // The start block is not used: the layout has no start of its own.
    virtual void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 start) = 0;
    bool BadBlocksReadNotify() override;

    u32 m_reserved_blks = 0;
    u32 m_next_reserved_blk;
    u8 m_update_ecc = 0;
    SocketBuffers<u32> m_repl_blk;
    SocketBuffers<u8> m_table_page;

protected:
    // The table page in block 0, the rest image data; error 40 at `where`
    // for a page outside the program range.
    void PageDataAt(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window,
                    SourcePlace where);
    // Identity or the socket's replacement; error 40 at `where` for a block
    // at or beyond the device end.
    void TranslateAt(u32 logical, u32 physical[MAX_SOCKETS], SourcePlace where);
    // The replacement area's first block and the block after it.
    struct Area {
        u32 first, end;
    };
    // Replacements are counted down from the area's end, else up from its first block.
    virtual bool CountsDown() const { return true; }
    virtual Area ReplacementArea() const { return {m_next_reserved_blk - m_reserved_blks, m_next_reserved_blk}; }
    // The start of each socket's turn when the tables are built.
    virtual void OnSocketTurn(int socket) { (void)socket; }
    // A table page for a word size other than 1 or 2 keeps 0xFF in its
    // table region; the default only traces it.
    virtual void OnUnsupportedWordSize();
    // Check bytes of a built table page (main area and spare in place).
    virtual void WriteCheckBytes(u8* page) { (void)page; }
    // Block 0 pages below the table page that stay unprogrammed.
    virtual bool LeavesPageUnprogrammed(u32 page) const {
        (void)page;
        return false;
    }

    // Initialize's shared steps, raising at the scheme's place.
    void CheckSpareArea(SourcePlace place);
    void CheckTableFits(SourcePlace place);
    void DeselectReservedTop();
    void AllocateBuffers(SourcePlace place);
    // The boot ROM's code covers a 2048-byte main area and 32 spare bytes.
    void CheckBootRomPage(SourcePlace place);
    // The boot ROM's BCH check bytes in spare bytes 32..61 (16-bit devices:
    // coded over the pair-exchanged page, stored pair by pair).
    void WriteBootRomCheckBytes(u8* page) const;
    // `ecc` (6 bytes per 512-byte piece k) into spare 40 + 6k.., pair-exchanged when `swap`.
    void PutSixBytePieceCodes(u8* page, const u8 ecc[6], u32 piece, bool swap) const;

private:
    bool BuildSocketTable(int socket);
    void AssignReplacements(int socket);
    bool FailSocket(int socket, const char* line);
    // Whether the job writes image data on device block `block` of a socket
    // that does not list it bad.
    bool ProgramsImageOn(u32 block);
    // False, with the event-log line in `line`, when a bad block the job
    // writes has no replacement on the device, one the image also writes,
    // or none in the table.
    bool ReplacementsServeTheImage(int socket, char* line, u32 lineBytes);

    u32 m_replaced[MAX_SOCKETS] = {};  // entries of m_repl_blk that hold a replacement
};

// Opens the body of a scheme class of this family: the registration form and
// the two operations that BB_MONAHANS_RANGE_CHECKS defines in its file.
#define BB_MONAHANS_SCHEME_CLASS(CLASS, BASE)                                                                    \
    BB_SCHEME_CLASS(CLASS, BASE)                                                                                 \
    using MonahansTableScheme::BlockNumTranslate;                                                                \
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 start) override;                          \
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;

// Defines, in a scheme's file, the two operations whose range errors (40)
// carry that file and the line of this macro's use: the scheme's own place.
#define BB_MONAHANS_RANGE_CHECKS(CLASS)                                                            \
    void CLASS::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32) {                   \
        TranslateAt(logical, physical, BB_HERE);                                                   \
    }                                                                                              \
    void CLASS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],         \
                            ImagePageInfo& window) {                                               \
        PageDataAt(block, page, mode, data, window, BB_HERE);                                      \
    }
