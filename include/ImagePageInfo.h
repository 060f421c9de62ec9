// One window of the host's image in memory: the argument of Program, Verify
// and Read and of every scheme's page operations. The host owns it; it lives
// for one call.
//
// The image is a dump of the device's pages: logical block b, page p holds
// (main + spare) bytes at image offset (b x pages per block + p) x page bytes,
// and lies in memory at beg_data_p + (that offset - the window's offset).
#pragma once

#include "Types.h"

struct ImagePageInfo {
    u8* beg_data_p;     // first byte of the window
    u8* end_data_p;     // last valid byte of the window
    u32 beg_offset_lo;  // image byte offset of beg_data_p, low word
    u32 first_blk;      // first logical block of the request
    u32 num_blks;       // logical blocks of the request
    u8 info_b0;         // host information, not read by the module
    u8 info_b1;
    u16 info_h0;
    u16 info_h1;
    u8 info_b2;
    u32 beg_offset_hi;  // image byte offset of beg_data_p, high word
    u32 paging_kind;    // kStreamWindow or kEngineWindow
    u32 reserved;
    u64 stream_pos;     // position in the host's image stream; kNoStreamPos = not given

    // A window of the host's image stream (the streamed path may be used).
    static constexpr u32 kStreamWindow = 4;
    // A one-page window the engine builds itself.
    static constexpr u32 kEngineWindow = 1;
    static constexpr u64 kNoStreamPos = ~u64(0);

    u64 BegOffsetGet() const { return u64(beg_offset_hi) << 32 | beg_offset_lo; }
    void BegOffsetSet(u64 offset) {
        beg_offset_lo = u32(offset);
        beg_offset_hi = u32(offset >> 32);
    }
    bool HasStreamPos() const { return stream_pos != kNoStreamPos; }

    // The bytes [imageOffset, imageOffset + length) of the image, or null when
    // any of them lies outside the window (before its first byte or after its
    // last valid byte). A range that ends exactly at end_data_p is inside.
    u8* DataAt(u64 imageOffset, u32 length) const {
        if (!beg_data_p || !end_data_p || end_data_p < beg_data_p) return nullptr;
        u64 windowStart = BegOffsetGet();
        if (imageOffset < windowStart) return nullptr;
        u64 windowBytes = u64(end_data_p - beg_data_p) + 1;
        u64 from = imageOffset - windowStart;
        if (from > windowBytes || length > windowBytes - from) return nullptr;
        return beg_data_p + from;
    }
};
