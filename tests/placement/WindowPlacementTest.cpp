// The window's place: designed at 296, 294, moved inside the screen's
// available area when it would run off it.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AppFixture.h"
#include "WindowPlacement.h"

namespace {

struct PlacementCase {
  const char* name;
  QRect designed;
  QRect available;
  QPoint expected;
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, LiesInsideTheAvailableArea) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(placedInside(c.designed, c.available), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    WindowPlacement, Placement,
    ::testing::Values(
        PlacementCase{"FitsAtItsDesignedPlace", {296, 294, 490, 180}, {0, 0, 1280, 900}, {296, 294}},
        PlacementCase{"RunsOffTheRight", {296, 294, 490, 180}, {0, 0, 640, 450}, {150, 270}},
        PlacementCase{"EndsExactlyAtTheEdges", {296, 294, 344, 156}, {0, 0, 640, 450}, {296, 294}},
        PlacementCase{"OnePixelTooFar", {296, 294, 345, 157}, {0, 0, 640, 450}, {295, 293}},
        PlacementCase{"AreaBesideAPanel", {10, 5, 490, 180}, {64, 32, 1216, 868}, {64, 32}},
        PlacementCase{"SecondScreenOnTheLeft", {296, 294, 490, 180}, {-1280, 0, 1280, 1024}, {-490, 294}},
        PlacementCase{"LargerThanTheArea", {296, 294, 490, 180}, {0, 0, 400, 150}, {0, 0}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// A 1280 x 900 offscreen screen at scale factor 2: 640 x 450 to place in.
// Set before the application object exists (it is made by the fixture).
// The screen file is removed again when the process ends.
const std::filesystem::path kScreenConfig = std::filesystem::temp_directory_path() /
                                            ("tessik-placement-" + std::to_string(getpid()) + ".json");
const bool kScaledScreen = [] {
  std::ofstream(kScreenConfig) << R"({"screens": [{"name": "scaled", "x": 0, "y": 0,
                              "width": 1280, "height": 900, "logicalDpi": 96}]})";
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove(kScreenConfig, ignored);
  });
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + kScreenConfig.string()).c_str(), 1);
  setenv("QT_SCALE_FACTOR", "2", 1);
  return true;
}();

class ScaledScreen : public AppFixture {};

TEST_F(ScaledScreen, TheWindowIsMovedWhollyOntoTheScreen) {
  createOnFakeDevice();
  showWindow();
  const QRect available = form->screen()->availableGeometry();
  ASSERT_EQ(available.size(), QSize(640, 450));
  const QRect frame = form->frameGeometry();
  EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width()
                                         << "x" << frame.height();
  EXPECT_EQ(frame.right(), available.right());  // moved no further than needed
}

}  // namespace
