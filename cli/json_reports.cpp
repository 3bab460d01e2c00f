// Written by hand rather than with a JSON library: the objects are flat
// and small, and the one delicate part, a path that may hold any bytes,
// needs a rule of its own anyway (see JsonString).
#include "cli/json_reports.h"

#include <cstdio>

#include "cli/options.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[0], or 0.
std::size_t Utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text[0]);
        std::size_t used = 1;
        if (c == '"' || c == '\\') {
            json += '\\';
            json += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            json += escaped;
        } else if (c < 0x80) {
            json += char(c);
        } else if (const std::size_t length = Utf8Length(text); length > 0) {
            json.append(text.substr(0, length));
            used = length;
        } else {
            json += "\\ufffd";
        }
        text.remove_prefix(used);
    }
    return json + "\"";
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
