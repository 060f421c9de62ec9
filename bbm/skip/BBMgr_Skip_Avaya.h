// Scheme "Skip Avaya": the plain skip layout, plus a partition header on
// page 0 of image block 0 that gives the byte offsets of nine partitions on
// each socket's own device, protected by BCH parity in the spare area.
// Image blocks between the used length of one partition and the start of
// the next are not programmed.
#pragma once

#include "BBMgr_Skip.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_Skip_Avaya : public BBMgr_Skip {
    BB_SCHEME_CLASS(BBMgr_Skip_Avaya, BBMgr_Skip)

    static constexpr u32 kPartitions = 16;
    static constexpr u32 kHeaderEntries = 9;
    static constexpr u32 kHeaderBytes = 428;
    static constexpr u32 kNotInUse = 0xFFFFFFFF;

    ~BBMgr_Skip_Avaya() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;

    // BCH parity over GF(2^13) with x^13 + x^4 + x^3 + x + 1 in a fixed
    // codeword of 512 data bytes plus the eccBytes parity field: (t, eccBytes)
    // is (4, 7), (8, 13) or (12, 20) and len must be 512. The field is the
    // zero bits that pad the message to the codeword, then the remainder
    // from its highest coefficient, bit 7 first. Answers 0, or -1 (ecc
    // untouched) for any other combination.
    static int bch_ecc(const u8* data, int len, u8* ecc, int eccBytes, int t);

    // Index n = setting number - 1.
    u32 m_PartStart[kPartitions];   // kNotInUse = partition not in use
    u32 m_PartEnd[kPartitions];     // last image block, kNotInUse = not set
    u32 m_PartLength[kPartitions];  // image blocks in use
    u32 m_PartGap[kPartitions];     // image blocks below partition n deselected
    u32 m_blocksize;                // main-area bytes of one block
    SocketBuffers<u8> m_PageBuf;
    HostBuffer<u8> m_HeadBuf;       // four headers, one per socket index

private:
    bool InUse(u32 n) const { return m_PartStart[n] != kNotInUse; }
    void ReadPartitions();
    void RefuseHeaderThatCannotBeBuilt();
    void DeselectGaps();
    void CheckContiguous();
    void AllocateBuffers();
    int GenerateHead();
    void BuildHeaderPage(int socket);
};
