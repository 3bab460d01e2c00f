// Why a file could not be made or written, as the dialog tells it: the
// line under "ファイルを作成できませんでした" (and under the other failure
// messages that name a reason).
#pragma once

#include <string>

#include "platform/core/file_errors.h"

// The dialog's own Japanese words for the causes a user meets (a missing
// folder, a folder, no permission, a read-only file or drive, a full disk,
// a name too long or not allowed, a file being written by another run or
// program); for any other failure the system's own text (on Windows in the
// user's language). path is the file the failure concerns.
std::string FileReasonText(const platform::SystemError& failure, const char* path);
