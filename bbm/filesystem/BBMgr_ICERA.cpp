#include "BBMgr_ICERA.h"

#include "ByteOrder.h"
#include "ose.h"

BB_SCHEME(BBMgr_ICERA, "BBM ICERA", 152, BBMgr_ICERA)

namespace {

struct ByteParity {
    u8 odd[256] = {};
};

constexpr ByteParity MakeByteParity() {
    ByteParity t;
    for (unsigned v = 0; v < 256; ++v) {
        unsigned ones = 0;
        for (unsigned b = 0; b < 8; ++b) ones += (v >> b) & 1;
        t.odd[v] = u8(ones & 1);
    }
    return t;
}

constexpr ByteParity kParity = MakeByteParity();

constexpr u32 Bit(u32 v, u32 b) { return (v >> b) & 1; }

}  // namespace

BBMgr_ICERA::~BBMgr_ICERA() { dbgprintf("BBMgr_ICERA: dtor\n"); }

u32 BBMgr_ICERA::mphalnand_ECCCalculate(const u8* fragment, u32 length) {
    const u32 covered = length / 4 * 4;
    u32 p = 0, a = 0;
    for (u32 j = 0; j < covered; ++j) {
        p ^= fragment[j];
        if (kParity.odd[fragment[j]]) a ^= j;
    }
    const u32 h0 = Bit(p, 0) ^ Bit(p, 1) ^ Bit(p, 5) ^ Bit(p, 6) ^ Bit(p, 7);
    const u32 h1 = Bit(p, 1) ^ Bit(p, 3) ^ Bit(p, 4) ^ Bit(p, 7);
    const u32 h2 = Bit(p, 0) ^ Bit(p, 1) ^ Bit(p, 2) ^ Bit(p, 4) ^ Bit(p, 6);
    const u32 h3 = Bit(p, 0) ^ Bit(p, 2) ^ Bit(p, 3) ^ Bit(p, 5);
    return (a << 4) | (h3 << 3) | (h2 << 2) | (h1 << 1) | h0;
}

// The codes are computed and stored in byte order.
void BBMgr_ICERA::FillCodeSlots(u8* page) {
    ExchangeWordBytes(page);
    for (u32 k = 0; k < Fragments(); ++k) {
        u8* slot = page + SlotOffset(k);
        ByteOrder::PutLe16(slot, 0);
        ByteOrder::PutLe16(slot, u16(mphalnand_ECCCalculate(page + kFragmentBytes * k, kFragmentBytes)));
    }
    ExchangeWordBytes(page);
}

bool BBMgr_ICERA::CodesMatch(u8* page) {
    ExchangeWordBytes(page);
    const bool match = SlotsMatch(page);
    ExchangeWordBytes(page);
    return match;
}

bool BBMgr_ICERA::SlotsMatch(u8* page) {
    for (u32 k = 0; k < Fragments(); ++k) {
        u8* slot = page + SlotOffset(k);
        const u16 stored = ByteOrder::GetLe16(slot);
        ByteOrder::PutLe16(slot, 0);
        const u16 computed = u16(mphalnand_ECCCalculate(page + kFragmentBytes * k, kFragmentBytes));
        if (stored != computed) {
            dbgprintf("fragment %u: stored 0x%04X, computed 0x%04X\n", k, stored, computed);
            return false;
        }
        ByteOrder::PutLe16(slot, computed);
    }
    return true;
}
