// Scheme "GBBM v2.2 for SMD Image Format": the reserved-block layout with six
// control blocks per socket (RBA blocks 1 to 4, the two highest good blocks):
// two unlocked PCB pages in RBA blocks 3 and 4 that name each other, the
// locked PCB in top block 1 with the XSRPARTI partition page from numbered
// settings, remap tables of up to four sectors, and on 8-bit 2048-byte pages
// an EPIA page from text settings. On 2048-byte pages every sector served
// carries its own three-byte code in its spare piece.
#pragma once

#include "BBMgr_GBBMBase.h"
#include "SchemeRegistration.h"

class BBMgr_GBBM22_SMDImageFormat : public BBMgr_GBBMBase {
    BB_SCHEME_CLASS(BBMgr_GBBM22_SMDImageFormat, BBMgr_GBBMBase)

    BBMgr_GBBM22_SMDImageFormat(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_GBBM22_SMDImageFormat() override;

    // Reads the partition, layout and EPIA settings, checks the layout and
    // selects the six control blocks for programming and erasing.
    void Initialize() override;

protected:
    const GbbmLayout& Layout() const override;
    // The partitions read, unchanged.
    void BuildPartitionEntries() override;
    u32 PcbNamedBlock(u32 kind, int s) override;
    void BuildPageContent(u32 kind, int s, u8* page, SourcePlace caller) override;
    u8* SixBlockLargePage(u32 k, u32 page, int s) override;
    // Initialize with the errors placed in the caller's file.
    void InitializeLayout(SourcePlace caller);

    const char* m_epiaInfo1 = nullptr;  // the host's texts, valid for the job
    const char* m_epiaInfo2 = nullptr;
    u32 m_epiaId = 0;
    u32 m_epiaSize = 0;

private:
    // One position of a large page: the sector, the buffer whose spare piece
    // it takes and the sector its code is computed over (null: 0xFF).
    struct Position {
        const u8* sector;
        const u8* pieceOf;
        const u8* codeOver;
    };
    u8* AssembleCoded(int s, const Position (&positions)[4]);
    u8* LargeTablePageCoded(int s, bool locked);
    u8* LargePcbPageCoded(u32 k, int s);
};
