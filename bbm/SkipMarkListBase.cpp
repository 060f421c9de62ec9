#include "SkipMarkListBase.h"

SkipMarkListBase::~SkipMarkListBase() {
    if (m_SpecialBBmark_p) m_api_p->MemFree(m_SpecialBBmark_p);
    m_SpecialBBmark_p = nullptr;
}

u16* SkipMarkListBase::GetSpecialBBmark() { return m_SpecialBBmark_p; }

void SkipMarkListBase::MarkListAllocate(u32 entries, SourcePlace where) {
    m_SpecialBBmark_p = static_cast<u16*>(m_api_p->MemAlloc(entries * 2));
    if (!m_SpecialBBmark_p) ErrorRaise(ERR_SETTINGS, where.line, where.file, "Not enough memory for the bad block mark codes");
    for (u32 k = 0; k + 1 < entries; ++k) m_SpecialBBmark_p[k] = SpecialBBmarkCodes::IGNORE;
    m_SpecialBBmark_p[entries - 1] = SpecialBBmarkCodes::END;
}

