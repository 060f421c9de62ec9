#include "PageDump.h"

#include <fstream>
#include <iterator>

#include "DeviceGeometry.h"

namespace nandjob {

namespace {
constexpr size_t kRecordBytes = 4 + kPageBytes;
}

bool WritePageDump(const std::string& path, const std::vector<DumpedPage>& pages, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    for (const DumpedPage& page : pages) {
        const u8 number[4] = {u8(page.page), u8(page.page >> 8), u8(page.page >> 16), u8(page.page >> 24)};
        file.write(reinterpret_cast<const char*>(number), 4);
        file.write(reinterpret_cast<const char*>(page.bytes.data()), std::streamsize(page.bytes.size()));
    }
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadPageDump(const std::string& path, std::vector<DumpedPage>& pages, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::vector<u8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() % kRecordBytes != 0) {
        error = path + ": " + std::to_string(bytes.size()) + " bytes is not a whole number of " +
                std::to_string(kRecordBytes) + "-byte page records";
        return false;
    }
    pages.clear();
    for (size_t at = 0; at < bytes.size(); at += kRecordBytes) {
        u32 number = u32(bytes[at]) | u32(bytes[at + 1]) << 8 | u32(bytes[at + 2]) << 16 | u32(bytes[at + 3]) << 24;
        if (number >= kDevicePages) {
            error = path + ": page " + std::to_string(number) + " is beyond the device";
            return false;
        }
        if (!pages.empty() && number <= pages.back().page) {
            error = path + ": page " + std::to_string(number) + " is out of ascending order";
            return false;
        }
        pages.push_back({number, std::vector<u8>(bytes.begin() + long(at + 4), bytes.begin() + long(at + kRecordBytes))});
    }
    return true;
}

}  // namespace nandjob
