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
#include <vector>

#include "Types.h"

namespace conformance {

// Where a scheme puts image block b on a socket, as the harness works it
// out for itself from the socket's bad blocks and the fixture's settings.
enum class Placement {
    OneToOne,    // device block b, bad or not
    Skip,        // the (b + 1)-th good block from block 0
    Partitions,  // "QMP Partition N Start/End/Length": data blocks skip within their range
};

// One "QMP Partition N" row in use.
struct PartitionRange {
    u32 start;
    u32 end;
    u32 length;
};

struct SchemeRules {
    std::string path;  // the fixture file, as given to nandjob --settings
    std::map<std::string, u32> settings;
    std::map<std::string, std::string> stringSettings;

    Placement placement = Placement::Skip;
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

    // The scheme selects exactly its partitions' data blocks for programming,
    // whatever the host selected (otherwise it only takes blocks out).
    bool selectsPartitions = false;

    // Partitions in use, ascending (Placement::Partitions).
    std::vector<PartitionRange> partitions;
};

// Reads a fixture. False with a message when the file is missing or holds
// a line the harness does not know.
bool LoadSchemeRules(const std::string& path, SchemeRules& rules, std::string& error);

}  // namespace conformance
