// The PATH list as the installer's helper edits it: entries joined by ';',
// of any length, kept exactly as they are but for the one entry added or
// taken away, so that an install followed by an uninstall gives back the
// list it found, character for character.
#pragma once

#include <optional>
#include <string>

// Whether the entry names the folder dir: the same text but for the case
// of ASCII letters and one trailing backslash (Windows compares folder
// names without case).
bool NamesFolder(const std::wstring& entry, const std::wstring& dir);

// The list with dir added as its last entry, after a ';' (none when the
// list is empty); nothing when an entry names dir already.
std::optional<std::wstring> WithEntry(const std::wstring& list, const std::wstring& dir);

// The list without the last entry that names dir and the ';' that joined
// it to the rest; nothing when no entry names dir.
std::optional<std::wstring> WithoutEntry(const std::wstring& list, const std::wstring& dir);
