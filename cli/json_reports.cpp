/*
 * Builds each report by appending members to a string in a fixed order and closing it with a brace
 * and a newline; nothing is printed here, the caller gets the text. Numbers go in through
 * std::to_string, and paths, messages and other free text go through JsonString. The job's kind
 * and the values it holds decide which members appear, so a reader of the JSON has to expect some
 * to be absent. Positions inside a split job come from PartOf, which both the dry run and the
 * verify report use.
 */
#include "cli/json_reports.h"

#include <string_view>

#include "cli/cli_run.h"
#include "cli/parts.h"
#include "cli/run_summary.h"
#include "cli/verify_compare.h"
#include "engine/digit_groups.h"

std::string DryRunJson(const CliJob& job) {
    // The comma comes first, so this can only follow a member already written: field("records", 5)
    // appends ,"records":5. The name is not escaped and must be a plain literal.
    const auto field = [](const char* name, std::int64_t value) {
        return std::string(",\"") + name + "\":" + std::to_string(value);
    };
    std::string json = "{\"command\":";
    json += job.kind == JobKind::Text ? "\"text\"" : "\"csv\"";
    json += field("records", job.records);
    if (job.kind == JobKind::Text) {
        json += field("length", job.length);
    } else {
        json += field("fields", job.fields);
        json += field("field_length", job.fieldLength);
    }
    json += field("record_length", job.RecordLength());
    json += field("record_bytes", job.RecordBytes());
    json += std::string(",\"newline\":") + (job.lineEnd == LineEnd::Lf ? "\"lf\"" : "\"crlf\"");
    if (job.kind == JobKind::Csv)
        json += field("header_bytes", job.HeaderBytes());
    json += field("bytes", job.FileBytes());
    json += ",\"data_size\":" + JsonString(DataSizeText(job.FileBytes()));
    // A negative sizeBytes means that no --size was given. The "bytes" inside this object is the
    // size asked for; the file's own "bytes" above can be smaller, since only whole records are
    // made.
    if (job.sizeBytes >= 0)
        json += ",\"size\":{\"given\":" + JsonString(job.sizeText) + field("bytes", job.sizeBytes) +
                "}";
    const PartRange part = PartOf(job);
    if (!part.Whole()) {
        json += ",\"part\":{\"parts\":" + std::to_string(part.parts);
        json += field("part", part.part);
        // Records are counted from 1 in the report but from 0 in PartRange; the part number and
        // the byte offsets stay counted from 0.
        json += field("first_record", part.firstRecord + 1);
        json += field("records", part.records);
        json += field("first_byte", part.firstByte);
        // The last byte is inclusive: a part starting at 1000 with 500 bytes of the whole file
        // ends at 1499. The part's own file can be longer than this range, as with --header every
        // part's file begins with the column names.
        json += field("last_byte", part.firstByte + part.wholeFileBytes - 1);
        json += field("bytes", part.bytes);
        json += "}";
    }
    json += ",\"path\":" + JsonString(job.output);
    return json + "}\n";
}

std::string VerifyJson(const CliJob& job, const VerifyResult& result,
                       std::optional<std::int64_t> part) {
    std::string json = "{\"outcome\":" + JsonString(result.outcome);
    json += ",\"exit_status\":" + std::to_string(result.exitStatus);
    json += ",\"bytes\":" + std::to_string(result.compared);
    json += ",\"path\":" + JsonString(job.output);
    if (part)
        json += ",\"part\":" + std::to_string(*part);
    if (result.offset >= 0) {
        // Within this block, part is the range and hides the optional part number of the same
        // name.
        const PartRange part = PartOf(job);
        const BytePlace place = PlaceOfByte(job, result.offset);
        json += ",\"difference\":{\"offset\":" + std::to_string(result.offset);
        // A longer file goes on past the job's last record, and the header
        // line is before its first: no record or field of the job is there.
        const bool noRecord = result.outcome == "longer" || place.what == BytePlace::What::Header;
        json += ",\"record\":" + (noRecord ? std::string("null")
                                           : std::to_string(part.firstRecord + place.record + 1));
        // The place's field counts from 0, so it is raised by 1.
        if (job.kind == JobKind::Csv) {
            const bool inField = !noRecord && place.what == BytePlace::What::Character;
            json +=
                ",\"field\":" + (inField ? std::to_string(place.field + 1) : std::string("null"));
        }
        json += ",\"expected\":" + JsonString(result.expected);
        json += ",\"found\":" + JsonString(result.found) + "}";
    }
    if (result.outcome == "error") {
        std::string error = result.message;
        // One trailing line break is dropped, so that the JSON string does not end in an escaped
        // one.
        if (!error.empty() && error.back() == '\n')
            error.pop_back();
        json += ",\"error\":" + JsonString(error);
    }
    return json + "}\n";
}

std::string UsageErrorJson(const std::string& message) {
    return "{\"outcome\":\"usage\",\"exit_status\":" + std::to_string(kExitUsage) +
           ",\"error\":" + JsonString(message) + "}\n";
}

// Looks at the raw arguments after the program's name, so the answer does not depend on the
// command line having been parsed. "--json=true" does not count.
bool AsksForJson(int argc, const char* const argv[]) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--json")
            return true;
    return false;
}
