// The JSON answers, read back by a JSON library: the end summary's every
// field with its type, paths of any bytes still making valid JSON, a dry
// run and a refused command line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/job_report.h"
#include "parse_args.h"

namespace {

using nlohmann::json;

// The numbers sit where a detour through floating point would show. The byte count is
// 3,074,457,345,618,258,602 records of 3 bytes, one below the largest signed 64-bit value, and two
// of the key words have no exact double either.
TEST(RunSummary, ReadsBackAsOneObject) {
    RunSummary summary;
    summary.outcome = "success";
    summary.exitStatus = 0;
    summary.bytes = 9223372036854775806;
    summary.records = 3074457345618258602;
    summary.seconds = 2.5;
    summary.key[0] = 0;
    summary.key[1] = 1700000000;
    summary.key[2] = 18446744073709551615u;
    summary.key[3] = 9007199254740993; // not exact as a double
    summary.path = "out.txt";
    const std::string text = JsonSummary(summary);
    // The newline ends the text and is also the first one in it, so a script reading line by line
    // gets the whole object in one read.
    ASSERT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";

    const json object = json::parse(text);
    ASSERT_TRUE(object.is_object());
    // The count also proves that "error" and "signal" are absent after a success. A field added to
    // the summary has to be counted here.
    EXPECT_EQ(object.size(), 8u) << object.dump();
    EXPECT_EQ(object["outcome"], "success");
    EXPECT_EQ(object["exit_status"], 0);
    EXPECT_EQ(object["bytes"].get<std::int64_t>(), 9223372036854775806);
    EXPECT_EQ(object["records"].get<std::int64_t>(), 3074457345618258602);
    EXPECT_DOUBLE_EQ(object["seconds"].get<double>(), 2.5);
    // The rate is in millions of bytes, not in 1,048,576s: bytes / 1,000,000 / 2.5 s, about
    // 3,689,348,814,741.9. The tolerance leaves room for rounding.
    EXPECT_NEAR(object["mb_per_s"].get<double>(), 9223372036854.775806 / 2.5, 0.1);
    ASSERT_TRUE(object["key"].is_array());
    const std::vector<std::uint64_t> key = object["key"];
    EXPECT_EQ(key,
              (std::vector<std::uint64_t>{0, 1700000000, 18446744073709551615u, 9007199254740993}));
    EXPECT_EQ(object["path"], "out.txt");
}

TEST(RunSummary, FailuresAndStopsCarryTheirReason) {
    RunSummary failed;
    failed.outcome = "disk-full";
    failed.exitStatus = 1;
    failed.path = "-";
    failed.error = "No space left on device";
    const json f = json::parse(JsonSummary(failed));
    // Counts that were not set come out as null, which a script can tell from a true 0.
    EXPECT_TRUE(f["bytes"].is_null());
    EXPECT_TRUE(f["records"].is_null());
    EXPECT_EQ(f["mb_per_s"], 0.0) << "no time passed";
    EXPECT_EQ(f["error"], "No space left on device");
    // f is const, and operator[] on a const json requires the key to exist, so absence is asked
    // with contains().
    EXPECT_FALSE(f.contains("signal"));

    RunSummary stopped;
    stopped.outcome = "stopped";
    // 143 is 128 + 15, the shell's way of reporting an end by SIGTERM.
    stopped.exitStatus = 143;
    stopped.bytes = 512;
    stopped.records = 2;
    stopped.seconds = 0.25;
    stopped.signal = "SIGTERM";
    const json s = json::parse(JsonSummary(stopped));
    EXPECT_EQ(s["signal"], "SIGTERM");
    EXPECT_EQ(s["exit_status"], 143);
    EXPECT_FALSE(s.contains("error"));
}

TEST(RunSummary, PathsOfAnyBytesAreValidStrings) {
    struct Case {
        std::string path;
        std::string read; // what a JSON reader makes of it, in UTF-8
    };
    // A \x escape takes in all the hex digits that follow it, so the text after one must start
    // with another character, as the space before "emoji" does.
    const Case cases[] = {
        {"plain/path.csv", "plain/path.csv"},
        {"say \"hi\"\\back", "say \"hi\"\\back"},
        {"tab\tnew\nline\x01\x1f\x7f", "tab\tnew\nline\x01\x1f\x7f"},
        {"データ.csv", "データ.csv"},
        {"\xF0\x9F\x98\x80 emoji", "\xF0\x9F\x98\x80 emoji"},
        // Bytes that are no UTF-8 stand as U+FFFD, one each.
        {"bad\xFF\xC0\x80.txt", "bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.txt"},
        {"cut\xE3\x83", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate\xED\xA0\x80", "surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"above\xF4\x90\x80\x80", "above\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        RunSummary summary;
        summary.outcome = "success";
        summary.path = c.path;
        json object;
        // The parser throws on raw control characters and on malformed UTF-8, so parsing alone
        // already proves the escaping; the comparison below then proves that no byte was lost or
        // merged.
        ASSERT_NO_THROW(object = json::parse(JsonSummary(summary))) << c.read;
        EXPECT_EQ(object["path"].get<std::string>(), c.read);
    }
}

// --json with --dry-run: the job's sizes, what --size came to and the
// part's range, as numbers a script can use.
TEST(JsonReports, DryRunReadsBackWithTheJobAndItsPart) {
    // A record is 32 fields of 8, 31 commas and CR LF: 256 + 31 + 2 = 289 bytes. 1G is
    // 1,073,741,824 bytes and holds 3,715,369 of them, with 183 bytes left over.
    const ParsedCommandLine p = Parse({"csv", "--size", "1G", "--key", "1,2,3,4", "--parts", "4",
                                       "--part", "1", "--dry-run", "--json", "out.csv"});
    ASSERT_TRUE(p.Runs()) << p.err;
    json object;
    ASSERT_NO_THROW(object = json::parse(DryRunJson(p.job)));
    EXPECT_EQ(object["command"], "csv");
    EXPECT_EQ(object["records"], 3715369);
    EXPECT_EQ(object["fields"], 32);
    EXPECT_EQ(object["field_length"], 8);
    EXPECT_EQ(object["record_length"], 287);
    EXPECT_EQ(object["record_bytes"], 289);
    EXPECT_EQ(object["bytes"], 1073741641);
    // The same 1,073,741,641 bytes in decimal groups of three, so G, M and K are powers of 1000
    // here, although the 1G of --size is a power of 1024.
    EXPECT_EQ(object["data_size"], "001G 073M 741K 641");
    EXPECT_EQ(object["size"]["given"], "1G");
    EXPECT_EQ(object["size"]["bytes"], 1073741824);
    EXPECT_EQ(object["part"]["parts"], 4);
    EXPECT_EQ(object["part"]["part"], 1);
    // Parts count from 0 and records from 1: part 1 follows the 928,842 records of part 0, so it
    // starts at record 928,843 and at byte 928,842 * 289. The one record left by 3,715,369 / 4
    // goes to a later part.
    EXPECT_EQ(object["part"]["first_record"], 928843);
    EXPECT_EQ(object["part"]["records"], 928842);
    EXPECT_EQ(object["part"]["first_byte"], 928842LL * 289);
    EXPECT_EQ(object["part"]["bytes"], 928842LL * 289);
    EXPECT_EQ(object["path"], "out.csv");

    const json whole = json::parse(DryRunJson(Parse({"text", "--dry-run", "--json", "o"}).job));
    EXPECT_EQ(whole["length"], 254);
    EXPECT_EQ(whole["bytes"], 256000000);
    // Without --size and --parts the keys are left out, not written as null.
    EXPECT_FALSE(whole.contains("size"));
    EXPECT_FALSE(whole.contains("part"));
}

// Under --json a refused command line is one JSON object too, whichever
// reader refused it; the exit status stays 2.
TEST(JsonReports, UsageErrorsAreOneObject) {
    // --json stands after the bad value, before it, and beside an unknown command or a missing
    // output: its place must not decide the form of the message.
    const std::vector<std::string> cases[] = {
        {"text", "--records", "12ab", "--json", "o"},
        {"txt", "--json", "o"},
        {"csv", "--json", "--size", "1E", "o"},
        {"text", "--json"},
    };
    for (const auto& args : cases) {
        const ParsedCommandLine p = Parse(args);
        EXPECT_EQ(p.exitStatus, kExitUsage) << args[0];
        json object;
        // parse() takes the whole string and throws on anything after the object, so no plain text
        // may surround it.
        ASSERT_NO_THROW(object = json::parse(p.err)) << p.err;
        EXPECT_EQ(object["outcome"], "usage");
        EXPECT_EQ(object["exit_status"], 2);
        EXPECT_FALSE(object["error"].get<std::string>().empty());
        EXPECT_EQ(p.err.find("--help"), std::string::npos) << p.err;
    }
    // Without --json the same mistake is told in plain text. rfind with position 0 looks at the
    // start alone, so this means "begins with".
    EXPECT_EQ(Parse({"text", "--records", "12ab", "o"}).err.rfind("morvane-cli: --records", 0), 0u);
}

} // namespace
