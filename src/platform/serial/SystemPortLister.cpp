#include "SystemPortLister.h"

#include <filesystem>
#include <fstream>

#include "EComPort.h"

namespace fs = std::filesystem;

namespace {

constexpr char kListError[] = "Registry error";

// A serial-core port shows its UART type; 0 is a slot with no UART behind it,
// the same answer TIOCGSERIAL would give after opening the port.
bool isUnknownUart(const fs::path& tty) {
  std::ifstream typeFile(tty / "type");
  int type = -1;
  return typeFile >> type && type == 0;
}

bool isHardwarePort(const fs::path& tty) {
  std::error_code error;
  return fs::exists(tty / "device", error) && !isUnknownUart(tty);
}

}  // namespace

SystemPortLister::SystemPortLister(std::string ttyClassFolder)
    : ttyClassFolder_(std::move(ttyClassFolder)) {}

// Without the kernel's tty class there is no list to read at all.
std::vector<std::string> SystemPortLister::portNames() const {
  std::error_code error;
  fs::directory_iterator entry(ttyClassFolder_, error);
  std::vector<std::string> names;
  for (; !error && entry != fs::directory_iterator(); entry.increment(error))
    if (isHardwarePort(entry->path())) names.push_back(entry->path().filename().string());
  if (error) throw EComPort(kListError, error.value());
  return names;
}
