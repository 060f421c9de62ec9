// Scheme "Skip_MX51": the boot-area scheme for 4096 + 224-byte pages: the
// skip map and the top four boot blocks, a four-page boot area in 538-byte
// sectors with BCH check bytes, a per-socket bad-block list page (BADT)
// patched into the image, and a mark list for the engine.
#pragma once

#include "HostBuffer.h"
#include "SchemeRegistration.h"
#include "SkipBootAreaBase.h"

class BBMgr_Skip_MX51 : public SkipBootAreaBase {
    BB_SCHEME_CLASS(BBMgr_Skip_MX51, SkipBootAreaBase)

    BBMgr_Skip_MX51(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_Skip_MX51() override;

    static constexpr u32 kAreaBytes = 17280;
    static constexpr u32 kMarkCodes = 200;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    bool HasSpecialBBmark() override { return true; }
    u16* GetSpecialBBmark() override { return m_SpecialBBmark_p; }

    HostBuffer<u16> m_SpecialBBmark_p;
    u32 m_badt_blk;
    bool m_has_badt;
    SocketBuffers<u8> m_page_buf;

protected:
    AreaLayout Area() const override { return {kAreaBytes, 4, 26}; }
    void OnBadSignature() override;

private:
    void FindBadtBlock();
    void BuildMarkCodes();
    // False when the host reports that no socket is left.
    bool BuildBadtPage(int socket, const u8* imagePage);
};
