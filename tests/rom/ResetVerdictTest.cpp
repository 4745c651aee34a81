// What the echo of a reset pulse tells.

#include <gtest/gtest.h>

#include <string>

#include "ResetVerdict.h"

namespace {

TEST(ResetVerdict, JudgesTheFirstEchoedByte) {
  const std::pair<std::string, const char*> cases[] = {
      {"\xE0", "Last reset: $E0: a device answered (presence pulse)"},
      {"\x90", "Last reset: $90: a device answered (presence pulse)"},
      {"\xF0", "Last reset: $F0: no presence pulse"},
      {std::string(1, '\x00'), "Last reset: $00: the line is held low"},
      {"", "Last reset: no echo: check the adapter and the port"},
      {"\xF0\xE0", "Last reset: $F0: no presence pulse"},  // later bytes do not count
  };
  for (const auto& [echoes, text] : cases) EXPECT_EQ(ResetVerdictText(echoes), text);
}

}  // namespace
