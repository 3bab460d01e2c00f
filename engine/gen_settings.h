// The characters a run makes (CharMode), and the generation settings: the
// one block that the dialog writes and its front's worker routines read
// (run_front.h). Numbers are written only while no run is active; the two
// modes may change during a run and are read by the worker once per
// record, so they are atomic (a read sees the old or the new value).
#pragma once

#include <atomic>
#include <cstdint>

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

struct GenSettingsRecord {
    std::int64_t textRecordCount = 1000000;
    std::int64_t textRecordLength = 256;
    std::int64_t textDataSize = 0;
    std::atomic<CharMode> textMode{CharMode::Alphanumeric};
    std::int64_t csvRecordCount = 1000000;
    std::int64_t csvFieldCount = 32;
    std::int64_t csvFieldLength = 8;
    std::int64_t csvRecordLength = 0;
    std::int64_t csvDataSize = 0;
    std::atomic<CharMode> csvMode{CharMode::Alphanumeric};
};

// The process-wide settings.
extern GenSettingsRecord GenSettings;

// Puts every field of GenSettings back to its program-start value (the
// initialisers above, which are the only place those values are written).
void ResetGenSettings();
