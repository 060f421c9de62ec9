// What the fixed reserved-block layouts share: the redirection of the listed
// blocks below the reserved area to good blocks taken from the device top
// downwards, and the table bytes that record it (magic, count, next free
// candidate, then one {block, replacement} pair per redirected block, all
// little-endian 32-bit).
#pragma once

#include "BadBlockMgr.h"

namespace RbaRedirectTable {

constexpr u32 kHeaderBytes = 12;
constexpr u32 kEntryBytes = 8;

// Gives each listed block below `rbaStart` the next good block from `top`
// downwards (in its aux word); every listed block skipped on the way adds
// one to `count`. Answers the next free candidate.
u32 Redirect(const BadBlockMgr& scheme, int socket, u32 top, u32 rbaStart, u32& count);
// Writes the table bytes; answers how many were written.
u32 Put(u8* out, u32 magic, u32 count, u32 nextFree, const BadBlockMgr::BadBlkTable* list, u32 listed,
        u32 rbaStart);

}  // namespace RbaRedirectTable
