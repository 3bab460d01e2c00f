// What a caller other than the dialog asks of a run: a key of its own, a
// descriptor that is already open, and a stop before the last record.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/random_chars.h"
#include "engine_test_support.h"
#include "platform/core/crt.h"

using namespace enginetest;

namespace {

class RunOptionsTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // A clock that would give other files, so that only the key can
        // have made the expected ones.
        SetClockForTesting([](std::int64_t*) -> std::int64_t { return 42; });
    }
    void TearDown() override {
        SetClockForTesting(nullptr);
        SettingsTest::TearDown();
    }

    static void UseKey(std::uint64_t k0, std::uint64_t k1, std::uint64_t k2, std::uint64_t k3) {
        RunParam.hasKey = true;
        const std::uint64_t key[4] = {k0, k1, k2, k3};
        std::memcpy(RunParam.key, key, sizeof key);
    }
};

TEST_F(RunOptionsTest, GivenKeyMakesTheGoldenFilesWhateverTheClock) {
    UseKey(1700000000, 1700000000, 1700000000, 1700000000);
    SetText(3, 5);
    RunText(dir.File("golden.txt"));
    EXPECT_EQ(RunState.outcome, RunOutcome::Success);
    EXPECT_EQ(ReadFile(dir.File("golden.txt")), ReadDataFile("text_alnum_3x5.bin"));

    SetCsv(2, 3, 4);
    RunCsv(dir.File("golden.csv"));
    EXPECT_EQ(RunState.outcome, RunOutcome::Success);
    EXPECT_EQ(ReadFile(dir.File("golden.csv")), ReadDataFile("csv_alnum_2x3x4.bin"));
}

// Clock keys only ever have 32-bit words; a given key keeps all 64 bits.
TEST_F(RunOptionsTest, GivenKeyKeepsWholeSixtyFourBitWords) {
    UseKey(0x12345, 0x23456, 0x34567, 0x45678);
    SetText(1, 200, CharMode::Digits);
    RunText(dir.File("digits.txt"));
    const std::vector<std::uint64_t> outputs = ReadVector("mt64_array_12345.txt");
    std::string expected;
    for (int j = 0; j < 200; ++j)
        expected += kDigits[outputs[j] % 10];
    EXPECT_EQ(ReadFile(dir.File("digits.txt")), expected + "\r\n");

    UseKey(0xFFFFFFFF00000001u, 0, 0, 0);
    RunText(dir.File("wide.txt"));
    UseKey(1, 0, 0, 0);
    RunText(dir.File("narrow.txt"));
    EXPECT_NE(ReadFile(dir.File("wide.txt")), ReadFile(dir.File("narrow.txt")));
}

TEST_F(RunOptionsTest, OpenDescriptorIsWrittenInsteadOfThePathAndThenClosed) {
    UseKey(1700000000, 1700000000, 1700000000, 1700000000);
    const std::filesystem::path target = dir.File("target.txt");
    const int fd = _open(target.string().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                         _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    RunParam.outputFd = fd;
    SetText(3, 5);
    RunText(dir.File("not-this.txt"));
    EXPECT_EQ(RunState.outcome, RunOutcome::Success);
    EXPECT_EQ(ReadFile(target), ReadDataFile("text_alnum_3x5.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("not-this.txt")));
    EXPECT_EQ(_close(fd), -1) << "the run closes the descriptor it wrote";
}

// A stop asked for between two progress steps ends the run on a record
// boundary with everything staged written out: the file is the first
// records of the file that the same key makes in full.
TEST_F(RunOptionsTest, StopEndsOnAWholeRecordWithEverythingStagedWritten) {
    struct Case {
        const char* name;
        bool csv;
        std::int64_t recordBytes;
    };
    const Case cases[] = {{"text", false, 102}, {"csv", true, 5 * 9 + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseKey(7, 8, 9, 10);
        if (c.csv)
            SetCsv(1000, 5, 8);
        else
            SetText(1000, 100);
        const auto run = [&](const std::filesystem::path& path) {
            if (c.csv)
                RunCsv(path);
            else
                RunText(path);
        };
        run(dir.File("whole"));
        ASSERT_EQ(RunState.outcome, RunOutcome::Success);

        ProgressRecorder progress;
        int steps = 0;
        progress.onEvent = [&](const ProgressEvent& event) {
            if (!event.end && ++steps == 30)
                RunState.stopRequested.store(1);
        };
        run(dir.File("stopped"));
        EXPECT_EQ(RunState.outcome, RunOutcome::Stopped);
        EXPECT_EQ(RunState.error, 0);
        EXPECT_EQ(RunState.active.load(), 0);
        // Steps come every 10 records: the 30th is after record 300.
        EXPECT_EQ(RunState.bytesWritten, 300 * c.recordBytes);
        const std::string stopped = ReadFile(dir.File("stopped"));
        EXPECT_EQ(stopped, ReadFile(dir.File("whole")).substr(0, 300 * c.recordBytes));
        ASSERT_FALSE(progress.events.empty());
        EXPECT_EQ(progress.events.back(), End(RunOutcome::Stopped));
    }
}

TEST_F(RunOptionsTest, PrepareRunClearsAnEarlierStopRequest) {
    RunState.stopRequested.store(1);
    SetText(3, 5);
    RunText(dir.File("after.txt"));
    EXPECT_EQ(RunState.outcome, RunOutcome::Success);
    EXPECT_EQ(ReadFile(dir.File("after.txt")).size(), 21u);
}

} // namespace
