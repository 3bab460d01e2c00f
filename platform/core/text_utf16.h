// The program speaks UTF-8; Win32's wide functions speak UTF-16. Every
// text crosses here, at the boundary, and nowhere else.
#pragma once

#include <string>
#include <string_view>

std::wstring Utf16(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view utf16);
