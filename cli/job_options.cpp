// The options that say which file a job makes, the same under every
// command, so that one job's options serve making it, its parts, its plan
// and its check. Each refusal names the option and the values it takes,
// and a job whose file would not fit in 64 bits is refused as a whole.
#include "cli/command_options.h"

#include <limits>

#include "engine/clock_key.h"
#include "engine/digit_groups.h"
#include "engine/job_defaults.h"

// A refusal does not interrupt the reading. The caller gets a usable number back, and only the
// message kept by Refuse tells a refused option from an absent one, so whatever depends on the
// numbers being the user's own must ask Clean() first.
std::int64_t Checker::Number(const std::string& option, const std::string& text, std::int64_t min,
                             std::int64_t max, std::int64_t fallback) {
    // Asked of the parser rather than judged from the text, which is empty for an absent option
    // and for one given an empty value alike. CLI11 throws when asked about an option the command
    // never declared, so callers name just the options their kind has.
    if (!Given(option))
        return fallback;
    const auto value = ParseWholeNumber(text, min, max);
    // Tests for a missing value, not for zero: 0 is a proper number here, as in --field-length 0
    // with two or more fields.
    if (!value) {
        Refuse(RangeRefusal(option, text, min, max));
        return fallback;
    }
    return *value;
}

namespace {

// The names of the character modes, as --chars takes them.
struct CharsName {
    const char* name;
    CharMode mode;
};
// Read by the parser's check, by NameOf and by ModeOf, so a new row is accepted and converted at
// once. The help of --chars spells the names out by hand and has to be changed along with it.
constexpr CharsName kCharsNames[] = {
    {"digits", CharMode::Digits},
    {"letters", CharMode::Letters},
    {"alnum", CharMode::Alphanumeric},
};

const char* NameOf(CharMode mode) {
    for (const CharsName& chars : kCharsNames)
        if (chars.mode == mode)
            return chars.name;
    return "";
}

// A count's range as the help tells it: "1 or more", "0 to 255".
std::string RangeText(std::int64_t min, std::int64_t max) {
    // A maximum equal to kMaxFileBytes is the file's limit rather than one of the option's own, so
    // the help leaves the number out.
    return max == kMaxFileBytes ? DigitGroups(min) + " or more"
                                : DigitGroups(min) + " to " + DigitGroups(max);
}

} // namespace

CLI::Option* AddFlag(CLI::App& command, const std::string& name, bool& value,
                     const std::string& description) {
    return command.add_flag(name, value, description)->disable_flag_override();
}

// The options are bound to the members of texts by reference, so texts must stay alive and in
// place until parsing is done. The subcommand belongs to app; the pointer is returned so that a
// command can add its own options after these.
CLI::App* AddJobKind(CLI::App& app, JobKind kind, OptionTexts& texts) {
    const bool text = kind == JobKind::Text;
    CLI::App* command =
        text ? app.add_subcommand("text", "records of random characters, each ending in CR LF "
                                          "(or LF)")
             : app.add_subcommand("csv", "records of fixed-width fields separated by commas, "
                                         "each ending in CR LF (or LF)");
    CLI::Option* records =
        command->add_option("--records", texts.records,
                            "number of records, " + RangeText(kMinRecordCount, kMaxRecordCount) +
                                " (default " + DigitGroups(kDefaultRecordCount) + ")");
    records->type_name("N");
    // Both options settle the record count. CLI11 applies an exclusion in both directions, so
    // stating it once is enough, but --records must already exist.
    command->add_option("--size", texts.size, SizeHelp())->type_name("SIZE")->excludes(records);
    if (text) {
        command
            ->add_option("--length", texts.length,
                         "characters in a record, before the line end, " +
                             RangeText(kMinTextRecordLength, kMaxTextRecordLength) + " (default " +
                             DigitGroups(kDefaultTextRecordLength) + ")")
            ->type_name("L");
    } else {
        command
            ->add_option("--fields", texts.fields,
                         "fields in a record, " + RangeText(kMinCsvFieldCount, kMaxCsvFieldCount) +
                             " (default " + DigitGroups(kDefaultCsvFieldCount) + ")")
            ->type_name("F");
        command
            ->add_option("--field-length", texts.fieldLength,
                         "characters in a field, " +
                             RangeText(kMinCsvFieldLength, kMaxCsvFieldLength) + " (default " +
                             DigitGroups(kDefaultCsvFieldLength) + ")")
            ->type_name("W");
        AddFlag(*command, "--header", texts.header,
                "begin the file (and every part's file) with a line of column names, "
                "f1,f2,...,fN; --size counts it");
    }
    std::vector<std::string> charsNames;
    for (const CharsName& chars : kCharsNames)
        charsNames.push_back(chars.name);
    // IsMember holds its own copy of the names, so the local vector may go. It compares exactly:
    // "Digits" is refused during parsing.
    command
        ->add_option("--chars", texts.chars,
                     std::string("characters: digits, letters or alnum (both, alternating; "
                                 "default ") +
                         NameOf(kDefaultCharMode) + ")")
        ->type_name("SET")
        ->check(CLI::IsMember(charsNames));
    // Has no check in the parser, unlike --chars: ReadJobShape refuses other words with a message
    // of its own.
    command
        ->add_option("--newline", texts.newline,
                     "the line end of every record: crlf (the default, as the dialog makes) or "
                     "lf, a byte shorter, as Linux tools read")
        ->type_name("crlf|lf");
    CLI::Option* seed =
        command->add_option("--seed", texts.seed,
                            "key of four words equal to the low 32 bits of T: remakes a file that "
                            "the dialog made in calendar second T");
    seed->type_name("T");
    CLI::Option* key = command->add_option("--key", texts.key,
                                           "the generator's key: four decimal words, 0 to 2^64-1");
    key->type_name("K0,K1,K2,K3");
    // Both end up in job.key, where --key is read second and would silently replace the seed's
    // key.
    seed->excludes(key);
    return command;
}

