#include "PageStore.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sim {

PageStore::PageStore(u32 pageBytes) : m_pageBytes(pageBytes), m_pagesPerChunk(kChunkBytes / pageBytes) {}

PageStore::~PageStore() {
    for (u8* chunk : m_chunks) std::free(chunk);
}

u8* PageStore::Take() {
    if (!m_free.empty()) {
        u8* page = m_free.back();
        m_free.pop_back();
        return page;
    }
    if (m_chunks.empty() || m_usedInLastChunk == m_pagesPerChunk) {
        void* chunk = std::aligned_alloc(kChunkBytes, kChunkBytes);
        if (!chunk) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        // Advice only: without large pages the chunk works the same.
        madvise(chunk, kChunkBytes, MADV_HUGEPAGE);
#endif
        m_chunks.push_back(static_cast<u8*>(chunk));
        m_usedInLastChunk = 0;
    }
    return m_chunks.back() + m_pageBytes * m_usedInLastChunk++;
}

}  // namespace sim
