// Memory for the pages simulated devices hold: fixed-size pages carved from
// large chunks, so a device that fills up costs a few hundred allocations
// and, where the host offers large pages, a few hundred page faults in
// place of one of each per device page. The devices of one programmer
// share a store, and a page stored with the same contents as one stored
// just before (the same page programmed into every socket) is shared, not
// copied: a page is counted, and one that is shared is copied before it
// changes (Writable). A page given back for the last time is kept for the
// next one taken.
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

    // A page of pageBytes holding `contents`.
    const u8* Store(const u8* contents);
    // A page of pageBytes, contents undefined, for its one holder to fill.
    u8* Take();
    // The holder's page as one it alone holds (a copy when it was shared):
    // what the holder keeps in place of `page`.
    u8* Writable(const u8* page);
    void Give(const u8* page);

private:
    // 2 MiB: the large page size of common hosts.
    static constexpr u32 kChunkBytes = 2u << 20;
    // Each page is preceded by its holder count.
    static constexpr u32 kHeaderBytes = 16;
    static constexpr u32 kRecent = 4;

    static u32& Holders(const u8* page) { return *reinterpret_cast<u32*>(const_cast<u8*>(page) - kHeaderBytes); }
    void Forget(const u8* page);

    u32 m_pageBytes;
    u32 m_slotBytes;
    u32 m_pagesPerChunk;
    std::vector<u8*> m_chunks;
    std::vector<u8*> m_free;
    u32 m_usedInLastChunk = 0;
    // The pages stored last, the candidates for sharing.
    const u8* m_recent[kRecent] = {};
    u32 m_nextRecent = 0;
};

}  // namespace sim
