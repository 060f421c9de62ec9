// A scheme's conformance fixture: the settings it needs for a valid job and
// the rules by which it departs from the plain promise (every image page on
// a good block of its own, every socket with a usable device passing).
//
// The file is a nandjob settings file, so `nandjob --settings FILE` runs a
// job with exactly the fixture's settings. Lines that open with "#@" are
// comments to nandjob and rules to the harness (see ConformanceTest.cpp).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Types.h"

namespace conformance {

struct PlacementKind;

// One "QMP Partition N" row in use.
struct PartitionRange {
    u32 start;
    u32 end;
    u32 length;
};

// Pages [firstPage, lastPage] of image blocks [firstBlock, lastBlock].
struct PageRange {
    u32 firstBlock, lastBlock;
    u32 firstPage, lastPage;
    bool Has(u32 block, u32 page) const {
        return block >= firstBlock && block <= lastBlock && page >= firstPage && page <= lastPage;
    }
};

// Image blocks [image, image + count) on the first good blocks of device
// blocks [first, last] (placements areas and paired-areas); `selected`: the
// scheme programs them whatever the host selected.
struct AreaItem {
    u32 image;
    u32 first, last;
    u32 count;
    bool selected;
};

// Image blocks [first, last] counted from the socket's good block number
// `device` (placement moved-skip).
struct MovedRange {
    u32 first, last;
    u32 device;
};

// Bytes the fixture writes over one page of a generated image.
struct ImagePatch {
    u32 block, page;
    u32 offset;
    std::vector<u8> bytes;
};

struct SchemeRules {
    std::string path;  // the fixture file, as given to nandjob --settings
    // Settings files read before the fixture (defaults it leaves out), in order.
    std::vector<std::string> defaultFiles;
    std::map<std::string, u32> settings;
    std::map<std::string, std::string> stringSettings;

    // Where a scheme puts image block b on a socket, as the harness works it
    // out for itself from the socket's bad blocks and the fixture's settings.
    const PlacementKind* placement = nullptr;
    // A socket with more bad blocks than this fails at power-up (0: no limit).
    u32 maxBad = 0;
    // A socket whose block 0 is bad fails at power-up.
    bool block0MustBeGood = false;
    // The scheme programs image data over bad blocks (scheme None).
    bool writesOverBadBlocks = false;
    // A full-device erase erases the socket's bad blocks too (clearing the
    // device maker's marks, which power-down then finds changed).
    bool erasesBadBlocks = false;
    // Bad blocks may be filled with zero pages.
    bool zeroFillsBadBlocks = false;
    // The scheme writes pages of its own (tables, headers) besides the image.
    bool buildsOwnPages = false;
    // Image pages that are the scheme's own: anything may stand there.
    std::vector<PageRange> ownPages;
    bool OwnPage(u32 block, u32 page) const;

    // The scheme selects exactly its partitions' data blocks for programming,
    // whatever the host selected (otherwise it only takes blocks out).
    bool selectsPartitions = false;
    // Partitions in use, ascending (placement partitions).
    std::vector<PartitionRange> partitions;
    // The replacement range of placement remap (also remap-all; shifted-remap:
    // image block b on device block b + 1, a bad one moved into the range).
    u32 remapFirst = 0, remapLast = 0;
    // placement remap's spare blocks (+C-D, below FIRST): a bad user block
    // may also take one of them that holds no image block in this job
    // (empty when remapSpareFirst > remapSpareLast).
    u32 remapSpareFirst = 1, remapSpareLast = 0;
    // placement areas-then-remap-top-pair: the lowest user block, below
    // which the areas' items place the image (0 for the other remaps).
    u32 remapUserFirst = 0;
    // The partition rows' names: "<prefix> Partition <n> Start/End/Length",
    // n counted from partitionFirstRow (partition-settings).
    bool ownPartitionSettings = false;
    std::string partitionPrefix = "QMP";
    u32 partitionFirstRow = 1;
    // placement boot-top: the last blocks the scheme programs (of the 1024 -
    // max-bad it programs at most), which go to the highest good blocks.
    u32 bootTopBlocks = 0;

