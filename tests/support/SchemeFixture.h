// A small harness for driving one bad-block scheme through the host stand-in,
// without the engine: it builds the simulated programmer, starts the
// programmer services with its host, registers every scheme, builds a scheme
// by id with the given settings, hands it bad blocks the way power-up does,
// and builds image windows. Scheme tests derive from it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "EngineBench.h"
#include "ImagePageInfo.h"

namespace bbmtest {

// This device's geometry: 1024 blocks of 64 pages, 2048 + 64 bytes, 8 bits.
struct Geometry {
    u32 devBlocks = 1024;
    u32 imgBlocks = 1024;
    u32 pagesPerBlock = 64;
    u32 maxBad = 20;
    u32 mainWords = 2048;
    u32 spareWords = 64;
    u8 dataWidth = 8;
};

// One "QMP Partition N" row; unused rows are all ones.
struct Partition {
    u32 start, end, length;
};

// Bad blocks per socket index, from index 0 (missing entries: none).
typedef std::vector<std::vector<u32>> BadBlocks;

using support::Window;

class SchemeFixture : public ::testing::Test, public support::EngineBench {
protected:
    SchemeFixture();
    ~SchemeFixture() override;

    // The record Construct hands the scheme; set geometry before Build.
    BadBlockMgr::BB_SCHEME_PARAMS Params() const;
    Geometry geometry;

    // Sets "Bad block handling type" to `id` and builds the scheme through
    // the registry, as the engine's Initialize does. Returns it (also kept in
    // Scheme()). A scheme built earlier is destroyed first.
    BadBlockMgr* Build(u32 id);
    // Build, then the scheme's Initialize and NewImageDataNotify.
    BadBlockMgr* BuildInitialized(u32 id);
    BadBlockMgr* Scheme() { return m_scheme; }
    // Destroys the scheme in place (DeleteObj), as the engine's destructor does.
    void DestroyScheme();

    // Power-up's hand-over: GetBlocksToMarkBad, NewDevicesNotify, one
    // ReportBadBlock per bad block in ascending order with the mask of the
    // sockets it is bad on, ReportBackBadBlock, PostBadBlockInfo,
    // BadBlocksReadNotify. Answers BadBlocksReadNotify's result.
    bool PowerUp(const BadBlocks& bad);

    // The engine's translation of one logical block: all four preset to it.
    std::array<u32, MAX_SOCKETS> Translate(u32 logical);

    // Writes the 48 "QMP Partition N Start/End/Length" settings: the given
    // rows first, the rest unused.
    void SetPartitions(const std::vector<Partition>& used);

    // A window over `blocks` image blocks from logical block `firstBlock`;
    // every page is filled with a pattern that names its block and page
    // (PagePattern), so a test can tell which page it got.
    std::unique_ptr<Window> ImageWindow(u32 firstBlock, u32 blocks);
    u32 PageBytes() const;
    // The first four bytes of a page in ImageWindow: block and page, each as
    // a little-endian u16.
    static std::array<u8, 4> PagePattern(u32 block, u32 page);

private:
    BadBlockMgr* m_scheme = nullptr;
};

}  // namespace bbmtest
