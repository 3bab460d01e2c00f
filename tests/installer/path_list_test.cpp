// The PATH list edits: an entry added and taken away again gives back the
// list as it was, character for character, whatever it held.
#include <gtest/gtest.h>

#include "installer/path_list.h"

namespace {

const std::wstring kDir = L"C:\\Program Files\\MORVANE";

// A PATH of more than 3,000 characters, as a machine with many tools has.
std::wstring LongList() {
    std::wstring list = L"%SystemRoot%\\system32;%SystemRoot%";
    for (int i = 0; list.size() < 3200; ++i)
        list += L";C:\\Program Files\\Tool " + std::to_wstring(i) + L"\\bin";
    return list;
}

TEST(PathList, AddedThenRemovedGivesTheListBack) {
    const std::wstring lists[] = {
        L"",
        L"C:\\Windows",
        L"C:\\Windows;",                   // a trailing separator
        L";;C:\\a;;C:\\b ; C:\\c",         // empty entries and spaces
        L"C:\\Program Files\\MORVANE Old", // a longer name that starts like ours
        LongList(),
    };
    for (const std::wstring& list : lists) {
        SCOPED_TRACE(
            std::string(list.begin(), list.begin() + std::min<std::size_t>(list.size(), 60)));
        const auto added = WithEntry(list, kDir);
        ASSERT_TRUE(added);
        EXPECT_EQ(*added, list.empty() ? kDir : list + L";" + kDir);
        const auto removed = WithoutEntry(*added, kDir);
        ASSERT_TRUE(removed);
        EXPECT_EQ(*removed, list);
    }
}

TEST(PathList, AnEntryThatNamesTheFolderIsNotAddedAgain) {
    // The same folder in another case or with a trailing backslash.
    for (const std::wstring& list :
         {kDir, std::wstring(L"C:\\x;c:\\program files\\morvane\\;C:\\y"),
          std::wstring(L"C:\\PROGRAM FILES\\MORVANE")})
        EXPECT_FALSE(WithEntry(list, kDir)) << std::string(list.begin(), list.end());
    EXPECT_FALSE(WithoutEntry(L"C:\\x;C:\\Program Files\\MORVANE2", kDir));
    EXPECT_FALSE(WithoutEntry(L"", kDir));
}

TEST(PathList, OnlyOneEntryGoesAndNothingElse) {
    // The last entry that names the folder, with the separator before it;
    // the first entry takes the one after it.
    EXPECT_EQ(*WithoutEntry(kDir + L";C:\\a;" + kDir, kDir), kDir + L";C:\\a");
    EXPECT_EQ(*WithoutEntry(kDir + L";C:\\a", kDir), L"C:\\a");
    EXPECT_EQ(*WithoutEntry(L"C:\\a;" + kDir + L";C:\\b", kDir), L"C:\\a;C:\\b");
    EXPECT_EQ(*WithoutEntry(kDir, kDir), L"");
}

} // namespace
