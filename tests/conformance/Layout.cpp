#include "Layout.h"

#include <algorithm>

namespace conformance {
namespace {

bool IsBad(const std::vector<u32>& bad, u32 block) { return std::binary_search(bad.begin(), bad.end(), block); }

u32 BadWithin(const std::vector<u32>& bad, u32 first, u32 last) {
    return u32(std::count_if(bad.begin(), bad.end(), [&](u32 b) { return b >= first && b <= last; }));
}

void PlaceOneToOne(SocketLayout& layout, u32 imageBlocks, HostSelection selection) {
    for (u32 b = 0; b < imageBlocks; ++b)
        if (selection.Has(b)) layout.target[b] = b;
}

void PlaceSkipping(SocketLayout& layout, const std::vector<u32>& bad, u32 imageBlocks, HostSelection selection) {
    for (u32 b = 0; b < imageBlocks; ++b)
        if (selection.Has(b)) layout.target[b] = NthGoodBlock(bad, 0, b);
}

// Each partition's data blocks go to the first good blocks of its range; a
// range with fewer good blocks than data blocks refuses the socket.
void PlacePartitions(SocketLayout& layout, const SchemeRules& rules, const std::vector<u32>& bad, u32 imageBlocks,
                     HostSelection selection) {
    for (size_t j = 0; j < rules.partitions.size(); ++j) {
        const PartitionRange& part = rules.partitions[j];
        u32 reserve = part.end - part.start + 1 - part.length;
        if (BadWithin(bad, part.start, part.end) > reserve && !layout.refusedAtPowerUp) {
            layout.refusedAtPowerUp = true;
            layout.why = "more bad blocks in partition " + std::to_string(j) + " than its reserve";
        }
        for (u32 i = 0; i < part.length && part.start + i < imageBlocks; ++i)
            if (rules.selectsPartitions || selection.Has(part.start + i))
                layout.target[part.start + i] = NthGoodBlock(bad, part.start, i);
    }
}

}  // namespace

u32 NthGoodBlock(const std::vector<u32>& bad, u32 from, u32 n) {
    for (u32 block = from; block < kDeviceBlocks; ++block) {
        if (IsBad(bad, block)) continue;
        if (n-- == 0) return block;
    }
    return kDeviceBlocks;
}

SocketLayout ComputeLayout(const SchemeRules& rules, std::vector<u32> bad, u32 imageBlocks, HostSelection selection) {
    std::sort(bad.begin(), bad.end());
    bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
    SocketLayout layout;
    // The list checks come first: too many bad blocks, then block 0.
    if (rules.maxBad && bad.size() > rules.maxBad) {
        layout.refusedAtPowerUp = layout.refusedByListChecks = true;
        layout.why = std::to_string(bad.size()) + " bad blocks, more than the limit " + std::to_string(rules.maxBad);
    } else if (rules.block0MustBeGood && IsBad(bad, 0)) {
        layout.refusedAtPowerUp = layout.refusedByListChecks = true;
        layout.why = "block 0 is bad";
    }
    switch (rules.placement) {
        case Placement::OneToOne: PlaceOneToOne(layout, imageBlocks, selection); break;
        case Placement::Skip: PlaceSkipping(layout, bad, imageBlocks, selection); break;
        case Placement::Partitions: PlacePartitions(layout, rules, bad, imageBlocks, selection); break;
    }
    return layout;
}

}  // namespace conformance
