// A skip scheme that hands the engine a mark-code list of its own
// (SpecialBBmarkCodes, one code per spare word from word 0, ended by END).
// The list comes from the host's allocator once and is kept across
// Initialize calls; the destructor returns it.
//
// Not a scheme of its own: it registers nothing and writes no destructor
// trace.
#pragma once

#include "SkipSchemeBase.h"

class SkipMarkListBase : public SkipSchemeBase {
public:
    using SkipSchemeBase::SkipSchemeBase;
    ~SkipMarkListBase() override;

    // The list, or null before Initialize built it.
    u16* GetSpecialBBmark() override;

    u16* m_SpecialBBmark_p = nullptr;

protected:
    // Takes a list of `entries` codes (at least 1), every code IGNORE but
    // the last, END. Error 553 at `where` when the host has no memory.
    void MarkListAllocate(u32 entries, SourcePlace where);
};
