// The port list read from a tty class folder of the test's own making.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "EComPort.h"
#include "SystemPortLister.h"

namespace fs = std::filesystem;

namespace {

class SystemPortListerTest : public testing::Test {
protected:
  SystemPortListerTest() {
    std::string pattern = (fs::temp_directory_path() / "tessik-ttyclass-XXXXXX").string();
    root = mkdtemp(pattern.data());
    fs::create_directories(root / "devices" / "usb" / "ttyUSB0");
    fs::create_directories(root / "devices" / "platform" / "serial8250");
  }
  ~SystemPortListerTest() override { fs::remove_all(root); }

  // A class entry as sysfs has it: a folder, with a device link for hardware
  // and a UART type for serial-core ports.
  void addTty(const std::string& name, const std::string& device, const char* uartType = nullptr) {
    const fs::path entry = root / "class" / name;
    fs::create_directories(entry);
    if (!device.empty()) fs::create_directory_symlink(root / "devices" / device, entry / "device");
    if (uartType) std::ofstream(entry / "type") << uartType << '\n';
  }

  std::vector<std::string> listed() const {
    std::vector<std::string> names = SystemPortLister((root / "class").string()).portNames();
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root;
};

TEST_F(SystemPortListerTest, ListsHardwarePortsOnlyAndSkipsEmptyUartSlots) {
  addTty("tty0", "");                     // a virtual console
  addTty("ptmx", "");
  addTty("ttyUSB0", "usb/ttyUSB0");       // no UART type: not a serial-core port
  addTty("ttyS0", "platform/serial8250", "4");
  addTty("ttyS1", "platform/serial8250", "0");  // a slot without a UART
  addTty("ttyS2", "platform/serial8250", "garbage");
  addTty("ttyACM0", "usb/gone");          // its device has gone away
  EXPECT_EQ(listed(), (std::vector<std::string>{"ttyS0", "ttyS2", "ttyUSB0"}));
}

TEST_F(SystemPortListerTest, AnEmptyClassListsNothing) {
  fs::create_directories(root / "class");
  EXPECT_TRUE(listed().empty());
}

TEST_F(SystemPortListerTest, WithoutTheTtyClassThereIsNoListAtAll) {
  try {
    listed();
    FAIL() << "a missing tty class must not read as an empty list";
  } catch (const EComPort& error) {
    EXPECT_STREQ(error.what(), "Registry error (win error code: 2)");
  }
}

}  // namespace
