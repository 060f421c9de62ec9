/*
 * Hands out pages from chunks and counts the holders of each in a header just before its bytes.
 * Store shares a recent equal page or fills one from Take; Writable and Give drop or split
 * holdings. Memory returns to the system only in the destructor, so pages must not outlive the
 * store.
 */
#include "PageStore.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sim {

// Slots are rounded up to 16 bytes to keep pages aligned: 2048-byte pages need 2064 bytes, and
// 1016 fit in a chunk.
PageStore::PageStore(u32 pageBytes)
    : m_pageBytes(pageBytes),
      m_slotBytes((kHeaderBytes + pageBytes + 15) / 16 * 16),
      m_pagesPerChunk(kChunkBytes / m_slotBytes) {}

PageStore::~PageStore() {
    for (u8* chunk : m_chunks) std::free(chunk);
}

u8* PageStore::Take() {
    u8* page;
    if (!m_free.empty()) {
        page = m_free.back();
        m_free.pop_back();
    } else {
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
        page = m_chunks.back() + m_slotBytes * m_usedInLastChunk++ + kHeaderBytes;
    }
    Holders(page) = 1;
    return page;
}

const u8* PageStore::Store(const u8* contents) {
    for (const u8* candidate : m_recent) {
        if (candidate && std::memcmp(candidate, contents, m_pageBytes) == 0) {
            ++Holders(candidate);
            return candidate;
        }
    }
    u8* page = Take();
    std::memcpy(page, contents, m_pageBytes);
    m_recent[m_nextRecent] = page;
    m_nextRecent = (m_nextRecent + 1) % kRecent;
    return page;
}

u8* PageStore::Writable(const u8* page) {
    if (Holders(page) == 1) {
        // It may change now: no longer a candidate for sharing.
        Forget(page);
        return const_cast<u8*>(page);
    }
    // The other holders keep the original unchanged.
    --Holders(page);
    u8* copy = Take();
    std::memcpy(copy, page, m_pageBytes);
    return copy;
}

void PageStore::Give(const u8* page) {
    if (--Holders(page) != 0) return;
    // Must precede reuse: a candidate left behind could be shared by Store while Take's next
    // caller is filling it.
    Forget(page);
    m_free.push_back(const_cast<u8*>(page));
}

void PageStore::Forget(const u8* page) {
    for (const u8*& candidate : m_recent)
        if (candidate == page) candidate = nullptr;
}

}  // namespace sim
