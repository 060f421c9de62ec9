#include "MtkSpacePage.h"

#include <cstring>

#include "ByteOrder.h"

void MtkSpacePage::PutEntry(u8* entry, u32 first, u32 last, u32 budget) {
    ByteOrder::PutLe32(entry, first);
    ByteOrder::PutLe32(entry + 4, last);
    ByteOrder::PutLe32(entry + 8, budget ? first + budget - 1 : last);
}

void MtkSpacePage::Seal(u8* page) {
    std::memset(page + 192, 0x00, 268 - 192);
    StoreSum(page);
}

void MtkSpacePage::StoreSum(u8* page) {
    u32 sum = 0;
    for (u32 at = 0; at < 268; at += 4) sum += ByteOrder::GetLe32(page + at);
    ByteOrder::PutLe32(page + 268, sum);
}
