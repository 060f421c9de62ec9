// The socket-N.pages dump of one device: every page that is not erased, in
// ascending order, each as its device page number (4 bytes, little-endian)
// followed by its 2112 bytes, main area then spare.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "Types.h"

namespace nandjob {

struct DumpedPage {
    u32 page;  // device page number: block * 64 + page within the block
    std::vector<u8> bytes;
};

// One record: the page number, little-endian, then the page's 2112 bytes.
void WritePageRecord(std::ostream& out, u32 page, const u8* bytes);

bool WritePageDump(const std::string& path, const std::vector<DumpedPage>& pages, std::string& error);

// Reads a dump; refuses a file that is cut short, holds a page number beyond
// the device or out of ascending order.
bool ReadPageDump(const std::string& path, std::vector<DumpedPage>& pages, std::string& error);

}  // namespace nandjob
