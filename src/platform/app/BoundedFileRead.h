#pragma once
// A file's bytes, but never more than a limit and one byte past it: a folder, a device
// such as /dev/zero or a file far too large is told, not read until memory runs out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BoundedFileRead {
  std::vector<uint8_t> bytes;  // at most limit + 1 of them
  bool overLimit = false;      // the file holds more than the limit
  std::string problem;         // why it could not be read ("Is a directory"); empty when read
};

BoundedFileRead ReadFileUpTo(const std::string& path, size_t limit);
