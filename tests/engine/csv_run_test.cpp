// CSV runs end to end, with the clock fixed at 1700000000.
#include <gtest/gtest.h>

#include "engine_test_support.h"

using namespace enginetest;

namespace {

// Fixture for CSV runs that are read back from disk. A test sets the job with SetCsv, runs it with
// RunCsv, then checks result and the file, either as raw bytes or split into fields by Records.
class CsvRunTest : public RunTest {
protected:
    // The fields of every record, each record checked to end with CR LF.
    std::vector<std::vector<std::string>> Records(const std::filesystem::path& path) {
        std::vector<std::vector<std::string>> records;
        for (const std::string& line : Lines(ReadFile(path))) {
            std::vector<std::string> fields;
            std::size_t start = 0;
            // Stops at the last comma, so the field after it is added below the loop. A line of n
            // commas gives n + 1 fields, empty ones included: ",," gives three.
            for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos;
                 start = comma + 1)
                fields.push_back(line.substr(start, comma - start));
            fields.push_back(line.substr(start));
            records.push_back(fields);
        }
        return records;
    }

    // A member, so that readings stay fixed from before the test body until after it.
    FixedClock clock;
};

TEST_F(CsvRunTest, MatchesTheGoldenFile) {
    SetCsv(2, 3, 4);
    RunCsv(dir.File("golden.csv"));
    EXPECT_EQ(result.outcome, RunOutcome::Success);
    EXPECT_EQ(ReadFile(dir.File("golden.csv")), ReadDataFile("csv_alnum_2x3x4.bin"));
    // Two records of 16 bytes: three fields of 4, two commas and CR LF.
    EXPECT_EQ(result.bytesHandedOver, 32);
}

TEST_F(CsvRunTest, DefaultShapeRecordsAndProgress) {
    SetCsv(10000, 32, 8);
    // Must exist before the run starts, since it logs only the calls made while it lives.
    ProgressRecorder progress(control);
    RunCsv(dir.File("default.csv"));
    EXPECT_EQ(result.outcome, RunOutcome::Success);
    // 289 is 32 fields of 8, 31 commas and the two bytes of CR LF.
    EXPECT_EQ(std::filesystem::file_size(dir.File("default.csv")), 10000u * 289);
    EXPECT_EQ(progress.events, ExpectedProgress(10000, 289));
    const auto records = Records(dir.File("default.csv"));
    ASSERT_EQ(records.size(), 10000u);
    for (const auto& fields : records) {
        ASSERT_EQ(fields.size(), 32u);
        for (std::size_t j = 0; j < fields.size(); ++j) {
            ASSERT_EQ(fields[j].size(), 8u);
            // Field numbers count from 1: odd fields letters, even digits.
            ASSERT_TRUE(AllOf(fields[j], j % 2 == 0 ? kLetters : kDigits)) << fields[j];
        }
    }
}

TEST_F(CsvRunTest, RecordShapes) {
    struct Case {
        std::int64_t fields;
        std::int64_t length;
        CharMode mode;
        std::vector<const char*> alphabets; // per field; null: field must be empty
    };
    // The single alphanumeric field shows that the letter-digit cycle restarts with each record:
    // it holds letters in all 120.
    const Case cases[] = {
        {3, 0, CharMode::Alphanumeric, {nullptr, nullptr, nullptr}},
        {1, 255, CharMode::Digits, {kDigits}},
        {1, 3, CharMode::Alphanumeric, {kLetters}},
        {2, 3, CharMode::Alphanumeric, {kLetters, kDigits}},
        {3, 1, CharMode::Letters, {kLetters, kLetters, kLetters}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fields << " fields of " << c.length);
        SetCsv(120, c.fields, c.length, c.mode);
        // Each case writes over the file of the one before. The sizes go from 30840 bytes to 600
        // after the second case, so leftover bytes would fail the size check.
        RunCsv(dir.File("shape.csv"));
        EXPECT_EQ(result.outcome, RunOutcome::Success);
        // One byte follows each field, and the last field's CR LF takes one more: 3 empty fields
        // give 3 * 1 + 1 = 4.
        const std::int64_t recordBytes = c.fields * (c.length + 1) + 1;
        EXPECT_EQ(std::filesystem::file_size(dir.File("shape.csv")),
                  std::uintmax_t(120 * recordBytes));
        EXPECT_EQ(result.bytesHandedOver, 120 * recordBytes);
        for (const auto& fields : Records(dir.File("shape.csv"))) {
            // Stops the test on a mismatch, as j indexes alphabets too.
            ASSERT_EQ(fields.size(), c.alphabets.size());
            for (std::size_t j = 0; j < fields.size(); ++j) {
                ASSERT_EQ(fields[j].size(), std::size_t(c.length));
                if (c.alphabets[j]) {
                    ASSERT_TRUE(AllOf(fields[j], c.alphabets[j])) << fields[j];
                }
            }
        }
    }
}

} // namespace
