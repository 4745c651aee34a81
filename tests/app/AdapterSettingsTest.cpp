// [Main] Adapter= and the DS2480B's line parameters as Tessik.INI gives them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "AdapterChoice.h"

namespace {

struct SettingsCase {
  const char* name;
  const char* main;  // the lines of [Main]
  AdapterChoice choice;
  Ds2480bLine line;
  const char* problem;
};

class AdapterSettingsRead : public ::testing::TestWithParam<SettingsCase> {};

// What cannot be taken is said and left at its default; the rest is taken.
TEST_P(AdapterSettingsRead, TakesWhatItCanAndSaysTheRest) {
  std::string folder = (std::filesystem::temp_directory_path() / "tessik-adapter-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string path = folder + "/Tessik.INI";
  std::ofstream(path) << "[Main]\nCOMPort=COM1\n" << GetParam().main;
  const AdapterSettings settings = ReadAdapterSettings(path);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(settings.choice, GetParam().choice);
  EXPECT_EQ(settings.line, GetParam().line);
  EXPECT_EQ(settings.problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Main, AdapterSettingsRead,
    ::testing::Values(
        SettingsCase{"NoneSet", "", AdapterChoice::Passive, {}, ""},
        SettingsCase{"AnyCase", "Adapter=DS2480B\n", AdapterChoice::Ds2480b, {}, ""},
        SettingsCase{"Auto", "Adapter=auto\n", AdapterChoice::Auto, {}, ""},
        SettingsCase{"LongLineParameters",
                     "Adapter=ds2480b\nDs2480bSlewRate=0.83\nDs2480bWrite1Low=12\nDs2480bSampleOffset=10\n",
                     AdapterChoice::Ds2480b, {5, 4, 7}, ""},
        SettingsCase{"Unknown", "Adapter=ds9097\nDs2480bSlewRate=1\nDs2480bWrite1Low=7\nDs2480bSampleOffset=8.5\n",
                     AdapterChoice::Passive, {},
                     "Adapter=ds9097 is not passive, ds2480b or auto; "
                     "Ds2480bSlewRate=1 is not one of 15, 2.2, 1.65, 1.37, 1.1, 0.83, 0.7, 0.55 (V/µs); "
                     "Ds2480bWrite1Low=7 is not 8 to 15 (µs); Ds2480bSampleOffset=8.5 is not 3 to 10 (µs)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
