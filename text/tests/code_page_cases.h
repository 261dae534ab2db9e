#pragma once
// Helpers for tests that run one table of cases under each code page.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/code_page.h"

namespace quorrin::testing {

// Which code pages a table row holds for: some byte sequences are one character in one code page and
// several in the other.
enum class For { BothCodePages, Utf8Only, DoubleByteOnly };

inline bool Applies(For row, CodePageKind kind)
{
    return row == For::BothCodePages || (row == For::Utf8Only) == (kind == CodePageKind::Utf8);
}

// Writes '#' in table texts as the ideographic space of the code page.
inline std::string WithWideSpaces(std::string_view text, CodePageKind kind)
{
    std::string result;
    for (char c : text) {
        if (c == '#') {
            result.append(CodePage::IdeographicSpace(kind));
        } else {
            result.push_back(c);
        }
    }
    return result;
}

inline std::string CodePageName(const ::testing::TestParamInfo<CodePageKind>& info)
{
    return info.param == CodePageKind::Utf8 ? "Utf8" : "DoubleByte";
}

// A fixture that forces its parameter's code page for the test's lifetime.
class UnderEachCodePage : public ::testing::TestWithParam<CodePageKind> {
protected:
    CodePageKind Kind() const { return GetParam(); }

private:
    ScopedCodePage codePage_{GetParam()};
};

#define QUORRIN_UNDER_EACH_CODE_PAGE(Fixture)                                                                       \
    INSTANTIATE_TEST_SUITE_P(CodePages, Fixture,                                                                    \
                             ::testing::Values(::quorrin::CodePageKind::Utf8, ::quorrin::CodePageKind::DoubleByte), \
                             ::quorrin::testing::CodePageName)

}  // namespace quorrin::testing