namespace {

// The parser has held --chars to the names.
CharMode ModeOf(const std::string& name) {
    for (const CharsName& chars : kCharsNames)
        if (name == chars.name)
            return chars.mode;
    return kDefaultCharMode;
}

} // namespace

// Each number's fallback is the value job already holds, so an absent or refused option leaves the
// default standing.
void ReadJobShape(Checker& check, const OptionTexts& texts, CliJob& job) {
    job.records =
        check.Number("--records", texts.records, kMinRecordCount, kMaxRecordCount, job.records);
    // --length is declared for TEXT alone, --fields and --field-length for CSV alone; asking for
    // the other kind's option would make the parser throw.
    if (job.kind == JobKind::Text) {
        job.length = check.Number("--length", texts.length, kMinTextRecordLength,
                                  kMaxTextRecordLength, job.length);
    } else {
        job.fields = check.Number("--fields", texts.fields, kMinCsvFieldCount, kMaxCsvFieldCount,
                                  job.fields);
        job.fieldLength = check.Number("--field-length", texts.fieldLength, kMinCsvFieldLength,
                                       kMaxCsvFieldLength, job.fieldLength);
    }
    if (check.Given("--chars"))
        job.mode = ModeOf(texts.chars);
    if (check.Given("--newline")) {
        // "crlf" passes without an assignment and relies on job still holding its default line
        // end.
        if (texts.newline == "lf")
            job.lineEnd = LineEnd::Lf;
        else if (texts.newline != "crlf")
            check.Refuse("--newline: '" + texts.newline +
                         "' is not a line end: give crlf (CR LF) or lf (LF alone)");
    }
    // Needs no question to the parser: TEXT has no such flag, so the value stays false there.
    job.header = texts.header;
}

// Call after ReadJobShape, whose lengths, line end and header decide the sizes used here. The
// check of the whole job comes last because it must see the record count that --size gave.
void ReadJobSizeAndKey(Checker& check, const OptionTexts& texts, CliJob& job) {
    // The record's size is known once its lengths are, so --size is turned
    // into records last.
    if (check.Given("--size") && check.Clean()) {
        const auto size = ParseSize(texts.size);
        if (!size) {
            check.Refuse(SizeRefusal("--size", texts.size));
        } else {
            // A record too large for 64 bits fits in no size; the header
            // line comes first.
            Job one = job;
            // With a single record, SizeFits tells whether the header line and one record can be
            // counted at all before WholeRecords divides the size up.
            one.records = 1;
            const std::int64_t recordBytes = job.RecordBytes();
            const std::int64_t headerBytes = job.HeaderBytes();
            job.sizeText = texts.size;
            job.sizeBytes = *size;
            // For example, TEXT records of 254 characters and CR LF take 256 bytes: a size of 1000
            // gives 3 records (768 bytes), and 255 gives 0, which is refused below just as an
            // uncountable record is.
            job.records = one.SizeFits() ? one.WholeRecords(*size) : 0;
            if (job.records < 1)
                check.Refuse("--size: " + DigitGroups(*size) + " bytes hold no record of " +
                             DigitGroups(recordBytes) + " bytes" +
                             (headerBytes > 0 ? " after the header line of " +
                                                    DigitGroups(headerBytes) + " bytes"
                                              : std::string()));
        }
    }

    constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
    // The whole signed range is taken, though by the option's help only the low 32 bits count: 1
    // and 4294967297 name the same key. With neither --seed nor --key, job.key is left alone, and
    // RunJob draws a fresh key if it is empty.
    if (check.Given("--seed"))
        job.key = KeyOfSecond(check.Number("--seed", texts.seed, kInt64Min, kInt64Max, 0));
    if (check.Given("--key")) {
        job.key = ParseKeyText(texts.key);
        if (!job.key)
            check.Refuse(KeyRefusal("--key", texts.key));
    }

    // The options' own ranges hold each value to what a run takes; what is
    // left are the rules of the values together.
    if (check.Clean()) {
        // Skipped after a refusal, since job may then hold fallbacks or a record count of 0. The
        // last branch below catches a fault without wording of its own, so a newly added JobFault
        // is still refused.
        const JobFault fault = job.FileFault();
        if (fault == JobFault::EmptyRecord)
            check.Refuse("--field-length 0 with --fields 1 makes records with no characters: "
                         "give --fields 2 or more, or a longer field");
        else if (fault == JobFault::TooLarge)
            check.Refuse("the file would be larger than " + DigitGroups(kMaxFileBytes) +
                         " bytes: lower " +
                         (job.kind == JobKind::Text ? "--records or --length"
                                                    : "--records, --fields or --field-length"));
        else if (fault != JobFault::None)
            check.Refuse("the options make no file a run can write");
    }
}
