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

bool ParseKeyText(const std::string& text, std::uint64_t key[4]) {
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
        return false;
    for (int k = 0; k < 4; ++k) {
        const auto word = ParseKeyWord(words[std::size_t(k)]);
        if (!word)
            return false;
        key[k] = *word;
    }
    return true;
}

// The suffixes of coreutils (head -c, truncate -s, dd): a bare letter and
// the IEC "iB" forms are powers of 1024, the "B" forms powers of 1000, so
// that --size 1G is the 1,073,741,824 bytes that "head -c 1G" makes.
// CLI::AsSizeValue is not used: it trims spaces, ignores case and lets its
// number conversion take signs, so that " 1 kb" and "+1K" would pass where
// a mistake should be reported.
std::optional<std::int64_t> ParseSize(std::string_view text) {
    struct Suffix {
        std::string_view name;
        std::int64_t factor;
    };
    constexpr std::int64_t kKibi = 1024;
    constexpr std::int64_t kKilo = 1000;
    // Longest first, so that "KiB" is not read as "B" after "1Ki".
    static constexpr Suffix kSuffixes[] = {
        {"KiB", kKibi},
        {"MiB", kKibi * kKibi},
        {"GiB", kKibi * kKibi * kKibi},
        {"TiB", kKibi * kKibi * kKibi * kKibi},
        {"PiB", kKibi * kKibi * kKibi * kKibi * kKibi},
        {"KB", kKilo},
        {"MB", kKilo * kKilo},
        {"GB", kKilo * kKilo * kKilo},
        {"TB", kKilo * kKilo * kKilo * kKilo},
        {"PB", kKilo * kKilo * kKilo * kKilo * kKilo},
        {"K", kKibi},
        {"k", kKibi},
        {"M", kKibi * kKibi},
        {"G", kKibi * kKibi * kKibi},
        {"T", kKibi * kKibi * kKibi * kKibi},
        {"P", kKibi * kKibi * kKibi * kKibi * kKibi},
    };
    std::int64_t factor = 1;
    for (const Suffix& suffix : kSuffixes) {
        if (text.size() > suffix.name.size() &&
            text.substr(text.size() - suffix.name.size()) == suffix.name) {
            factor = suffix.factor;
            text.remove_suffix(suffix.name.size());
            break;
        }
    }
    const auto number = ParseWholeNumber(text, 0, kMaxFileBytes);
    if (!number || *number > kMaxFileBytes / factor)
        return std::nullopt;
    return *number * factor;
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
    return option + ": '" + text +
           "' is not a byte count: digits with no suffix or one of K, k, M, G, T, P, KiB, MiB, "
           "GiB, TiB, PiB (powers of 1024) or KB, MB, GB, TB, PB (powers of 1000), at most " +
           DigitGroups(kMaxFileBytes) + " bytes";
}
