// std::from_chars takes exactly what these rules allow: digits with an
// optional '-' for signed types, no spaces, no '+', and it reports values
// out of range; only a wholly consumed text counts. The refusals are made
// here, beside the rules they describe, so that an option out of its range
// reads the same whichever option it is.
#include "cli/numbers.h"

#include <charconv>
#include <vector>

#include "engine/digit_groups.h"
#include "engine/job_defaults.h"

namespace {

template <class Number> std::optional<Number> WholeText(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min,
                                             std::int64_t max) {
    if (!text.empty() && text.front() == '-' && min >= 0)
        return std::nullopt;
    const auto value = WholeText<std::int64_t>(text);
    if (!value || *value < min || *value > max)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> ParseKeyWord(std::string_view text) {
    return WholeText<std::uint64_t>(text);
}

std::optional<RunKey> ParseKeyText(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        words.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (words.size() != 4)
        return std::nullopt;
    RunKey key;
    for (std::size_t k = 0; k < 4; ++k) {
        const auto word = ParseKeyWord(words[k]);
        if (!word)
            return std::nullopt;
        key[k] = *word;
    }
    return key;
}

// The suffixes of coreutils, so that --size 1G is the 1,073,741,824 bytes
// that "head -c 1G" makes. CLI::AsSizeValue is not used: it trims spaces,
// ignores case and lets its number conversion take signs, so that " 1 kb"
// and "+1K" would pass where a mistake should be reported.
std::span<const SizeSuffix> SizeSuffixes() {
    using Form = SizeSuffix::Form;
    constexpr std::int64_t kKibi = 1024;
    constexpr std::int64_t kKilo = 1000;
    static constexpr SizeSuffix kSuffixes[] = {
        {"K", kKibi, Form::Letter},
        {"k", kKibi, Form::Letter, true},
        {"M", kKibi * kKibi, Form::Letter},
        {"G", kKibi * kKibi * kKibi, Form::Letter},
        {"T", kKibi * kKibi * kKibi * kKibi, Form::Letter},
        {"P", kKibi * kKibi * kKibi * kKibi * kKibi, Form::Letter},
        {"KiB", kKibi, Form::Binary},
        {"MiB", kKibi * kKibi, Form::Binary},
        {"GiB", kKibi * kKibi * kKibi, Form::Binary},
        {"TiB", kKibi * kKibi * kKibi * kKibi, Form::Binary},
        {"PiB", kKibi * kKibi * kKibi * kKibi * kKibi, Form::Binary},
        {"KB", kKilo, Form::Decimal},
        {"MB", kKilo * kKilo, Form::Decimal},
        {"GB", kKilo * kKilo * kKilo, Form::Decimal},
        {"TB", kKilo * kKilo * kKilo * kKilo, Form::Decimal},
        {"PB", kKilo * kKilo * kKilo * kKilo * kKilo, Form::Decimal},
    };
    return kSuffixes;
}

std::optional<std::int64_t> ParseSize(std::string_view text) {
    // The longest suffix the text ends in, so that "1KiB" is not read as
    // "1Ki" and "B".
    const SizeSuffix* found = nullptr;
    for (const SizeSuffix& suffix : SizeSuffixes())
        if (text.size() > suffix.name.size() && text.ends_with(suffix.name) &&
            (!found || suffix.name.size() > found->name.size()))
            found = &suffix;
    std::int64_t factor = 1;
    if (found) {
        factor = found->factor;
        text.remove_suffix(found->name.size());
    }
    const auto number = ParseWholeNumber(text, 0, kMaxFileBytes);
    if (!number || *number > kMaxFileBytes / factor)
        return std::nullopt;
    return *number * factor;
}

namespace {

// The names of one form of suffix, separated by commas; another spelling
// follows its suffix as otherSpelling makes it (" (or k)", ", k").
std::string SuffixNames(SizeSuffix::Form form, const std::string& before,
                        const std::string& after) {
    std::string names;
    for (const SizeSuffix& suffix : SizeSuffixes()) {
        if (suffix.form != form)
            continue;
        if (suffix.otherSpelling) {
            names += before;
            names += suffix.name;
            names += after;
            continue;
        }
        if (!names.empty())
            names += ", ";
        names += suffix.name;
    }
    return names;
}

// The factor of a suffix by its name.
std::int64_t FactorOf(std::string_view name) {
    for (const SizeSuffix& suffix : SizeSuffixes())
        if (suffix.name == name)
            return suffix.factor;
    return 1;
}

} // namespace

std::string SizeHelp() {
    using Form = SizeSuffix::Form;
    return "the most records whose file fits in SIZE bytes, as head -c and truncate read it: "
           "suffix " +
           SuffixNames(Form::Letter, " (or ", ")") + " or " + SuffixNames(Form::Binary, "", "") +
           " (powers of 1024: 1G is " + DigitGroups(FactorOf("G")) + " bytes) or " +
           SuffixNames(Form::Decimal, "", "") +
           " (powers of 1000); --dry-run tells the exact bytes";
}

std::string RangeRefusal(const std::string& option, const std::string& text, std::int64_t min,
                         std::int64_t max, const std::string& why) {
    return option + ": '" + text + "' is not a whole number from " + DigitGroups(min) + " to " +
           DigitGroups(max) + why;
}

std::string KeyRefusal(const std::string& option, const std::string& text) {
    return option + ": '" + text +
           "' is not four whole numbers from 0 to 18,446,744,073,709,551,615 separated by commas";
}

std::string SizeRefusal(const std::string& option, const std::string& text) {
    using Form = SizeSuffix::Form;
    return option + ": '" + text + "' is not a byte count: digits with no suffix or one of " +
           SuffixNames(Form::Letter, ", ", "") + ", " + SuffixNames(Form::Binary, "", "") +
           " (powers of 1024) or " + SuffixNames(Form::Decimal, "", "") +
           " (powers of 1000), at most " + DigitGroups(kMaxFileBytes) + " bytes";
}
