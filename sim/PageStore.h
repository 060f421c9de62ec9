// Memory for the pages a simulated device holds: fixed-size pages carved
// from large chunks, so a device that fills up costs a few hundred
// allocations and, where the host offers large pages, a few hundred page
// faults in place of one of each per device page. A page given back is
// kept for the next one taken.
#pragma once

#include <vector>

#include "Types.h"

namespace sim {

class PageStore {
public:
    explicit PageStore(u32 pageBytes);
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // A page of pageBytes, contents undefined.
    u8* Take();
    void Give(u8* page) { m_free.push_back(page); }

private:
    // 2 MiB: the large page size of common hosts.
    static constexpr u32 kChunkBytes = 2u << 20;

    u32 m_pageBytes;
    u32 m_pagesPerChunk;
    std::vector<u8*> m_chunks;
    std::vector<u8*> m_free;
    u32 m_usedInLastChunk = 0;
};

}  // namespace sim
