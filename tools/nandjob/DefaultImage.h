// The image nandjob programs when no --image is given: a few blocks of device
// pages in which every page names its image block and page, so a dump or a
// read-back shows at a glance where each page landed.
#pragma once

#include <vector>

#include "Types.h"

namespace nandjob {

constexpr u32 kDefaultImageBlocks = 8;

// One page of the default image: the main area opens with the text
// "nandjob default image: block B page P" and a line feed, the rest of it is a
// pattern that differs from page to page; the spare area is all ones except
// bytes 16-23, the block and the page as little-endian 32-bit numbers. The
// bad-block mark positions of the spare area stay all ones.
void DefaultImagePage(u32 block, u32 page, u8* pageBytes);

// `blocks` whole blocks of such pages.
std::vector<u8> DefaultImage(u32 blocks = kDefaultImageBlocks);

}  // namespace nandjob
