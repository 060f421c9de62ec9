/*
 * DefaultImage lays its pages out back to back, main area then spare, and DefaultImagePage derives
 * each page from its block and page number alone, so repeated calls give identical bytes.
 */
#include "DefaultImage.h"

#include <cstdio>
#include <cstring>

#include "DeviceGeometry.h"

namespace nandjob {
namespace {

// Stored byte by byte, so the host's byte order plays no part: 258 becomes 02 01 00 00.
void PutLe32(u8* at, u32 v) {
    at[0] = u8(v);
    at[1] = u8(v >> 8);
    at[2] = u8(v >> 16);
    at[3] = u8(v >> 24);
}

}  // namespace

void DefaultImagePage(u32 block, u32 page, u8* pageBytes) {
    char title[64];
    int length = std::snprintf(title, sizeof title, "nandjob default image: block %u page %u\n", unsigned(block),
                               unsigned(page));
    // Even two ten-digit numbers give only 56 characters, so the title is never cut; its
    // terminating zero is not copied.
    std::memcpy(pageBytes, title, size_t(length));
    // A 32-bit linear congruential sequence seeded by the page's image index.
    u32 state = (block * kPagesPerBlock + page) * 2654435761u + 1u;
    for (u32 i = u32(length); i < kMainBytes; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a sequence repeat quickly.
        pageBytes[i] = u8(state >> 24);
    }
    u8* spare = pageBytes + kMainBytes;
    std::memset(spare, 0xFF, kSpareBytes);
    PutLe32(spare + 16, block);
    PutLe32(spare + 20, page);
}

std::vector<u8> DefaultImage(u32 blocks) {
    std::vector<u8> image(size_t(blocks) * kBlockBytes);
    for (u32 b = 0; b < blocks; ++b)
        for (u32 p = 0; p < kPagesPerBlock; ++p)
            DefaultImagePage(b, p, image.data() + (size_t(b) * kPagesPerBlock + p) * kPageBytes);
    return image;
}

}  // namespace nandjob
