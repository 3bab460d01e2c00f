// A job split into parts and a file checked against its job, in this
// process: the parts' boundaries, each part against the stretch of the
// whole file it must be, and the first fault that a check finds, placed
// exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "cli/job_report.h"
#include "cli/options.h"
#include "cli/parts.h"
#include "cli/verify.h"
#include "engine_test_support.h"
#include "parse_args.h"
#include "platform/core/crt.h"

using namespace enginetest;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The exact boundary, worked out in a wider type than the program uses.
std::int64_t WideBoundary(std::int64_t records, std::int64_t parts, std::int64_t k) {
    __extension__ using Wide = unsigned __int128;
    return std::int64_t(Wide(std::uint64_t(k)) * Wide(std::uint64_t(records)) /
                        Wide(std::uint64_t(parts)));
}

TEST(PartBoundary, IsTheFloorOfKTimesRecordsOverParts) {
    constexpr std::int64_t kMax = 9223372036854775807;
    struct Case {
        std::int64_t records, parts;
    };
    const Case cases[] = {{10, 3},
                          {10, 10},
                          {7, 1},
                          {1000001, 4},
                          {kMax, 3},
                          {kMax, kMax},
                          {kMax, kMax - 1},
                          {kMax - 5, 4000000007},
                          {3074457345618258602, 1 << 30},
                          {6000000000, 4294967311}};
    for (const Case& c : cases) {
        std::vector<std::int64_t> ks = {0, 1, c.parts / 2, c.parts - 2, c.parts - 1, c.parts};
        std::sort(ks.begin(), ks.end());
        std::int64_t previous = 0;
        for (const std::int64_t k : ks) {
            if (k < 0 || k > c.parts)
                continue;
            const std::int64_t b = PartBoundary(c.records, c.parts, k);
            EXPECT_EQ(b, WideBoundary(c.records, c.parts, k))
                << c.records << " records, " << c.parts << " parts, k " << k;
            EXPECT_GE(b, previous);
            previous = b;
        }
        EXPECT_EQ(PartBoundary(c.records, c.parts, 0), 0);
        EXPECT_EQ(PartBoundary(c.records, c.parts, c.parts), c.records);
    }
}

TEST(PartOptions, AcceptedAndRefused) {
    ParsedCommandLine p =
        Parse({"text", "--records", "10", "--seed", "1", "--parts", "3", "--part", "2", "o"});
    ASSERT_TRUE(p.Runs()) << p.err;
    EXPECT_EQ(p.job.parts, 3);
    EXPECT_EQ(p.job.part, 2);
    const PartRange range = PartOf(p.job);
    EXPECT_EQ(range.firstRecord, 6);
    EXPECT_EQ(range.records, 4);
    EXPECT_EQ(range.firstByte, 6 * 256);
    EXPECT_EQ(range.bytes, 4 * 256);

    // One part needs no key: it is the whole job.
    p = Parse({"csv", "--parts", "1", "--part", "0", "o"});
    ASSERT_TRUE(p.Runs()) << p.err;
    EXPECT_TRUE(PartOf(p.job).Whole());

    struct Refusal {
        std::vector<std::string> args;
        const char* message;
    };
    const Refusal refusals[] = {
        {{"text", "--seed", "1", "--parts", "4", "o"}, "--parts: give --part too"},
        {{"text", "--seed", "1", "--part", "0", "o"}, "--part: give --parts too"},
        {{"text", "--records", "3", "--seed", "1", "--parts", "4", "--part", "0", "o"},
         "--parts: '4' is not a whole number from 1 to 3, the record count"},
        {{"text", "--seed", "1", "--parts", "0", "--part", "0", "o"},
         "--parts: '0' is not a whole number from 1 to 1,000,000"},
        {{"csv", "--seed", "1", "--parts", "4", "--part", "4", "o"},
         "--part: '4' is not a whole number from 0 to 3"},
        {{"csv", "--seed", "1", "--parts", "4", "--part", "-1", "o"},
         "--part: '-1' is not a whole number from 0 to 3"},
        {{"text", "--parts", "2", "--part", "0", "o"},
         "--parts 2: give the key with --key or --seed"},
        {{"verify", "text", "--records", "5", "o"}, "verify: give the key"},
        {{"verify", "csv", "--seed", "1", "--dry-run", "o"}, "--dry-run"},
        {{"verify", "text", "--seed", "1"}, "FILE is required"},
    };
    for (const Refusal& r : refusals) {
        p = Parse(r.args);
        EXPECT_FALSE(p.Runs()) << r.message;
        EXPECT_EQ(p.exitStatus, kExitUsage) << r.message;
        EXPECT_TRUE(Contains(p.err, r.message)) << p.err;
    }

    p = Parse({"verify", "csv", "--records", "9", "--key", "1,2,3,4", "--parts", "2", "--part", "1",
               "-"});
    ASSERT_TRUE(p.Runs()) << p.err;
    EXPECT_EQ(p.command, CliCommand::Verify);
    EXPECT_EQ(p.job.output, "-");
    EXPECT_EQ(PartOf(p.job).firstRecord, 4);
}

