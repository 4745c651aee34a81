#include "ConvertError.h"
#include "StrToInt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string>

namespace {

struct ConversionCase {
  std::string text;
  std::optional<int32_t> expected;  // nullopt: the text must be rejected
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// A stable test name spelling the text out: "+0x10" gives "Plus0x10", "" gives "Empty".
std::string caseName(const testing::TestParamInfo<ConversionCase>& info) {
  static const std::pair<char, const char*> spelled[] = {
      {' ', "Blank"}, {'\t', "Tab"}, {'\n', "Newline"}, {'\r', "Return"}, {'+', "Plus"},
      {'-', "Minus"}, {'$', "Dollar"}, {'.', "Dot"}};
  std::string name;
  for (const char c : info.param.text) {
    const auto* word = std::find_if(std::begin(spelled), std::end(spelled),
                                    [c](const auto& entry) { return entry.first == c; });
    if (word != std::end(spelled)) name += word->second;
    else if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    else name += "Char" + std::to_string(static_cast<unsigned char>(c));
  }
  return name.empty() ? "Empty" : name;
}

class StrToIntTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(StrToIntTest, ConvertsOrRejectsNamingTheText) {
  const ConversionCase& c = GetParam();
  if (c.expected) {
    EXPECT_EQ(StrToInt(c.text), *c.expected);
    return;
  }
  try {
    const int32_t value = StrToInt(c.text);
    ADD_FAILURE() << "accepted as " << value;
  } catch (const EConvertError& error) {
    EXPECT_EQ(std::string(error.what()), "'" + c.text + "' is not a valid integer value");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, StrToIntTest,
    testing::Values(ConversionCase{"9600", 9600}, ConversionCase{"0", 0}, ConversionCase{"-0", 0},
                    ConversionCase{"+115200", 115200}, ConversionCase{"-42", -42},
                    ConversionCase{"007", 7}, ConversionCase{"0000000000000000001", 1},
                    ConversionCase{"2147483647", 2147483647},
                    ConversionCase{"-2147483648", INT32_MIN},
                    ConversionCase{"   9600", 9600}, ConversionCase{"\t \t-5", -5},
                    ConversionCase{"$1F", 31}, ConversionCase{"$ff", 255},
                    ConversionCase{"x10", 16}, ConversionCase{"X10", 16},
                    ConversionCase{"0x2580", 9600}, ConversionCase{"0XaBcD", 0xABCD},
                    ConversionCase{"  $7FFFFFFF", INT32_MAX},
                    ConversionCase{"$80000000", INT32_MIN}, ConversionCase{"$FFFFFFFF", -1},
                    ConversionCase{"$00000001", 1}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Rejected, StrToIntTest,
    testing::Values(ConversionCase{"", {}}, ConversionCase{"   ", {}}, ConversionCase{"\t", {}},
                    ConversionCase{"fast", {}}, ConversionCase{"9600 ", {}},
                    ConversionCase{"9600\t", {}}, ConversionCase{"96 00", {}},
                    ConversionCase{"9600bps", {}}, ConversionCase{"12.5", {}},
                    ConversionCase{"+", {}}, ConversionCase{"-", {}}, ConversionCase{"+-1", {}},
                    ConversionCase{"- 1", {}}, ConversionCase{"2147483648", {}},
                    ConversionCase{"-2147483649", {}}, ConversionCase{"99999999999999999999", {}},
                    ConversionCase{"-$10", {}}, ConversionCase{"+0x10", {}},
                    ConversionCase{"$", {}}, ConversionCase{"x", {}}, ConversionCase{"0x", {}},
                    ConversionCase{"0X", {}}, ConversionCase{"$100000000", {}},
                    ConversionCase{"$000000001", {}}, ConversionCase{"$1G", {}},
                    ConversionCase{"0x1 ", {}}, ConversionCase{"$ 1", {}},
                    ConversionCase{"00x1", {}}, ConversionCase{"\n5", {}},
                    ConversionCase{"5\r", {}}),
    caseName);

}  // namespace
