// Scheme "Datalight FlashFX Pro 3.3": the top "BB: max allowed" + 2 blocks
// form the reserved area; every other image block stays on its own device
// block, a bad one replaced by a good reserved block taken from the top down.
// The two highest good blocks are the header blocks: one receives the header
// image block with its main area replaced by the "dBBM5.00" block map
// (DbbmBlockMap), the other is named in the map and kept free.
//
// The base of the BCM5892 and Tera forms, which write the header page's
// spare area (WriteHeaderSpare) and, for Tera, place the header on the
// highest good block and take the last image block for it.
#pragma once

#include "BadBlockMgr.h"
#include "DbbmBlockMap.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgrDatalight_v33 : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgrDatalight_v33, BadBlockMgr)

    // The form's differences from this one.
    struct Form {
        u32 badMaxPer1024;     // default "BB: max allowed" per 1024 device blocks
        u32 headerFromTop;     // header image block = image blocks - this
        bool headerOnHighest;  // the header page on the highest good block
    };

    BBMgrDatalight_v33(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgrDatalight_v33() override;

    // Reads the settings, sizes the map, refuses layouts the device cannot
    // hold, allocates the buffers and deselects the reserved image blocks.
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Image pages; the map pages of the header image block per socket.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;

    // Builds every served socket's block map. True = no socket left.
    virtual bool BMPBufferGenerate();

    u32 m_ReservedAreaBlocks = 0;
    u32 m_SerialNumber = 0;
    u32 m_MapBytes = 0;
    SocketBuffers<u8> m_MapBuf;
    SocketBuffers<u8> m_HdrPageBuf;
    u32 m_HeaderPhyBlock[MAX_SOCKETS] = {};
    u32 m_HeaderPhyBlockNext[MAX_SOCKETS] = {};
    bool m_SocketRefused[MAX_SOCKETS] = {};

protected:
    BBMgrDatalight_v33(const BB_SCHEME_PARAMS& params, u32 markOffset, const Form& form);

    u32 HeaderImageBlock() const { return m_img_blocks - m_Form.headerFromTop; }
    bool IsMapPage(u32 block, u32 page) const;
    // The form's own spare fields of a map page, written in the target's
    // byte order (on a 16-bit device the page's byte pairs are exchanged
    // around the call). None here.
    virtual bool WritesHeaderSpare() const { return false; }
    virtual void WriteHeaderSpare(u8* page) { (void)page; }
    // The three inverted NANDCalcSwEcc bytes of each 512-byte main sector at
    // spare offsets from + 3t.
    void WriteSectorCodes(u8* page, u32 from) const;
    u32 Sectors() const { return m_main_bytes / 512; }
    // A program job (host job type 1) fetches the map pages; other jobs
    // never build them, so a spare form they lack does not stop them.
    bool JobProgramsMapPages() const { return m_api_p->JobTypeGet() == 1; }

private:
    void ReadSettings();
    void CheckLayout();
    void AllocateBuffers();
    void DeselectReservedBlocks();
    DbbmBlockMap::Fields MapFields(int socket) const;
    // True: the socket is served; false: it was failed (fine = the host keeps a socket).
    bool FindHeaderBlocks(int socket, bool& fine);
    bool AssignReplacements(int socket, bool& fine);
    // A device block the image does not program: the scheme may place there.
    bool IsFreeOfImage(u32 block) const;
    u32 HighestGoodAtOrBelow(int socket, u32 block, bool& moved) const;
    bool Listed(int socket, u32 block) const;
    bool IsHeaderBlockOf(int socket, u32 block) const;
    bool FailSocket(int socket, const char* line, bool& fine);

    Form m_Form;
};
