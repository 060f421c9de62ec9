// The owner of host-lent buffers: every buffer goes back to the host, a size
// already held is kept, and a null answer is the caller's error at its place.
#include <gtest/gtest.h>

#include "HostStub.h"
#include "SocketBuffers.h"

namespace {

constexpr SourcePlace kPlace{123, "..\\SchemeUnderTest"};

TEST(SocketBuffers, HoldsOneBufferPerSocketAndReturnsThemAll) {
    sim::HostStub host;
    {
        SocketBuffers<u32> maps;
        maps.Allocate(host, 1024, kPlace, "No Enough memory allocated\n");
        EXPECT_EQ(host.LiveAllocations(), size_t(MAX_SOCKETS));
        EXPECT_EQ(maps.size(), 1024u);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            ASSERT_NE(maps[s], nullptr);
            maps[s][1023] = u32(s);  // the whole size is usable
            for (int t = 0; t < s; ++t) EXPECT_NE(maps[s], maps[t]);
        }

        u32* first = maps[0];
        maps.Allocate(host, 1024, kPlace, "again");  // next power-up: kept
        EXPECT_EQ(maps[0], first);
        EXPECT_EQ(host.AllocationCount(), u32(MAX_SOCKETS));

        maps.Allocate(host, 2048, kPlace, "larger");  // another size: replaced
        EXPECT_EQ(host.LiveAllocations(), size_t(MAX_SOCKETS));
        EXPECT_EQ(maps.size(), 2048u);
    }
    EXPECT_EQ(host.LiveAllocations(), 0u);
}

TEST(SocketBuffers, NullAnswerRaisesTheCallersErrorAtItsPlace) {
    sim::HostStub host;
    SocketBuffers<u8> pages;
    host.SetMemAllocFailAt(3);  // the third socket's buffer
    try {
        pages.Allocate(host, 2112, kPlace, "No Enough memory allocated\n");
        FAIL() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, u32(ERR_SETTINGS));
        EXPECT_EQ(e.line, kPlace.line);
        EXPECT_EQ(e.file, kPlace.file);
        EXPECT_EQ(e.message, "No Enough memory allocated\n");
    }
    EXPECT_EQ(pages[2], nullptr);
    pages.Release();
    EXPECT_EQ(host.LiveAllocations(), 0u);
}

TEST(HostBuffer, ReleaseTwiceAndEmptyAreHarmless) {
    sim::HostStub host;
    HostBuffer<u16> codes;
    codes.Release();
    codes.Allocate(host, 8, kPlace, "x", ERR_LAYOUT);
    EXPECT_EQ(codes.size(), 8u);
    codes.Release();
    codes.Release();
    EXPECT_EQ(codes.get(), nullptr);
    EXPECT_EQ(host.LiveAllocations(), 0u);
}

}  // namespace
