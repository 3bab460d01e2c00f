// The job every front end offers before anything is typed, and the limits
// a job is held to: the dialog opens with these texts, morvane-cli fills
// in what is not given with them and tells them in its help, and the
// run's checks and the front ends' refusals use the same figures. The
// program-start values of the dialog's GenSettings are not these
// (dialog_front/gen_settings.h says why).
#pragma once

#include <cstdint>
#include <limits>

#include "engine/char_mode.h"
#include "engine/staging_block.h"

// The default job: 1,000,000 records of 254 alphanumeric characters (256
// bytes with CR LF) for TEXT, 32 fields of 8 for CSV (287 characters).
constexpr std::int64_t kDefaultRecordCount = 1000000;
constexpr std::int64_t kDefaultTextRecordLength = 254;
constexpr std::int64_t kDefaultCsvFieldCount = 32;
constexpr std::int64_t kDefaultCsvFieldLength = 8;
constexpr CharMode kDefaultCharMode = CharMode::Alphanumeric;

// The largest TEXT record length a run takes: a record body is handed to
// the staging writer whole, and the bytes already staged (at most one
// fewer than the largest block it asks for) plus the body must stay within
// a signed 32-bit count.
constexpr std::int64_t kMaxTextRecordLength =
    std::numeric_limits<std::int32_t>::max() - (kLargestStagingRequest - 1);
// The largest CSV field length a run takes. Nothing in the run needs the
// bound (fields are drawn into a 16 KiB scratch area and copied out of it
// in pieces), but the dialog refuses a field of 256 characters or more,
// and the run holds every front end to the same rule, so that morvane-cli
// makes no CSV file that the dialog could not.
constexpr std::int64_t kMaxCsvFieldLength = 255;
// The largest file a job may make: sizes, offsets and the bytes written
// are signed 64-bit counts, in the engine, the C runtime and the displays.
constexpr std::int64_t kMaxFileBytes = std::numeric_limits<std::int64_t>::max();
// The counts and lengths a front end takes, each on its own; the job's
// size is held to kMaxFileBytes as a whole (Job::FileFault). A job has one
// record and one field at least, and a TEXT record one character: a
// record of no characters is no test data.
constexpr std::int64_t kMinRecordCount = 1;
constexpr std::int64_t kMaxRecordCount = kMaxFileBytes;
constexpr std::int64_t kMinTextRecordLength = 1;
constexpr std::int64_t kMinCsvFieldCount = 1;
constexpr std::int64_t kMaxCsvFieldCount = kMaxFileBytes;
constexpr std::int64_t kMinCsvFieldLength = 0;
// The dialog holds its CSV record count and field count below these to
// kMaxDialogCsvCount instead: it converts those fields with the C
// runtime's 32-bit atoi, which would turn a larger number into this one
// while the field still shows the larger.
constexpr std::int64_t kMaxDialogCsvCount = std::numeric_limits<std::int32_t>::max();
