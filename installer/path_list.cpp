// The list is handled as a whole string, not parsed and joined again:
// empty entries, spaces and a trailing ';' of the user's stay as they are.
#include "installer/path_list.h"

#include <vector>

namespace {

wchar_t Folded(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
}

std::wstring WithoutTrailingBackslash(const std::wstring& text) {
    return !text.empty() && text.back() == L'\\' ? text.substr(0, text.size() - 1) : text;
}

struct Span {
    std::size_t begin, end;
};

std::vector<Span> Entries(const std::wstring& list) {
    std::vector<Span> entries;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = list.find(L';', begin);
        entries.push_back({begin, end == std::wstring::npos ? list.size() : end});
        if (end == std::wstring::npos)
            return entries;
        begin = end + 1;
    }
}

} // namespace

bool NamesFolder(const std::wstring& entry, const std::wstring& dir) {
    const std::wstring a = WithoutTrailingBackslash(entry);
    const std::wstring b = WithoutTrailingBackslash(dir);
    if (a.empty() || a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Folded(a[i]) != Folded(b[i]))
            return false;
    return true;
}

std::optional<std::wstring> WithEntry(const std::wstring& list, const std::wstring& dir) {
    for (const Span& s : Entries(list))
        if (NamesFolder(list.substr(s.begin, s.end - s.begin), dir))
            return std::nullopt;
    return list.empty() ? dir : list + L";" + dir;
}

std::optional<std::wstring> WithoutEntry(const std::wstring& list, const std::wstring& dir) {
    const std::vector<Span> entries = Entries(list);
    for (std::size_t i = entries.size(); i-- > 0;) {
        const Span s = entries[i];
        if (!NamesFolder(list.substr(s.begin, s.end - s.begin), dir))
            continue;
        if (entries.size() == 1)
            return std::wstring();
        // The ';' before it goes with it; the first entry takes the one after.
        if (i > 0)
            return list.substr(0, s.begin - 1) + list.substr(s.end);
        return list.substr(s.end + 1);
    }
    return std::nullopt;
}
