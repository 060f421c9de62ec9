#include "HostBuffer.h"

void HostBlock::Allocate(FlashProgAPI& api, u32 bytes, SourcePlace where, const char* message, u32 code) {
    if (m_data && m_api == &api && m_bytes == bytes) return;
    Release();
    m_data = api.MemAlloc(bytes);
    if (!m_data) api.ExceptionThrow(code, where.line, where.file, message);
    m_api = &api;
    m_bytes = bytes;
}

void HostBlock::Release() {
    if (m_data) m_api->MemFree(m_data);
    m_data = nullptr;
    m_bytes = 0;
}
