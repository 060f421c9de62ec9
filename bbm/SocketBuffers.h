// One host buffer per socket index, returned to the host when the scheme
// goes:
//
//     SocketBuffers<u8> m_tablePage;                              // a field
//     m_tablePage.Allocate(*m_api_p, m_page_bytes, BB_HERE, "…"); // 553 on null
//     u8* page = m_tablePage[s];
#pragma once

#include "HostBuffer.h"

template <class T = u8>
class SocketBuffers {
public:
    // `count` elements of T for every socket index; a buffer of that size
    // already held is kept (schemes allocate at each power-up). A null
    // answer raises `code` with `message` at `where`.
    void Allocate(FlashProgAPI& api, u32 count, SourcePlace where, const char* message, u32 code = ERR_SETTINGS) {
        for (auto& buffer : m_buffers) buffer.Allocate(api, count, where, message, code);
    }
    void Release() {
        for (auto& buffer : m_buffers) buffer.Release();
    }

    T* operator[](int socket) const { return m_buffers[socket].get(); }
    // Elements per socket (0 before Allocate).
    u32 size() const { return m_buffers[0].size(); }

private:
    HostBuffer<T> m_buffers[MAX_SOCKETS];
};