    // placement areas and paired-areas: the items, ascending; paired-areas
    // puts image blocks [pairedFirst, pairedLast] in pairs of adjacent good
    // blocks.
    std::vector<AreaItem> areas;
    u32 pairedFirst = 0, pairedLast = 0;
    // placement filled-areas: per item, the first image block of its fill
    // (kNoFill: none), which takes the good blocks of the range its COUNT
    // image blocks leave over.
    static constexpr u32 kNoFill = 0xFFFFFFFFu;
    std::vector<u32> areaFills;
    // placement zones ZONE PER FIRST MAXBAD.
    u32 zoneBlocks = 0, zoneImageBlocks = 0, firstZoneImageBlocks = 0, zoneMaxBad = 0;
    // placement moved-skip: the ranges, as the fixture gives them.
    std::vector<MovedRange> movedRanges;
    // Image blocks the scheme programs whatever the host selected (selects-blocks).
    std::vector<u32> selectedBlocks;
    // Image blocks the engine programs and verifies first, within the
    // program operation (pre-programs).
    std::vector<u32> preProgrammedBlocks;

    // A bad block among these fails the socket at power-up (the scheme's own
    // check, after the shared list checks).
    std::vector<u32> badBlocksFailingSocket;
    // A bad block in one of these ranges fails the socket at power-up, as a
    // shared list check.
    std::vector<std::pair<u32, u32>> requiredGoodBlocks;
    // The spare bytes of pages 0 and 1 that carry a factory bad block's mark
    // (empty: the device's default, spare byte 0 of page 0).
    std::vector<u32> markBytes;
    // The engine reads marks at this spare byte, where this device's factory
    // marks are not: every block counts as good.
    bool readsMarksElsewhere = false;
    u32 markPosition = 0;
    // The erase covers only the device blocks of image blocks below this (0:
    // the host's whole selection).
    u32 erasesImageBlocksBelow = 0;
    // Image block -> the device block it sits on on every socket.
    std::map<u32, u32> fixedBlocks;
    // refusal-operation N: the operation of the scheme's own power-up
    // refusals (not the shared list checks); 6 (READ) without it.
    u32 refusalOperation = 6;
    // On the streamed FPGA path a job that reaches one of the own-pages ends
    // in the module's error exit with this code (0: it runs as elsewhere).
    u32 streamErrorCode = 0;

    // placement skip-from: image blocks from this one on skip from device
    // block 0 (the blocks below it are placed by other rules or not written).
    u32 skipFrom = 0;
    // Every device page holds its image page in 528-byte sectors (512 main
    // bytes, then 16 spare bytes each), and a read gives it in that form.
    bool sectorLayout = false;

    // Image blocks that go, in this order, on the socket's highest good
    // blocks (the first on the highest), when the image has them.
    std::vector<u32> topBlocks;

    // not-written: image blocks the scheme never programs, whatever the
    // placement and the host's selection say (inclusive ranges).
    struct BlockSpan {
        u32 first, last;
    };
    std::vector<BlockSpan> notWritten;

    // placement skip-after: the first good blocks of a socket that hold no
    // image data (the scheme's own).
    u32 skipAfter = 0;
    // A socket with more than `most` bad blocks in [first, last] fails at
    // power-up (max-bad-in, the scheme's own check).
    struct BadInRangeLimit {
        u32 first, last;
        u32 most;
        // Further spans counted too (A-B,C-D): a block counts once for each
        // span that holds it.
        std::vector<std::pair<u32, u32>> alsoCounted;
        // +E-F: one more allowed for each good block of E..F on which this
        // job writes no image block (empty when spareFirst > spareLast).
        u32 spareFirst = 1, spareLast = 0;
    };
    std::vector<BadInRangeLimit> badInRangeLimits;

    // Every job ends in the module's error exit with this code, before any
    // block is erased or programmed.
    bool refusesDevice = false;
    u32 refusalCode = 0;

    // The fixture's own image: a file beside it, or nandjob's tagged image of
    // `imageBlocks` blocks with `imagePatches` written over it. Neither:
    // nandjob's default image.
    std::string imageFile;
    u32 imageBlocks = 0;
    std::vector<ImagePatch> imagePatches;

    // placement read-window: device blocks [readWindowFirst, readWindowFirst
    // + readWindowCount) are the window, read into the same image blocks or,
    // moved, into image blocks 0 ... A block bad on any socket the scheme
    // sees is left out on every socket, and the read leaves every image
    // block it does not place erased.
    u32 readWindowFirst = 0, readWindowCount = 0;
    bool readWindowMoved = false;
    bool leavesOutBadOnAnySocket = false;
    // image-erased: blocks [first, last] of the generated image are erased
    // (all ones) before the patches are written.
    std::vector<std::pair<u32, u32>> erasedImageBlocks;
};

// Reads a fixture. False with a message when the file is missing or holds
// a line the harness does not know.
bool LoadSchemeRules(const std::string& path, SchemeRules& rules, std::string& error);

}  // namespace conformance
