// The suffixes --size takes are told in four places: the refusal and the
// help (made from the table), the shell completion and the manual page
// (static files). The static ones must offer what the table holds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cli/numbers.h"

namespace {

std::string ReadSource(const std::string& name) {
    std::ifstream in(std::string(MORVANE_SOURCE_DIR) + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The manual page's line of the table's suffixes of one form: ".BR KiB
// ", " MiB ...", another spelling in parentheses ("K " (also " k "), " M").
std::string ManualLine(SizeSuffix::Form form) {
    std::string line = ".BR";
    bool afterOther = false;
    for (const SizeSuffix& suffix : SizeSuffixes()) {
        if (suffix.form != form)
            continue;
        if (line == ".BR")
            line += " ";
        else if (suffix.otherSpelling)
            line += " \" (also \" ";
        else
            line += afterOther ? " \"), \" " : " \", \" ";
        line += suffix.name;
        afterOther = suffix.otherSpelling;
    }
    return line + "\n";
}

TEST(SizeSuffixes, CompletionAndManualPageOfferTheTable) {
    using Form = SizeSuffix::Form;
    // The completion offers one spelling of each.
    std::string offered;
    for (const SizeSuffix& suffix : SizeSuffixes()) {
        if (suffix.otherSpelling)
            continue;
        if (!offered.empty())
            offered += ' ';
        offered += suffix.name;
    }
    EXPECT_NE(ReadSource("res/morvane-cli.bash").find("for suffix in " + offered + "; do"),
              std::string::npos)
        << offered;

    const std::string manual = ReadSource("res/morvane-cli.h2m");
    ASSERT_FALSE(manual.empty());
    const std::string expected[] = {
        ManualLine(Form::Letter),
        ManualLine(Form::Binary) + "(powers of 1024)",
        ManualLine(Form::Decimal) + "(powers of 1000)",
    };
    for (const std::string& line : expected)
        EXPECT_NE(manual.find(line), std::string::npos) << line;
}

} // namespace
