// The numbers of morvane-cli's options, read from their text. The rules
// are stricter than any library's defaults: a count of "12ab", " 7" or
// "1e6" is a mistake to report, not a number to guess at. Each reader says
// nothing when the text breaks its rule; the refusals below say what the
// option takes, so that every option out of its range is told alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A plain decimal number in [min, max]: ASCII digits only, with one
// leading '-' allowed only when min < 0; no spaces, no '+', no other
// characters, nothing outside int64. Nothing otherwise.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min,
                                             std::int64_t max);

// A key word: a plain decimal number from 0 to 18446744073709551615.
std::optional<std::uint64_t> ParseKeyWord(std::string_view text);

// Four key words separated by commas into key; false when the text is not
// exactly that.
bool ParseKeyText(const std::string& text, std::uint64_t key[4]);

// A byte count for --size, as coreutils reads one: ASCII digits, then
// nothing or one of the suffixes K k M G T P and KiB MiB GiB TiB PiB
// (powers of 1024) or KB MB GB TB PB (powers of 1000), in exactly that
// case. No spaces, signs, points or exponents; nothing above
// 9,223,372,036,854,775,807 bytes. Nothing otherwise.
std::optional<std::int64_t> ParseSize(std::string_view text);

// The refusal of a value that ParseWholeNumber(text, min, max) does not
// take: "OPTION: 'TEXT' is not a whole number from MIN to MAX", the bounds
// in digit groups, then why (", the record count"), if anything.
std::string RangeRefusal(const std::string& option, const std::string& text, std::int64_t min,
                         std::int64_t max, const std::string& why = "");

// The refusals of a text that ParseKeyText or ParseSize does not take,
// naming the option and the forms it takes.
std::string KeyRefusal(const std::string& option, const std::string& text);
std::string SizeRefusal(const std::string& option, const std::string& text);
