// What the MediaTek file-transfer tests share: the "MTK Partition N" rows,
// and an image that carries a file-system placement table.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "SchemeFixture.h"

namespace mtktest {

constexpr u32 kUnused = 0xFFFFFFFF;

// One partition row; `flag` is MFlag (scheme 99) or MRFlag (scheme 157),
// `maxBlocks` only exists for scheme 157.
struct Row {
    u32 start, size, codeFlag, flag, maxBlocks;
};
const Row kUnusedRow = {kUnused, 0, 1, 0, 0};

// An image of `tableBlock` + 1 blocks of erased pages (`pageBytes` a page,
// `pagesPerBlock` a block) whose block `tableBlock` opens with the
// little-endian u32 placement values.
inline std::vector<u8> ImageWithPlacementTable(u32 tableBlock, u32 pagesPerBlock, u32 pageBytes,
                                               const std::vector<u32>& values) {
    const size_t blockBytes = size_t(pagesPerBlock) * pageBytes;
    std::vector<u8> image((tableBlock + 1) * blockBytes, 0xFF);
    for (size_t j = 0; j < values.size(); ++j)
        for (u32 i = 0; i < 4; ++i) image.at(tableBlock * blockBytes + 4 * j + i) = u8(values[j] >> (8 * i));
    return image;
}

inline std::vector<u32> Ascending(u32 count) {
    std::vector<u32> values(count);
    for (u32 j = 0; j < count; ++j) values[j] = j;
    return values;
}

class MtkFixture : public bbmtest::SchemeFixture {
protected:
    MtkFixture() { geometry.pagesPerBlock = 4; }  // keeps images with tables small

    // Writes the settings of every partition: `rows` first, the rest unused.
    // `withMaxBlocks` names the flag MRFlag and adds "Max blocks" (scheme 157).
    void SetRows(const std::vector<Row>& rows, bool withMaxBlocks = false) {
        for (int i = 0; i < 16; ++i) {
            Row r = size_t(i) < rows.size() ? rows[size_t(i)] : kUnusedRow;
            Set(i, "Start", r.start);
            Set(i, "Size", r.size);
            Set(i, "CodeFlag", r.codeFlag);
            Set(i, withMaxBlocks ? "MRFlag" : "MFlag", r.flag);
            if (withMaxBlocks) Set(i, "Max blocks", r.maxBlocks);
        }
    }
    void Set(int i, const char* what, u32 value) { Host().SetSetting(Name(i, what), value); }
    static std::string Name(int i, const char* what) {
        return "MTK Partition " + std::to_string(i + 1) + " " + what;
    }

    // The host image with the placement table for a file-system area at
    // `fsStart` with `regions` regions.
    void SetPlacementImage(u32 fsStart, u32 regions, const std::vector<u32>& values) {
        const u32 tableBlock = fsStart + u32(values.size()) + regions;
        Host().SetImage(ImageWithPlacementTable(tableBlock, geometry.pagesPerBlock, PageBytes(), values));
    }

    // The page the scheme hands socket s for (block, page), with the mode.
    struct Page {
        BadBlockMgr::DATA_MODE_E mode;
        std::vector<std::vector<u8>> socket;  // one copy per socket index
        bool sameAsImage;                     // shared mode and the window's own bytes
    };
    Page PageOf(u32 block, u32 page) {
        auto window = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, window->info);
        Page out{mode, {}, false};
        const u8* imagePage = window->bytes.data() + size_t(page) * PageBytes();
        out.sameAsImage = mode == BadBlockMgr::DATA_MODE_SHARED && data[0] == imagePage;
        for (int s = 0; s < MAX_SOCKETS; ++s) out.socket.emplace_back(data[s], data[s] + PageBytes());
        return out;
    }
    static u32 Le32(const std::vector<u8>& page, u32 at) {
        return u32(page[at]) | u32(page[at + 1]) << 8 | u32(page[at + 2]) << 16 | u32(page[at + 3]) << 24;
    }
    static u32 Le16(const std::vector<u8>& page, u32 at) { return u32(page[at]) | u32(page[at + 1]) << 8; }
};

}  // namespace mtktest
