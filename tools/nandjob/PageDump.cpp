/*
 * Writes and reads page dumps as a plain run of fixed-size records with no header or count. The
 * reader therefore judges a file by its length, its page numbers and their order. The writer
 * checks none of this: its caller must pass pages in ascending order, each with a full page of
 * bytes.
 */
#include "PageDump.h"


#include "BoundedRead.h"
#include "DeviceGeometry.h"
#include "MessageText.h"
#include "OutputFile.h"

namespace nandjob {

namespace {
constexpr size_t kRecordBytes = 4 + kPageBytes;
}

void WritePageRecord(std::ostream& out, u32 page, const u8* bytes) {
    // Shifting fixes the byte order whatever the machine's own: page 258 is written as 2, 1, 0, 0.
    const u8 number[4] = {u8(page), u8(page >> 8), u8(page >> 16), u8(page >> 24)};
    out.write(reinterpret_cast<const char*>(number), 4);
    out.write(reinterpret_cast<const char*>(bytes), kPageBytes);
}

bool WritePageDump(const std::string& path, const std::vector<DumpedPage>& pages, std::string& error) {
    return WriteOutputFile(
        path,
        [&](std::ostream& out) {
            for (const DumpedPage& page : pages) WritePageRecord(out, page.page, page.bytes.data());
        },
        error);
}

bool ReadPageDump(const std::string& path, std::vector<DumpedPage>& pages, std::string& error) {
    std::vector<u8> bytes;
    if (ReadFileAtMost(path, u64(kDevicePages) * kRecordBytes, bytes, "dump", error) != BoundedRead::Ok) return false;
    // An empty file passes and yields no pages, which stands for a fully erased device.
    if (bytes.size() % kRecordBytes != 0) {
        error = ShownPath(path) + ": " + std::to_string(bytes.size()) + " bytes is not a whole number of " +
                std::to_string(kRecordBytes) + "-byte page records";
        return false;
    }
    pages.clear();
    for (size_t at = 0; at < bytes.size(); at += kRecordBytes) {
        u32 number = u32(bytes[at]) | u32(bytes[at + 1]) << 8 | u32(bytes[at + 2]) << 16 | u32(bytes[at + 3]) << 24;
        if (number >= kDevicePages) {
            error = ShownPath(path) + ": page " + std::to_string(number) + " is beyond the device";
            return false;
        }
        // Strictly ascending order also rules out a page given twice. On this or the range error,
        // pages keeps the records read before the bad one, so callers must not use it after false.
        if (!pages.empty() && number <= pages.back().page) {
            error = ShownPath(path) + ": page " + std::to_string(number) + " is out of ascending order";
            return false;
        }
        pages.push_back({number, std::vector<u8>(bytes.begin() + long(at + 4), bytes.begin() + long(at + kRecordBytes))});
    }
    return true;
}

}  // namespace nandjob
