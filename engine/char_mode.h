// The characters a run makes. A value of its own, apart from the dialog's
// settings, because every part of the program speaks of it: the generator,
// the run and its record writers, the job, both front ends and the check
// of a made file.
#pragma once

#include <cstdint>

// Digits only, letters only, or both alternating (character by character
// in a TEXT record, field by field in a CSV record).
enum class CharMode : std::int32_t {
    Digits = 1,
    Letters = 2,
    Alphanumeric = 3,
};

// True for the three modes that have characters; a run writes nothing for
// a record of any other mode.
constexpr bool IsKnownMode(CharMode mode) {
    return mode == CharMode::Digits || mode == CharMode::Letters || mode == CharMode::Alphanumeric;
}
