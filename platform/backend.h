// What the back ends of the framework share and the program never sees:
// the test seams' settings and the rules that must read the same on every
// platform (how WM_GETTEXT cuts a text, how a message box gets its
// caption). Included only by platform/ sources.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/framework.h"

// The hook of SetMessageBoxHookForTesting; empty when none is set.
const std::function<int(const MessageBoxRequest&)>& MessageBoxHookForBackEnd();

// A timer period as the back end arms it: elapse divided by the factor of
// SetTimerSpeedupForTesting, at least 1 ms.
UINT TimerPeriodForBackEnd(UINT elapse);

// Copies UTF-8 text as WM_GETTEXT does: at most size - 1 bytes, cut before
// a character that would not fit whole, then a zero; returns the bytes
// copied.
LRESULT CopyTextOut(std::string_view utf8, WPARAM size, char* out);

// The box a dialog asks for: caption given, or else the application's
// name, or else fallbackName.
MessageBoxRequest MakeMessageBoxRequest(LPCSTR text, LPCSTR caption, UINT type,
                                        const std::string& fallbackName);
