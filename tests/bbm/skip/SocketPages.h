// The page each socket gets from a scheme's PageDataGet, as bytes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "BadBlockMgr.h"

namespace skiptest {

typedef std::vector<u8> Bytes;

// Expects the per-socket mode, then copies `pageBytes` bytes of each
// socket's page.
inline std::vector<Bytes> SocketPages(BadBlockMgr* scheme, u32 block, u32 page, ImagePageInfo& window,
                                      u32 pageBytes) {
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS];
    scheme->PageDataGet(block, page, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET) << "block " << block << " page " << page;
    std::vector<Bytes> pages;
    for (int s = 0; s < MAX_SOCKETS; ++s) pages.emplace_back(data[s], data[s] + pageBytes);
    return pages;
}

// Expects the shared mode and the image's own page (its block and page
// pattern in the first four bytes).
inline void ExpectSharedImagePage(BadBlockMgr* scheme, u32 block, u32 page, ImagePageInfo& window,
                                  const std::array<u8, 4>& pattern) {
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS];
    scheme->PageDataGet(block, page, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED) << "block " << block << " page " << page;
    EXPECT_EQ(Bytes(data[0], data[0] + 4), Bytes(pattern.begin(), pattern.end())) << "block " << block;
}

}  // namespace skiptest
