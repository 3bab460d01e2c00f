// Written by hand rather than with a JSON library: the object is flat and
// small, and the one delicate part, a path that may hold any bytes, needs
// a rule of its own anyway (see JsonString).
#include "cli/run_summary.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at text[0], or 0.
std::size_t Utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unchecked, so the text must not be empty; JsonString calls this only
    // while some text is left.
    const unsigned char lead = byte(0);
    std::size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80)
        return 1;
    // Bytes 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin overlong
    // forms, so none of them may lead.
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
    // Checked before any later byte is read, since a sequence may be cut off at the end of the
    // text.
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
            // Only this one byte is used up, so the next may still start a good sequence: the
            // bytes E2 82 41 give two U+FFFD and then A.
            json += "\\ufffd";
        }
        text.remove_prefix(used);
    }
    return json + "\"";
}

std::string JsonSummary(const RunSummary& summary) {
    const auto number = [](std::int64_t value) {
        return value < 0 ? std::string("null") : std::to_string(value);
    };
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", summary.seconds);
    char rate[32];
    // An unknown count of -1 is taken as 0 here, so that the rate reads 0.0 rather than a negative
    // number.
    const double megabytes = summary.bytes > 0 ? double(summary.bytes) / 1e6 : 0.0;
    // Divides only by a time above 0, since a division by zero would print as inf or nan, which
    // JSON has no number for. 12500000 bytes in 0.5 seconds give 25.0.
    std::snprintf(rate, sizeof rate, "%.1f",
                  summary.seconds > 0 ? megabytes / summary.seconds : 0.0);

    std::string json = "{\"outcome\":" + JsonString(summary.outcome);
    json += ",\"exit_status\":" + std::to_string(summary.exitStatus);
    json += ",\"bytes\":" + number(summary.bytes);
    json += ",\"records\":" + number(summary.records);
    json += ",\"seconds\":";
    json += seconds;
    json += ",\"mb_per_s\":";
    json += rate;
    json += ",\"key\":[" + std::to_string(summary.key[0]) + "," + std::to_string(summary.key[1]) +
            "," + std::to_string(summary.key[2]) + "," + std::to_string(summary.key[3]) + "]";
    json += ",\"path\":" + JsonString(summary.path);
    // The comma comes with the field it precedes, so an optional field can be left out without a
    // stray comma before the closing brace.
    if (!summary.error.empty())
        json += ",\"error\":" + JsonString(summary.error);
    if (!summary.signal.empty())
        json += ",\"signal\":" + JsonString(summary.signal);
    return json + "}\n";
}
