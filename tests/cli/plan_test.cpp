// plan: every part's records, bytes and file name, checked against the
// parts' own rule and against each other, for splits that divide evenly
// and splits that do not, up to the largest jobs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/job_report.h"
#include "cli/options.h"
#include "cli/parts.h"
#include "parse_args.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Plan, FileNamesArePaddedToSortInOrder) {
    struct Case {
        std::int64_t parts, part;
        const char* name;
    };
    for (const Case& c :
         {Case{1, 0, "d.0"}, Case{4, 3, "d.3"}, Case{10, 9, "d.9"}, Case{11, 0, "d.00"},
          Case{16, 7, "d.07"}, Case{101, 100, "d.100"}, Case{101, 5, "d.005"}})
        EXPECT_EQ(PartFileName("d", c.parts, c.part), c.name) << c.parts << " " << c.part;
}

TEST(Plan, TheTableOfASmallJob) {
    // Records of 9 bytes ("abc,def\r\n"); 10 records in 4 parts of 2, 3, 2, 3.
    const ParsedCommandLine p = Parse({"plan", "csv", "--records", "10", "--fields", "2",
                                       "--field-length", "3", "--parts", "4", "data.csv"});
    ASSERT_TRUE(p.Runs()) << p.err;
    EXPECT_EQ(p.command, CliCommand::Plan);
    EXPECT_EQ(PlanText(p.job, 0, p.job.parts - 1),
              "part  first_record  records  first_byte  last_byte  bytes  file\n"
              "   0             1        2           0         17     18  data.csv.0\n"
              "   1             3        3          18         44     27  data.csv.1\n"
              "   2             6        2          45         62     18  data.csv.2\n"
              "   3             8        3          63         89     27  data.csv.3\n");
}

// The JSON lines of each split, read back by a JSON library: the parts
// follow each other without a gap, each holds the records the part rule
// gives it, they add up to the whole file, and their names sort in order.
TEST(Plan, JsonLinesCoverTheWholeFileInOrder) {
    struct Case {
        std::vector<std::string> job;
        std::int64_t parts;
    };
    const Case cases[] = {
        {{"text", "--records", "7", "--length", "5"}, 1},
        {{"text", "--records", "7", "--length", "5"}, 7},
        {{"csv", "--records", "1000003"}, 16},
        {{"csv", "--records", "100", "--fields", "1", "--field-length", "1"}, 100},
        // Records of 3 bytes making a file of 2^63 - 2 bytes: every figure
        // near the largest there is.
        {{"text", "--records", "3074457345618258602", "--length", "1", "--key", "1,2,3,4"}, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.job;
        args.insert(args.begin(), "plan");
        args.insert(args.end(), {"--json", "--parts", std::to_string(c.parts), "f"});
        const ParsedCommandLine p = Parse(args);
        ASSERT_TRUE(p.Runs()) << p.err;
        const std::vector<std::string> lines = Lines(PlanText(p.job, 0, p.job.parts - 1));
        ASSERT_EQ(std::int64_t(lines.size()), c.parts) << c.job[0];
        std::int64_t nextByte = 0, nextRecord = 1;
        std::string previousName;
        for (std::int64_t k = 0; k < c.parts; ++k) {
            const auto part = nlohmann::json::parse(lines[std::size_t(k)]);
            EXPECT_EQ(part["part"], k);
            EXPECT_EQ(part["parts"], c.parts);
            EXPECT_EQ(part["first_record"], nextRecord);
            EXPECT_EQ(part["first_record"].get<std::int64_t>() - 1,
                      PartBoundary(p.job.records, c.parts, k));
            EXPECT_EQ(part["records"], PartBoundary(p.job.records, c.parts, k + 1) -
                                           PartBoundary(p.job.records, c.parts, k));
            EXPECT_EQ(part["first_byte"], nextByte);
            EXPECT_EQ(part["bytes"], part["records"].get<std::int64_t>() * p.job.RecordBytes());
            EXPECT_EQ(part["last_byte"], nextByte + part["bytes"].get<std::int64_t>() - 1);
            const std::string name = part["file"];
            EXPECT_LT(previousName, name) << "names sort in the parts' order";
            previousName = name;
            nextByte = part["last_byte"].get<std::int64_t>() + 1;
            nextRecord += part["records"].get<std::int64_t>();
        }
        EXPECT_EQ(nextByte, p.job.FileBytes());
        EXPECT_EQ(nextRecord - 1, p.job.records);
    }
}

TEST(Plan, NamesAloneAndInBlocks) {
    ParsedCommandLine p = Parse({"plan", "text", "--records", "12", "--parts", "12", "--names"});
    ASSERT_TRUE(p.Runs()) << p.err;
    // Without FILE the parts are named part.K.
    const std::vector<std::string> names = Lines(PlanText(p.job, 0, 11));
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.front(), "part.00");
    EXPECT_EQ(names.back(), "part.11");
    // A block from the middle is the same lines as the whole plan has
    // there, and only the first block has the heading.
    p = Parse({"plan", "text", "--records", "12", "--seed", "5", "--parts", "12", "t"});
    ASSERT_TRUE(p.Runs()) << p.err;
    const std::vector<std::string> whole = Lines(PlanText(p.job, 0, 11));
    const std::vector<std::string> middle = Lines(PlanText(p.job, 4, 6));
    ASSERT_EQ(whole.size(), 13u);
    EXPECT_EQ(middle, std::vector<std::string>(whole.begin() + 5, whole.begin() + 8));
}

TEST(Plan, Refusals) {
    struct Refusal {
        std::vector<std::string> args;
        const char* message;
    };
    const Refusal refusals[] = {
        {{"plan", "csv", "f"}, "--parts is required"},
        {{"plan", "csv", "--records", "3", "--parts", "4"}, "from 1 to 3, the record count"},
        {{"plan", "text", "--parts", "2", "--part", "1"}, "--part"},
        {{"plan", "text", "--parts", "2", "--json", "--names"}, "excludes"},
        {{"plan", "text", "--parts", "2", "--dry-run"}, "--dry-run"},
        {{"plan", "text", "--parts", "2", ""}, "FILE: the path is empty"},
        {{"plan", "--parts", "2"}, "a command is missing: give one of text, csv first"},
    };
    for (const Refusal& r : refusals) {
        const ParsedCommandLine p = Parse(r.args);
        EXPECT_FALSE(p.Runs()) << r.message;
        EXPECT_EQ(p.exitStatus, kExitUsage) << r.message;
        EXPECT_TRUE(Contains(p.err, r.message)) << p.err;
    }
    const ParsedCommandLine help = Parse({"plan", "csv", "--help"});
    EXPECT_EQ(help.exitStatus, kExitSuccess);
    EXPECT_TRUE(Contains(help.out, "JSON Lines")) << help.out;
}

} // namespace
