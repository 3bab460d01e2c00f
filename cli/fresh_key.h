// A key for a run that was given none. The dialog keys a run from the
// clock second, which is what makes its files remakeable from the time
// alone; a script that starts several runs in one second would get one
// file several times over that way, so the command line draws its key
// from the system's random source instead and tells it.
#pragma once

#include <optional>

#include "engine/run.h"

// Four words from the system's random source (getrandom on Linux,
// BCryptGenRandom on Windows); nothing, with errno set where the system
// sets it, when the source failed.
std::optional<RunKey> FreshKey();
