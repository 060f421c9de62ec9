// Host buffers of the MediaTek layouts, each filled with one byte value
// when taken: the maps start all ones (unmapped), the counts at zero.
#pragma once

#include <algorithm>
#include <cstring>

#include "SocketBuffers.h"

namespace MtkHostBuffers {

// `count` elements (at least one) from the host, every byte `fill`; a null
// answer raises 553 with `message` at `where`.
template <class T>
void TakeFilled(HostBuffer<T>& buffer, FlashProgAPI& api, u32 count, u8 fill, SourcePlace where,
                const char* message) {
    buffer.Allocate(api, std::max<u32>(count, 1), where, message);
    std::memset(buffer.get(), fill, buffer.size() * sizeof(T));
}

template <class T>
void TakeFilled(SocketBuffers<T>& buffers, FlashProgAPI& api, u32 count, u8 fill, SourcePlace where,
                const char* message) {
    buffers.Allocate(api, std::max<u32>(count, 1), where, message);
    for (int s = 0; s < MAX_SOCKETS; ++s) std::memset(buffers[s], fill, buffers.size() * sizeof(T));
}

}  // namespace MtkHostBuffers
