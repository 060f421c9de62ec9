// Multi-byte values in a page buffer, in the byte order the on-device
// format names, whatever the processor's own order and alignment. Schemes
// write every table field, count and code word through these, never by
// copying a structure or casting a byte pointer to a wider type: the board
// is big-endian and may fault on an unaligned wide access.
#pragma once

#include "Types.h"

namespace ByteOrder {

inline u16 GetLe16(const u8* at) { return u16(at[0] | at[1] << 8); }
inline u16 GetBe16(const u8* at) { return u16(at[0] << 8 | at[1]); }
inline u32 GetLe32(const u8* at) { return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24; }
inline u32 GetBe32(const u8* at) { return u32(at[0]) << 24 | u32(at[1]) << 16 | u32(at[2]) << 8 | u32(at[3]); }

inline void PutLe16(u8* at, u16 v) {
    at[0] = u8(v);
    at[1] = u8(v >> 8);
}
inline void PutBe16(u8* at, u16 v) {
    at[0] = u8(v >> 8);
    at[1] = u8(v);
}
inline void PutLe32(u8* at, u32 v) {
    at[0] = u8(v);
    at[1] = u8(v >> 8);
    at[2] = u8(v >> 16);
    at[3] = u8(v >> 24);
}
inline void PutBe32(u8* at, u32 v) {
    at[0] = u8(v >> 24);
    at[1] = u8(v >> 16);
    at[2] = u8(v >> 8);
    at[3] = u8(v);
}

}  // namespace ByteOrder