TEST(PartOptions, DryRunTellsThePartsRecordsAndBytes) {
    const ParsedCommandLine p =
        Parse({"csv", "--records", "10", "--fields", "2", "--field-length", "3", "--seed", "5",
               "--parts", "4", "--part", "1", "--dry-run", "o"});
    ASSERT_TRUE(p.Runs()) << p.err;
    // Records 2 to 4 (floor(10/4) = 2 .. floor(20/4) - 1 = 4), 9 bytes each.
    const std::string text = DryRunText(p.job);
    EXPECT_TRUE(Contains(text, "part           1 of 4")) << text;
    EXPECT_TRUE(Contains(text, "first record   3\n")) << text;
    EXPECT_TRUE(Contains(text, "records        3\n")) << text;
    EXPECT_TRUE(Contains(text, "byte range     18 to 44 (27 bytes)\n")) << text;

    // With a header line ("f1,f2\r\n", 7 bytes) the part's records come
    // after the whole file's header, and its own file begins with one.
    const ParsedCommandLine h =
        Parse({"csv", "--records", "10", "--fields", "2", "--field-length", "3", "--seed", "5",
               "--header", "--parts", "4", "--part", "1", "--dry-run", "o"});
    ASSERT_TRUE(h.Runs()) << h.err;
    const std::string withHeader = DryRunText(h.job);
    EXPECT_TRUE(Contains(withHeader, "bytes          97\nheader line    7 bytes\n")) << withHeader;
    EXPECT_TRUE(Contains(withHeader, "byte range     25 to 51 (27 bytes)\n")) << withHeader;
    EXPECT_TRUE(Contains(withHeader, "part file      34 bytes, the header line and the records\n"))
        << withHeader;
    EXPECT_EQ(PartFilesBytes(h.job), 97 + 3 * 7);
}

class PartsTest : public RunTest {
protected:
    // Makes the file of a command line with the program's own run.
    std::string Make(std::vector<std::string> args) {
        const std::string path = dir.File("made").string();
        args.push_back("--quiet");
        args.push_back(path);
        const ParsedCommandLine p = Parse(args);
        EXPECT_TRUE(p.Runs()) << p.err;
        EXPECT_EQ(RunJob(p.job), kExitSuccess);
        return ReadFile(path);
    }

    // Checks bytes (written to a file) with "verify" and the options.
    VerifyResult Check(std::vector<std::string> args, const std::string& bytes) {
        const std::string path = dir.File("checked").string();
        WriteFile(path, bytes);
        args.insert(args.begin(), "verify");
        args.push_back(path);
        const ParsedCommandLine p = Parse(args);
        EXPECT_TRUE(p.Runs()) << p.err;
        EXPECT_EQ(p.command, CliCommand::Verify);
        const int fd = platform::Open(path.c_str(), platform::OpenMode::Read);
        EXPECT_GE(fd, 0);
        VerifyResult result = VerifyDescriptor(p.job, fd, "F");
        EXPECT_EQ(platform::Close(fd), 0);
        return result;
    }
};

