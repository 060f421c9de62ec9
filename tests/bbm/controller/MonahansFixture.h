// The table-page schemes of the boot ROM family on the scheme fixture: the
// pages a scheme hands out and its table page per socket.
#pragma once

#include <string>
#include <vector>

#include "SchemeFixture.h"

namespace montest {

typedef std::vector<u8> Bytes;

inline Bytes Slice(const Bytes& page, size_t from, size_t bytes) {
    return Bytes(page.begin() + long(from), page.begin() + long(from + bytes));
}

class MonahansFixture : public bbmtest::SchemeFixture {
protected:
    void Set(const std::string& name, u32 value) { Host().SetSetting(name, value); }

    // Page `page` of logical block `block` for each socket (null pages empty).
    std::vector<Bytes> Pages(u32 block, u32 page, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        auto w = ImageWindow(0, block + 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w->info);
        if (modeOut) *modeOut = mode;
        std::vector<Bytes> out;
        for (int s = 0; s < MAX_SOCKETS; ++s)
            out.push_back(data[s] ? Bytes(data[s], data[s] + PageBytes()) : Bytes());
        return out;
    }
    Bytes TablePage(int socket = 0) { return Pages(0, geometry.pagesPerBlock - 1)[size_t(socket)]; }
    // The image's own bytes of the table page.
    Bytes ImageTablePage() {
        auto w = ImageWindow(0, 1);
        const u8* at = w->info.DataAt(u64(geometry.pagesPerBlock - 1) * PageBytes(), PageBytes());
        return Bytes(at, at + PageBytes());
    }
    Bytes Spare(const Bytes& page) { return Slice(page, page.size() - 64, 64); }
};

}  // namespace montest
