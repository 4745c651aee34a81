#pragma once
// One property of a device as read, by its file-system name: its value as the shell's
// --get prints it, or why it has none.

#include <string>

struct PropertyValue {
  std::string name;   // "temperature"
  std::string text;   // bare, "23.0625", "12", "1"; empty with an error
  std::string error;  // "CRC wrong"; empty with a value

  bool ok() const { return error.empty(); }
  bool operator==(const PropertyValue&) const = default;
};
