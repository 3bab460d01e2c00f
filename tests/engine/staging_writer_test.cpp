// A staging writer of the test's own against a real file, its write calls
// seen through the platform's write observer and its block requests
// through its allocator (which hands out real memory or refuses).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/staging_writer.h"
#include "engine_test_support.h"
#include "platform/core/crt.h"

using namespace enginetest;

namespace {

std::vector<std::size_t> g_requests;
std::size_t g_largestBlock = 0; // requests above this fail

void* LimitedAllocator(std::size_t size) {
    g_requests.push_back(size);
    return size <= g_largestBlock ? std::malloc(size) : nullptr;
}

class StagingWriterTest : public testing::Test {
protected:
    void SetUp() override {
        g_requests.clear();
        g_largestBlock = 100000000;
    }

    int Open(const std::filesystem::path& path) {
        const int fd = platform::Open(path.string().c_str(), platform::OpenMode::CreateEmpty);
        EXPECT_GE(fd, 0);
        return fd;
    }

    TempDir dir;
    StagingWriter writer{LimitedAllocator};
};

TEST_F(StagingWriterTest, FirstWriteTakesTheLargestBlockAndCloseWritesTheRest) {
    WriteLog log;
    const int fd = Open(dir.File("out"));
    EXPECT_EQ(writer.Write(fd, "abc", 3), 3);
    EXPECT_EQ(writer.Write(fd, "de", 2), 2);
    EXPECT_EQ(g_requests, std::vector<std::size_t>{100000000});
    EXPECT_TRUE(StagingWriterProbe::Initialized(writer));
    EXPECT_EQ(writer.Capacity(), 100000000);
    EXPECT_EQ(StagingWriterProbe::Pending(writer), 5);
    EXPECT_TRUE(log.Counts().empty());

    EXPECT_EQ(writer.Close(fd), 0);
    EXPECT_EQ(log.Counts(), std::vector<unsigned>{5});
    EXPECT_EQ(ReadFile(dir.File("out")), "abcde");
    EXPECT_FALSE(StagingWriterProbe::Initialized(writer));
    EXPECT_FALSE(StagingWriterProbe::HasBlock(writer));
    EXPECT_EQ(StagingWriterProbe::Pending(writer), 0);

    // The next run asks for its block afresh, from the top again.
    g_requests.clear();
    const int again = Open(dir.File("again"));
    EXPECT_EQ(writer.Write(again, "x", 1), 1);
    EXPECT_EQ(g_requests, std::vector<std::size_t>{100000000});
    EXPECT_EQ(writer.Close(again), 0);
    EXPECT_EQ(ReadFile(dir.File("again")), "x");
}

TEST_F(StagingWriterTest, ShortOfMemoryStepsDownByAMillion) {
    g_largestBlock = 57400000;
    const int fd = Open(dir.File("out"));
    EXPECT_EQ(writer.Write(fd, "abc", 3), 3);
    ASSERT_EQ(g_requests.size(), 44u); // 43 refused, then 57,000,000
    for (std::size_t i = 0; i < g_requests.size(); ++i)
        EXPECT_EQ(g_requests[i], 100000000 - 1000000 * i);
    EXPECT_EQ(writer.Capacity(), 57000000);
    EXPECT_TRUE(StagingWriterProbe::HasBlock(writer));
    EXPECT_EQ(writer.Close(fd), 0);
}

TEST_F(StagingWriterTest, ChunkThatMakesTheSumEqualToCapacityIsWrittenOnItsOwn) {
    WriteLog log;
    const int fd = Open(dir.File("out"));
    std::string big(99999998, 'b');
    EXPECT_EQ(writer.Write(fd, big.data(), std::int32_t(big.size())), 99999998);
    EXPECT_TRUE(log.Counts().empty());
    EXPECT_EQ(writer.Write(fd, "\r\n", 2), 2);
    EXPECT_EQ(log.Counts(), (std::vector<unsigned>{99999998, 2}));
    EXPECT_EQ(StagingWriterProbe::Pending(writer), 0);
    EXPECT_EQ(writer.Write(fd, "z", 1), 1); // staged again
    EXPECT_EQ(log.Counts().size(), 2u);
    EXPECT_EQ(writer.Close(fd), 0);
    EXPECT_EQ(log.Counts(), (std::vector<unsigned>{99999998, 2, 1}));

    big.clear();
    big.shrink_to_fit();
    const std::string file = ReadFile(dir.File("out"));
    ASSERT_EQ(file.size(), 100000001u);
    EXPECT_EQ(file.find_first_not_of('b'), 99999998u);
    EXPECT_EQ(file.substr(99999998), "\r\nz");
}

TEST_F(StagingWriterTest, ChunksOfCapacityOrMoreAndEmptyChunks) {
    g_largestBlock = 1000000;
    WriteLog log;
    const int fd = Open(dir.File("out"));
    const std::string exact(1000000, 'e');
    const std::string larger(1500000, 'l');
    EXPECT_EQ(writer.Write(fd, "", 0), 0); // staged, nothing to copy
    EXPECT_EQ(writer.Capacity(), 1000000);
    EXPECT_TRUE(log.Counts().empty());
    EXPECT_EQ(writer.Write(fd, exact.data(), 1000000), 1000000);
    EXPECT_EQ(log.Counts(), (std::vector<unsigned>{0, 1000000}));
    EXPECT_EQ(writer.Write(fd, "ab", 2), 2);
    EXPECT_EQ(writer.Write(fd, larger.data(), 1500000), 1500000);
    EXPECT_EQ(log.Counts(), (std::vector<unsigned>{0, 1000000, 2, 1500000}));
    EXPECT_EQ(writer.Close(fd), 0); // nothing staged: no write
    EXPECT_EQ(log.Counts().size(), 4u);
    EXPECT_EQ(ReadFile(dir.File("out")), exact + "ab" + larger);
}

// Bytes put in the block through Reserve and Advance are staged exactly as
// Write would stage them, and Reserve refuses where Write would flush.
TEST_F(StagingWriterTest, ReservedBytesAreStagedWhereWriteWouldStageThem) {
    g_largestBlock = 1000000;
    WriteLog log;
    const int fd = Open(dir.File("out"));
    EXPECT_EQ(writer.Write(fd, "ab", 2), 2);
    char* at = writer.Reserve(3);
    ASSERT_NE(at, nullptr);
    std::memcpy(at, "cde", 3);
    writer.Advance(3);
    EXPECT_EQ(StagingWriterProbe::Pending(writer), 5);
    EXPECT_EQ(writer.Room(), 1000000 - 5);
    EXPECT_NE(writer.Reserve(999994), nullptr); // 5 + 999,994 < 1,000,000
    EXPECT_EQ(writer.Reserve(999995), nullptr); // the sum equals the capacity
    EXPECT_EQ(writer.Reserve(-1), nullptr);
    EXPECT_TRUE(log.Counts().empty());
    EXPECT_EQ(writer.Close(fd), 0);
    EXPECT_EQ(log.Counts(), std::vector<unsigned>{5});
    EXPECT_EQ(ReadFile(dir.File("out")), "abcde");

    // Reserve sets up the block as a first Write would; without any block
    // it gives nothing.
    g_largestBlock = 0;
    g_requests.clear();
    EXPECT_EQ(writer.Reserve(1), nullptr);
    EXPECT_TRUE(StagingWriterProbe::Initialized(writer));
    EXPECT_EQ(g_requests.size(), 100u);
    EXPECT_EQ(writer.Room(), 0);
    EXPECT_EQ(writer.Close(Open(dir.File("none"))), 0);
}

TEST_F(StagingWriterTest, LargestRequestIsWholeMillionsWithinRange) {
    const std::pair<std::int32_t, std::size_t> cases[] = {{1000000, 1000000},
                                                          {2500000, 2000000},
                                                          {0, 1000000},
                                                          {-5, 1000000},
                                                          {200000000, 100000000}};
    for (const auto& [asked, first] : cases) {
        SCOPED_TRACE(asked);
        g_requests.clear();
        writer.SetLargestRequest(asked);
        const int fd = Open(dir.File("out"));
        EXPECT_EQ(writer.Write(fd, "a", 1), 1);
        ASSERT_FALSE(g_requests.empty());
        EXPECT_EQ(g_requests.front(), first);
        EXPECT_EQ(writer.Close(fd), 0);
    }
    writer.SetLargestRequest(100000000);
}

// Written behind, the flushes are the same writes with the same bytes:
// the staged block and the chunk that did not fit (a copy when small, the
// caller's own on this thread when larger than kBehindChunk), while
// staging goes on in a second block of the same size.
TEST_F(StagingWriterTest, WriteBehindMakesTheSameWritesFromASecondBlock) {
    g_largestBlock = 3000000;
    writer.SetWriteBehind(true);
    WriteLog log;
    const int fd = Open(dir.File("out"));
    std::string expected;
    auto write = [&](const std::string& chunk) {
        EXPECT_EQ(writer.Write(fd, chunk.data(), std::int32_t(chunk.size())),
                  std::int32_t(chunk.size()));
        expected += chunk;
    };
    write(std::string(2999998, 'a'));
    std::string lineEnd = "\r\n";
    write(lineEnd);                   // flushed behind: the block and a copy of the chunk
    lineEnd = "xx";                   // the caller's memory is its own again
    write(std::string(2999991, 'b')); // staged in the second block
    const std::string large(StagingWriter::kBehindChunk + 1, 'L');
    write(large); // too large to copy: written here, after the first flush
    write("c");
    EXPECT_EQ(writer.HandOvers(), 1);
    EXPECT_EQ(writer.Close(fd), 0);
    EXPECT_EQ(log.Counts(),
              (std::vector<unsigned>{2999998, 2, 2999991, unsigned(large.size()), 1}));
    // 97 refusals and the first block, then the second as large as it.
    ASSERT_EQ(g_requests.size(), 99u);
    EXPECT_EQ(g_requests[97], 3000000u);
    EXPECT_EQ(g_requests[98], 3000000u);
    EXPECT_EQ(writer.HandOvers(), 0) << "counted afresh for the next run";
    EXPECT_TRUE(ReadFile(dir.File("out")) == expected);
}

TEST_F(StagingWriterTest, WithoutAnyBlockEveryChunkIsWrittenDirectly) {
    g_largestBlock = 0;
    WriteLog log;
    const int fd = Open(dir.File("out"));
    EXPECT_EQ(writer.Write(fd, "ab", 2), 2);
    EXPECT_EQ(g_requests.size(), 100u);
    EXPECT_EQ(g_requests.back(), 1000000u);
    EXPECT_FALSE(StagingWriterProbe::HasBlock(writer));
    EXPECT_EQ(writer.Write(fd, "", 0), 0);
    const std::string big(2000000, 'x');
    EXPECT_EQ(writer.Write(fd, big.data(), 2000000), 2000000);
    EXPECT_EQ(writer.Write(fd, "c", 1), 1);
    EXPECT_EQ(g_requests.size(), 100u) << "asked again within one run";
    EXPECT_EQ(writer.Close(fd), 0);
    EXPECT_EQ(log.Counts(), (std::vector<unsigned>{2, 2000000, 1}));
    EXPECT_EQ(ReadFile(dir.File("out")), "ab" + big + "c");
    EXPECT_FALSE(StagingWriterProbe::Initialized(writer));
}

} // namespace
