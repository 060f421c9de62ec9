#include "SkipExtraBlockBase.h"

#include <cstdio>

u32 SkipExtraBlockBase::NumBlocksProgGet() { return BBMgr_Skip::NumBlocksProgGet() + 1; }

void SkipExtraBlockBase::RefuseCountBeyondDevice(SourcePlace where) {
    if (NumBlocksProgGet() > m_dev_blocks)
        ErrorRaisef(ERR_LAYOUT, where.line, where.file, "%u image blocks do not fit on %u device blocks",
                    NumBlocksProgGet(), m_dev_blocks);
}

bool SkipExtraBlockBase::FailSocketsReaching(u32 logical, u32 endBlock, const char* format) {
    bool stop = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!(ActiveSocketMask() & (1u << s)) || SkipBlock(s, logical, 0) < endBlock) continue;
        char line[100];
        std::snprintf(line, sizeof line, format, int(SocketNumChange(s + 1)));
        stop |= FailSocket(s, line);
    }
    return stop;
}

bool SkipExtraBlockBase::FailSocket(int socket, const char* line) {
    m_api_p->EventLogPost(line);
    return !m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
}

u32 SkipExtraBlockBase::LastProgrammedImageBlock(u32 count) const {
    for (u32 logical = count < m_img_blocks ? count : m_img_blocks; logical-- > 0;)
        if (m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, logical)) return logical;
    return kNoBlock;
}
