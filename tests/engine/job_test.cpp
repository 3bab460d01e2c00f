// The job model: the sizes the dialog shows (with the bounds where a
// product leaves the 64-bit range), and the rules a run and a file hold a
// job to.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/job.h"
#include "engine_test_support.h"

namespace {

// The two ends of the range a size is held to: a result too large is expected as kMax and one too
// far below zero as kMin, not as a wrapped number.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr CharMode kAlnum = CharMode::Alphanumeric;

// A TEXT record is its length plus two bytes of line end; a CSV record is the fields' characters
// plus a comma between neighbours, plus the same two bytes. For 32 fields of 8 that is 256 + 31 =
// 287 characters, 289 bytes, and 289000000 for a million records.
TEST(Job, Sizes) {
    struct Case {
        const char* name;
        Job job;
        std::int64_t recordLength;
        std::int64_t fileBytes;
        // False where the record or the file leaves the 64-bit range; fileBytes is then the bound
        // on the side of the product's sign.
        bool fits;
    };
    // Odd input still gets a plain product: no CSV fields give 0 * 8 - 1 = -1 characters, so one
    // byte a record, and a count of -5 gives -5 * 256 = -1280. At three bytes a record,
    // 3074457345618258602 records come to one byte below kMax, so one record more would not fit.
    const Case cases[] = {
        {"text default", Job{}, 254, 256000000, true},
        {"text empty length", Job::Text(1000000, 0, kAlnum), 0, 2000000, true},
        {"text negative count", Job::Text(-5, 254, kAlnum), 254, -1280, true},
        {"text 10^16", Job::Text(9999999999, 999998, kAlnum), 999998, 9999999999000000, true},
        {"text overflow", Job::Text(9999999999, 9999999999, kAlnum), 9999999999, kMax, false},
        {"text negative overflow", Job::Text(-9999999999, 9999999999, kAlnum), 9999999999, kMin,
         false},
        {"text length at bound", Job::Text(1, kMax, kAlnum), kMax, kMax, false},
        {"text largest that fits", Job::Text(3074457345618258602, 1, kAlnum), 1,
         9223372036854775806, true},
        {"csv default", Job::Csv(1000000, 32, 8, kAlnum), 287, 289000000, true},
        {"csv 128 fields", Job::Csv(1000000, 128, 8, kAlnum), 1151, 1153000000, true},
        {"csv no fields", Job::Csv(1000000, 0, 8, kAlnum), -1, 1000000, true},
        {"csv empty fields", Job::Csv(1000000, 32, 0, kAlnum), 31, 33000000, true},
        {"csv record length saturated", Job::Csv(1, 2, kMax, kAlnum), kMax, kMax, false},
        {"csv overflow", Job::Csv(2147483647, 2147483647, 255, kAlnum), 549755813631, kMax, false},
        {"csv negative overflow", Job::Csv(-2147483648, 2147483647, 255, kAlnum), 549755813631,
         kMin, false},
        {"csv record bytes leave the range", Job::Csv(1, kMax, 0, kAlnum), kMax - 1, kMax, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.job.RecordLength(), c.recordLength);
        EXPECT_EQ(c.job.FileBytes(), c.fileBytes);
        EXPECT_EQ(c.job.SizeFits(), c.fits);
        // Where recordLength is kMax, the expected value recordLength + 2 would itself overflow,
        // so rows that do not fit skip these checks.
        if (c.fits) {
            EXPECT_EQ(c.job.RecordBytes(), c.recordLength + 2);
            EXPECT_EQ(c.job.ExactRecordBytes(), c.recordLength + 2);
        }
    }
    // A record that counts though its file does not, and one that does not.
    EXPECT_EQ(Job::Text(9999999999, 9999999999, kAlnum).ExactRecordBytes(), 10000000001);
    // kMax empty fields have kMax - 1 commas between them, and the line end takes the record to
    // kMax + 1, so an empty optional is expected here and not a saturated number.
    EXPECT_EQ(Job::Csv(1, kMax, 0, kAlnum).ExactRecordBytes(), std::nullopt);
}

TEST(Job, Faults) {
    struct Case {
        const char* name;
        Job job;
        JobFault run;
        JobFault file;
    };
    // A run is held to the length limits alone in these rows, while a file must also have content
    // and a size that fits. One empty CSV field makes an empty record, but two leave a comma
    // between them, which is enough for a file.
    const Case cases[] = {
        {"text default", Job{}, JobFault::None, JobFault::None},
        {"text longest", Job::Text(1, kMaxTextRecordLength, kAlnum), JobFault::None,
         JobFault::None},
        {"text too long", Job::Text(1, kMaxTextRecordLength + 1, kAlnum),
         JobFault::TextLengthOutOfRange, JobFault::TextLengthOutOfRange},
        {"text negative length", Job::Text(1, -1, kAlnum), JobFault::TextLengthOutOfRange,
         JobFault::TextLengthOutOfRange},
        {"text length 0", Job::Text(1, 0, kAlnum), JobFault::None, JobFault::EmptyRecord},
        {"text no records", Job::Text(0, 5, kAlnum), JobFault::None, JobFault::NoRecords},
        {"text too large", Job::Text(kMax / 2, 1, kAlnum), JobFault::None, JobFault::TooLarge},
        {"csv field 255", Job::Csv(1, 1, 255, kAlnum), JobFault::None, JobFault::None},
        {"csv field 256", Job::Csv(1, 1, 256, kAlnum), JobFault::FieldLengthTooLong,
         JobFault::FieldLengthTooLong},
        {"csv field -1", Job::Csv(1, 2, -1, kAlnum), JobFault::FieldLengthNegative,
         JobFault::FieldLengthNegative},
        {"csv no fields", Job::Csv(1, 0, 8, kAlnum), JobFault::None, JobFault::NoFields},
        {"csv one empty field", Job::Csv(1, 1, 0, kAlnum), JobFault::None, JobFault::EmptyRecord},
        {"csv two empty fields", Job::Csv(1, 2, 0, kAlnum), JobFault::None, JobFault::None},
        {"csv too large", Job::Csv(kMax, 2, 0, kAlnum), JobFault::None, JobFault::TooLarge},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.job.RunFault(), c.run) << c.name;
        EXPECT_EQ(c.job.FileFault(), c.file) << c.name;
    }
}

} // namespace