// Every part of each split is its stretch of the whole file; so the parts
// joined are the whole file.
TEST_F(PartsTest, EveryPartIsItsStretchOfTheWholeFile) {
    struct Case {
        std::vector<std::string> job;
        std::int64_t records, recordBytes;
        std::vector<std::int64_t> splits;
    };
    const Case cases[] = {
        {{"text", "--length", "5"}, 10, 7, {1, 3, 4, 7, 10}},
        {{"text", "--length", "4", "--chars", "digits"}, 7, 6, {2, 7}},
        {{"csv", "--fields", "3", "--field-length", "2"}, 11, 10, {3, 5, 11}},
        {{"csv", "--fields", "2", "--field-length", "0", "--chars", "letters"}, 5, 3, {2}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> job = c.job;
        job.insert(job.end(), {"--records", std::to_string(c.records), "--key", "9,8,7,6"});
        const std::string whole = Make(job);
        ASSERT_EQ(std::int64_t(whole.size()), c.records * c.recordBytes);
        for (const std::int64_t n : c.splits) {
            std::string joined;
            for (std::int64_t k = 0; k < n; ++k) {
                std::vector<std::string> part = job;
                part.insert(part.end(),
                            {"--parts", std::to_string(n), "--part", std::to_string(k)});
                const std::string made = Make(part);
                const std::size_t first = std::size_t(c.records * k / n * c.recordBytes);
                const std::size_t end = std::size_t(c.records * (k + 1) / n * c.recordBytes);
                EXPECT_EQ(made, whole.substr(first, end - first))
                    << c.job[0] << " " << c.records << " records, part " << k << " of " << n;
                joined += made;
            }
            EXPECT_EQ(joined, whole) << c.job[0] << ", " << n << " parts";
        }
    }
}

// Files with LF line ends and a header line: the whole file and every
// part verify, the parts each begin with the header and join into the
// whole file once the later parts' header lines are dropped, and a fault
// planted in each is found where it is.
TEST_F(PartsTest, LineEndsAndHeaderVerifyAndTheirFaultsAreFound) {
    struct Case {
        std::vector<std::string> job;
        std::string header; // the header line, or ""
        std::int64_t recordBytes;
    };
    const Case cases[] = {
        {{"text", "--length", "6", "--newline", "lf"}, "", 7},
        {{"csv", "--fields", "3", "--field-length", "2", "--newline", "lf"}, "", 9},
        {{"csv", "--fields", "3", "--field-length", "2", "--header"}, "f1,f2,f3\r\n", 10},
        {{"csv", "--fields", "3", "--field-length", "2", "--header", "--newline", "lf"},
         "f1,f2,f3\n",
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job[0] + " " + c.header + std::to_string(c.recordBytes));
        std::vector<std::string> job = c.job;
        job.insert(job.end(), {"--records", "12", "--key", "4,3,2,1"});
        const std::string whole = Make(job);
        ASSERT_EQ(whole.size(), c.header.size() + 12 * std::size_t(c.recordBytes));
        EXPECT_EQ(whole.substr(0, c.header.size()), c.header);
        EXPECT_EQ(whole.find('\r') == std::string::npos, c.recordBytes != 10);
        VerifyResult r = Check(job, whole);
        EXPECT_EQ(r.exitStatus, kExitSuccess) << r.message;

        // The parts: each a file that loads alone.
        std::string joined;
        for (int k = 0; k < 3; ++k) {
            std::vector<std::string> part = job;
            part.insert(part.end(), {"--parts", "3", "--part", std::to_string(k)});
            const std::string made = Make(part);
            EXPECT_EQ(made.substr(0, c.header.size()), c.header) << k;
            joined += k == 0 ? made : made.substr(c.header.size());
            r = Check(part, made);
            EXPECT_EQ(r.exitStatus, kExitSuccess) << r.message;
        }
        EXPECT_TRUE(joined == whole);

        // A character of the third record changed.
        const std::size_t inRecord = c.header.size() + 2 * std::size_t(c.recordBytes) + 1;
        std::string flipped = whole;
        flipped[inRecord] = '#';
        r = Check(job, flipped);
        EXPECT_EQ(r.exitStatus, kExitRunFailed);
        EXPECT_TRUE(
            Contains(r.message, "at byte offset " + std::to_string(inRecord) + " (record 3, "))
            << r.message;
        // The other line end in place of the job's at the end of record 1.
        const std::size_t end = c.header.size() + std::size_t(c.recordBytes) - 1;
        std::string otherEnd = whole;
        if (c.recordBytes == 10)
            otherEnd.erase(end - 1, 1);
        else
            otherEnd.insert(end, "\r");
        r = Check(job, otherEnd);
        EXPECT_EQ(r.exitStatus, kExitRunFailed);
        EXPECT_TRUE(Contains(r.message, "(record 1, line end)")) << r.message;
        if (c.header.empty())
            continue;
        // A header byte changed, and the header left out.
        std::string renamed = whole;
        renamed[3] = 'g';
        r = Check(job, renamed);
        EXPECT_EQ(r.exitStatus, kExitRunFailed);
        EXPECT_TRUE(Contains(r.message, "at byte offset 3 (header line, byte 4)")) << r.message;
        r = Check(job, whole.substr(c.header.size()));
        EXPECT_EQ(r.exitStatus, kExitRunFailed);
        EXPECT_TRUE(Contains(r.message, "(header line, byte 1)")) << r.message;
    }
}

// verify --json: the outcome and the difference as numbers and bytes, the
// record counted in the whole job and the CSV field (null on a comma).
TEST_F(PartsTest, VerifyJsonTellsTheDifferenceAsFields) {
    const std::vector<std::string> csv = {
        "csv",     "--records", "10", "--fields", "3", "--field-length", "4", "--key",
        "1,2,3,4", "--parts",   "2",  "--part",   "1"};
    const std::string part = Make(csv);
    ASSERT_EQ(part.size(), 5u * 16);
    std::vector<std::string> args = csv;
    args.insert(args.begin(), "verify");
    args.push_back("--json");
    args.push_back("F");
    const CliJob job = Parse(args).job;
    ASSERT_TRUE(job.json);

    nlohmann::json object = nlohmann::json::parse(VerifyJson(job, Check(csv, part)));
    EXPECT_EQ(object["outcome"], "match");
    EXPECT_EQ(object["exit_status"], 0);
    EXPECT_EQ(object["bytes"], 80);
    EXPECT_FALSE(object.contains("difference"));

    struct Case {
        std::string bytes;
        const char* outcome;
        std::int64_t offset;
        nlohmann::json record;
        nlohmann::json field;
        std::string expected;
        std::string found;
    };
    std::string flipped = part;
    flipped[16 + 6] = '#'; // second record of the part, field 2, its second character
    std::string comma = part;
    comma[16 + 4] = ';';
    const Case cases[] = {
        {flipped, "differs", 22, 7, 2, part.substr(22, 8), flipped.substr(22, 8)},
        {comma, "differs", 20, 7, nullptr, part.substr(20, 8), comma.substr(20, 8)},
        {part.substr(0, 79), "shorter", 79, 10, nullptr, "\n", ""},
        // Beyond the job's end there is no record or field of the job.
        {part + "x", "longer", 80, nullptr, nullptr, "", "x"},
    };
    for (const Case& c : cases) {
        const VerifyResult r = Check(csv, c.bytes);
        object = nlohmann::json::parse(VerifyJson(job, r));
        EXPECT_EQ(object["outcome"], c.outcome);
        EXPECT_EQ(object["exit_status"], 1);
        EXPECT_EQ(object["path"], "F");
        const auto& d = object["difference"];
        EXPECT_EQ(d["offset"], c.offset) << c.outcome;
        EXPECT_EQ(d["record"], c.record) << c.outcome;
        EXPECT_EQ(d["field"], c.field) << c.outcome;
        EXPECT_EQ(d["expected"], c.expected) << c.outcome;
        EXPECT_EQ(d["found"], c.found) << c.outcome;
    }
}

TEST_F(PartsTest, VerifyFindsEachFaultAtItsOffset) {
    const std::vector<std::string> text = {"text", "--records", "20", "--length",
                                           "6",    "--seed",    "11"};
    const std::string whole = Make(text);
    ASSERT_EQ(whole.size(), 160u);

    VerifyResult r = Check(text, whole);
    EXPECT_EQ(r.exitStatus, kExitSuccess) << r.message;
    EXPECT_EQ(r.message, "F: matches the job (160 bytes)\n");

    // A byte flipped in the middle: record 11, its fourth character.
    std::string flipped = whole;
    flipped[83] = char(flipped[83] ^ 0x20);
    r = Check(text, flipped);
    EXPECT_EQ(r.exitStatus, kExitRunFailed);
    EXPECT_EQ(r.message, "F: differs from the job at byte offset 83 (record 11, character 4): "
                         "expected \"" +
                             whole.substr(83, 3) + "\\r\\n" + whole.substr(88, 3) + "\", found \"" +
                             flipped.substr(83, 3) + "\\r\\n" + whole.substr(88, 3) + "\"\n");

    // The last byte missing; a line too many; nothing at all.
    r = Check(text, whole.substr(0, 159));
    EXPECT_EQ(r.exitStatus, kExitRunFailed);
    EXPECT_EQ(r.message, "F: shorter than the job: it ends at byte offset 159 (record 20, line "
                         "end), where the job has 1 more byte: \"\\n\"\n");
    r = Check(text, whole + "abcdef\r\n");
    EXPECT_EQ(r.exitStatus, kExitRunFailed);
    EXPECT_EQ(r.message, "F: longer than the job: it goes on past byte offset 160, where the job "
                         "ends, with \"abcdef\\r\\n\"\n");
    r = Check(text, "");
    EXPECT_EQ(r.exitStatus, kExitRunFailed);
    EXPECT_TRUE(Contains(r.message, "ends at byte offset 0 (record 1, character 1), where the "
                                    "job has 160 more bytes"))
        << r.message;

    // The same job with another key differs at once.
    std::vector<std::string> otherKey = text;
    otherKey[6] = "12";
    r = Check(otherKey, whole);
    EXPECT_EQ(r.exitStatus, kExitRunFailed);
    EXPECT_TRUE(Contains(r.message, "at byte offset 0 (record 1, character 1)")) << r.message;
}

TEST_F(PartsTest, VerifyChecksAPartAgainstItsPart) {
    const std::vector<std::string> csv = {
        "csv", "--records", "30", "--fields", "4", "--field-length", "3", "--key", "1,2,3,4"};
    std::vector<std::string> part2 = csv;
    part2.insert(part2.end(), {"--parts", "3", "--part", "2"});
    const std::string made = Make(part2);
    ASSERT_EQ(made.size(), 10u * 17);

    VerifyResult r = Check(part2, made);
    EXPECT_EQ(r.exitStatus, kExitSuccess) << r.message;
    EXPECT_EQ(r.message, "F: matches part 2 of 3 (records 21 to 30) of the job (170 bytes)\n");

    // Offsets are the part file's, records the whole job's: the comma
    // after field 2 of the part's second record is record 22.
    std::string broken = made;
    broken[17 + 7] = ';';
    r = Check(part2, broken);
    EXPECT_EQ(r.exitStatus, kExitRunFailed);
    EXPECT_TRUE(Contains(r.message, "at byte offset 24 (record 22, comma after field 2): "
                                    "expected \","))
        << r.message;

    // Another part of the same job is not this one.
    std::vector<std::string> part1 = csv;
    part1.insert(part1.end(), {"--parts", "3", "--part", "1"});
    r = Check(part1, made);
    EXPECT_EQ(r.exitStatus, kExitRunFailed);
    EXPECT_TRUE(Contains(r.message, "record 11, field 1, character 1")) << r.message;
}

// A difference deep in a file larger than the staging block and the
// chunks: the check stops there and the run behind it ends cleanly, ready
// for the next one.
TEST_F(PartsTest, VerifyStopsAtADifferenceDeepInALargeFile) {
    const std::vector<std::string> text = {"text", "--records", "600000", "--length",
                                           "254",  "--seed",    "3"};
    std::string whole = Make(text);
    ASSERT_EQ(whole.size(), 153600000u);
    whole[150000001] = '#';
    VerifyResult r = Check(text, whole);
    EXPECT_EQ(r.exitStatus, kExitRunFailed);
    EXPECT_TRUE(Contains(r.message, "at byte offset 150,000,001 (record 585,938, character 130)"))
        << r.message;
    whole[150000001] = '\0';
    whole.resize(300);
    r = Check({"text", "--records", "1", "--length", "298", "--seed", "3"}, whole);
    EXPECT_EQ(r.exitStatus, kExitRunFailed) << "the next check runs again";
    // The same key draws the same characters: the first difference is
    // where the shorter record has its line end.
    EXPECT_TRUE(Contains(r.message, "at byte offset 254 (record 1, character 255): expected "))
        << r.message;
}

TEST(VerifyText, OffsetsAndBytesAreDescribed) {
    CliJob csv;
    csv.kind = JobKind::Csv;
    csv.records = 10;
    csv.fields = 3;
    csv.fieldLength = 2;
    const PartRange whole = PartOf(csv);
    struct Case {
        std::int64_t offset;
        const char* text;
    };
    // Records of "ab,cd,ef\r\n".
    for (const Case& c :
         {Case{0, "record 1, field 1, character 1"}, Case{2, "record 1, comma after field 1"},
          Case{7, "record 1, field 3, character 2"}, Case{8, "record 1, line end"},
          Case{9, "record 1, line end"}, Case{10, "record 2, field 1, character 1"}})
        EXPECT_EQ(DescribeOffset(csv, whole, c.offset), c.text) << c.offset;

    CliJob text;
    text.records = 100;
    text.length = 3;
    text.parts = 4;
    text.part = 3;
    const PartRange last = PartOf(text);
    EXPECT_EQ(DescribeOffset(text, last, 0), "record 76, character 1");
    EXPECT_EQ(DescribeOffset(text, last, 5 * 24 + 3), "record 100, line end");

    EXPECT_EQ(QuoteBytes(std::string("a\r\n\t\"\\\x00\x7f\xff~", 10)),
              "\"a\\r\\n\\t\\\"\\\\\\x00\\x7f\\xff~\"");
}

} // namespace
