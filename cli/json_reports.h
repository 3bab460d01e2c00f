// What every JSON answer of the program (--json) shares: strings that stay
// valid JSON whatever bytes they hold, and the object of a refused command
// line. Each answer is one JSON object on one line, so that a script reads
// every answer of the program the same way.
#pragma once

#include <string>
#include <string_view>

// text as a JSON string with its quotes. Control characters, '"' and '\'
// are escaped; UTF-8 passes through, and each byte that is not part of a
// well-formed UTF-8 sequence becomes U+FFFD, so the result is valid JSON
// whatever bytes a path holds.
std::string JsonString(std::string_view text);

// A usage error as {"outcome":"usage","exit_status":2,"error":"..."}.
std::string UsageErrorJson(const std::string& message);

// True when the command line asks for --json (an argument that is exactly
// "--json").
bool AsksForJson(int argc, const char* const argv[]);
