// What the two skip schemes with required good blocks share: a protected
// range of device blocks in which no bad block is allowed (a socket with
// one fails at power-up instead of having it skipped), the plain skip
// placement outside it, large-page devices only, and a mark-code list that
// is built but not handed to the engine (the engine reads the marks its
// default way).
//
// Not a scheme of its own: it registers nothing and writes no destructor
// trace.
#pragma once

#include "SkipMarkListBase.h"

class SkipRequiredGoodBase : public SkipMarkListBase {
public:
    using SkipMarkListBase::SkipMarkListBase;

    u32 m_RequiredGoodStart = 0;  // first protected block
    u32 m_RequiredGoodCount = 0;  // protected blocks

protected:
    // The base set-up and the large-page check (error 553 at `where`).
    void InitializeLargePage(SourcePlace where);
    // Builds the list once: all codes IGNORE but the end code; on 8-bit
    // devices `eightBitCode` at each of `words`; on 16-bit devices
    // WORD_ERASED at word 0. Other widths are error 553 at `where`.
    void MarkListBuild(const u32* words, u32 count, u16 eightBitCode, SourcePlace where);
    // A bad block inside the range fails its sockets (`traceFormat` names
    // the block and the range's first and last block); others are listed as
    // the base lists them. 1 when no socket is left.
    int ReportOutsideRange(u16 socketMask, u32 block, const char* traceFormat, SourcePlace where);
};
