// The verdict tones stay legible on light and dark palettes and tell
// success from warning by their hue.

#include <gtest/gtest.h>

#include <QPalette>
#include <algorithm>
#include <cmath>

#include "VerdictTone.h"

namespace {

double luminance(const QColor& color) {
  auto channel = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Theme {
  const char* name;
  QColor base;
  QColor text;
};

void PrintTo(const Theme& c, std::ostream* out) { *out << c.name; }

class VerdictTone : public testing::TestWithParam<Theme> {};

TEST_P(VerdictTone, KeepsTheTextLegibleAndTheHuesApart) {
  QPalette palette;
  palette.setColor(QPalette::Base, GetParam().base);
  palette.setColor(QPalette::Text, GetParam().text);
  const QColor success = SuccessTone(palette);
  const QColor warning = WarningTone(palette);
  EXPECT_NE(success, GetParam().base);
  EXPECT_NE(warning, GetParam().base);
  EXPECT_GE(contrast(success, GetParam().text), 4.5);
  EXPECT_GE(contrast(warning, GetParam().text), 4.5);
  EXPECT_GE(success.hslHue(), 90);  // green
  EXPECT_LE(success.hslHue(), 150);
  EXPECT_GE(warning.hslHue(), 20);  // amber
  EXPECT_LE(warning.hslHue(), 60);
}

INSTANTIATE_TEST_SUITE_P(Themes, VerdictTone,
                         testing::Values(Theme{"Light", QColor(255, 255, 255), QColor(0, 0, 0)},
                                         Theme{"Dark", QColor(30, 30, 30), QColor(230, 230, 230)},
                                         Theme{"Grey", QColor(128, 128, 128), QColor(0, 0, 0)}),
                         [](const testing::TestParamInfo<Theme>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
