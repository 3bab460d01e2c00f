// The numbers of morvane-cli's options, read from their text. The rules
// are stricter than any library's defaults: a count of "12ab", " 7" or
// "1e6" is a mistake to report, not a number to guess at. Each reader says
// nothing when the text breaks its rule; the refusals below say what the
// option takes, so that every option out of its range is told alike.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/run.h"

// A plain decimal number in [min, max]: ASCII digits only, with one
// leading '-' allowed only when min < 0; no spaces, no '+', no other
// characters, nothing outside int64. Nothing otherwise.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min,
                                             std::int64_t max);

// A key word: a plain decimal number from 0 to 18446744073709551615.
std::optional<std::uint64_t> ParseKeyWord(std::string_view text);

// Four key words separated by commas; nothing when the text is not
// exactly that.
std::optional<RunKey> ParseKeyText(const std::string& text);

// The suffixes of a byte count, as coreutils (head -c, truncate -s, dd)
// reads them, in the order they are told: the bare letters and the IEC
// "iB" forms are powers of 1024, the "B" forms powers of 1000; "k" is the
// other spelling of "K".
struct SizeSuffix {
    enum class Form { Letter, Binary, Decimal };
    std::string_view name;
    std::int64_t factor;
    Form form;
    bool otherSpelling = false;
};
std::span<const SizeSuffix> SizeSuffixes();

// A byte count for --size: ASCII digits, then nothing or one of
// SizeSuffixes(), in exactly that case. No spaces, signs, points or
// exponents; nothing above 9,223,372,036,854,775,807 bytes. Nothing
// otherwise.
std::optional<std::int64_t> ParseSize(std::string_view text);

// What --size takes, as its help tells it.
std::string SizeHelp();

// The refusal of a value that ParseWholeNumber(text, min, max) does not
// take: "OPTION: 'TEXT' is not a whole number from MIN to MAX", the bounds
// in digit groups, then why (", the record count"), if anything.
std::string RangeRefusal(const std::string& option, const std::string& text, std::int64_t min,
                         std::int64_t max, const std::string& why = "");

// The refusals of a text that ParseKeyText or ParseSize does not take,
// naming the option and the forms it takes.
std::string KeyRefusal(const std::string& option, const std::string& text);
std::string SizeRefusal(const std::string& option, const std::string& text);
