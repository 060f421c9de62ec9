// Scheme "Datalight FlashFX Pro 3.0": a user area from block 0 and a reserved
// area of 24 blocks per 1024 at the top of the device. Image block b goes to
// device block b; a bad user block is replaced by a good reserved block taken
// from the top down. Each socket carries two header blocks, the highest pair
// of adjacent good reserved blocks, whose page 0 holds the block map page
// (FFX3BlockMapPage) naming every replacement; the other header pages stay
// erased. The image's last reserved-area-sized part is not written: the two
// header blocks take its first two logical blocks.
//
// The base of the FlashFX 4.1 schemes, which add to the header page's spare
// area. Only the construction geometry is used, so a composite scheme can
// build the class over part of a device.
#pragma once

#include "BadBlockMgr.h"
#include "FFX3BlockMapPage.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgrDatalight_v3 : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgrDatalight_v3, BadBlockMgr)

    BBMgrDatalight_v3(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgrDatalight_v3() override;

    // Sizes the areas (the reserved size also limits the bad-block lists),
    // refuses layouts the device cannot hold, allocates the page buffers and
    // selects the two header blocks for programming.
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    // The user part of the image and the two header blocks.
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Header blocks are always written with their spare area.
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    // User pages from the image; header page 0 per socket, other header pages erased.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    // 16-bit devices only.
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    // Builds every socket's block map and both header pages; fails the
    // sockets it cannot serve. True = no socket left.
    virtual bool BMPBufferGenerate();
    // Fills one socket's map (FFX3BlockMapPage entries) and the replacement
    // of each bad user block (its list entry's aux; kNoBlock while none),
    // and answers the device block of header copy 1. Records in
    // m_MapFault[socket] what it could not place.
    virtual u32 BlockMapGenerate(int socket, u32* map, bool fromTop);

    // Sets or clears bit `position` so the value's one bits are odd (odd = 1)
    // or even in number; error 553 for a position outside the value.
    void InsertParityBit(u16& value, int odd, int position);
    void InsertParityBit(u32& value, int odd, int position);
    // The FlashFX 4.1 header code of `count` bytes.
    static u32 DclEccGenerate(const u8* data, u32 count);

    // What BlockMapGenerate could not place on a socket.
    enum MapFault : u8 { kMapComplete = 0, kNoHeaderPair = 1, kReservedAreaFull = 2 };

    u32 m_UBASize = 0;
    u32 m_RBASize = 0;
    u32 m_UBAStart = 0;
    u32 m_BMPIndex = 0;
    u32 m_PageBufBytes = 0;
    SocketBuffers<u8> m_BMPBuf[2];  // the two header copies, [copy][socket]
    HostBuffer<u8> m_BlankPage;
    HostBuffer<u16> m_SpecialBBMark;
    u32 m_LastDevBlock = 0;
    u32 m_BMPBlock[MAX_SOCKETS] = {};
    u8 m_MapFault[MAX_SOCKETS] = {};

protected:
    // The steps of Initialize after the framework's, for a member that sizes
    // its reserved area otherwise: the areas from the reserved size, with
    // the layouts the device cannot hold refused; the page buffers; the two
    // header blocks selected and the flags committed.
    // Errors name `place`, the member's own file.
    void SizeAreas(u32 reservedBlocks, SourcePlace place);
    void AllocHeaderBuffers();
    void SelectHeaderBlocks();
    // The values both header copies carry.
    virtual FFX3BlockMapPage::Fields HeaderFields() const;
    // Header copy (0 or 1) of a header block; error 32 at `place` otherwise.
    u32 HeaderCopy(u32 block, SourcePlace place);
    bool IsHeaderBlock(u32 block) const { return block >= m_BMPIndex; }
    // One event-log line and the socket-fail report; false = no socket left.
    bool FailSocket(int socket, const char* line);
    // The smallest reserved area in which BlockMapGenerate finds a header
    // pair: the pair search leaves out the two lowest reserved blocks.
    virtual u32 MinReservedBlocks() const { return 3; }

private:
    void CheckLayout(SourcePlace place);
    void BuildSpecialMarks();
    void WriteHeaderPages(int socket, const u32* map);
};
