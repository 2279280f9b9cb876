// CSV cells: labels from the wire and names from the patch can neither break a row nor run as a
// formula in a spreadsheet.
#include "core/platform/csv_cells.h"

#include <gtest/gtest.h>

namespace {

struct CellCase {
    const char* text;
    const char* quoted;   // csv_quoted_cell
    const char* minimal;  // csv_cell
};

struct CsvCells : ::testing::TestWithParam<CellCase> {};

TEST_P(CsvCells, AreEscapedAndNeverAFormula) {
    EXPECT_EQ(csv_quoted_cell(GetParam().text), GetParam().quoted);
    EXPECT_EQ(csv_cell(GetParam().text), GetParam().minimal);
}

// What a reader takes back from a written cell: the text, with the formula guard kept.
TEST_P(CsvCells, ReadBackGiveTheTextWritten) {
    const std::string text = GetParam().text;
    const bool guarded = !text.empty() && std::string("=+-@").find(text[0]) != std::string::npos;
    const std::string want = guarded ? "'" + text : text;
    EXPECT_EQ(csv_cell_text(csv_cell(text)), want);
}

// A number a spreadsheet reads as a number needs no guard; a minus that starts a sum does.
TEST(CsvNumbers, NegativeNumbersStandButOtherMinusTextsAreGuarded) {
    const struct {
        const char* text;
        const char* minimal;
    } cases[] = {{"-1.5", "-1.5"}, {"-12", "-12"}, {"-.5", "-.5"},        {"-", "'-"},
                 {"-.", "'-."},    {"-1.2.3", "'-1.2.3"}, {"-1+1", "'-1+1"}, {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(csv_cell(c.text), c.minimal) << c.text;
        EXPECT_EQ(csv_quoted_cell(c.text), "\"" + std::string(c.minimal) + "\"") << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvCells,
                         ::testing::Values(CellCase{"Acme", "\"Acme\"", "Acme"}, CellCase{"", "\"\"", ""},
                                           CellCase{"12\" par", "\"12\"\" par\"", "\"12\"\" par\""},
                                           CellCase{"a,b\nc", "\"a,bc\"", "\"a,b\nc\""},
                                           CellCase{"x, y", "\"x, y\"", "\"x, y\""},
                                           CellCase{"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"", "\"'=HYPERLINK(\"\"x\"\")\""},
                                           CellCase{"+1", "\"'+1\"", "'+1"}, CellCase{"-cmd", "\"'-cmd\"", "'-cmd"},
                                           CellCase{"@SUM(A1)", "\"'@SUM(A1)\"", "'@SUM(A1)"},
                                           CellCase{"a=b", "\"a=b\"", "a=b"},
                                           CellCase{"01-001", "\"01-001\"", "01-001"}));

}  // namespace
