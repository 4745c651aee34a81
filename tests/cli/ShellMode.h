#pragma once
// The shell modes through the built program: a copy beside a Tessik.INI naming the
// simulated adapter, run without any display, with the machine's serial ports masked
// and a lock folder of the test's own.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "AdapterSimulator.h"
#include "SandboxedProgram.h"

namespace shell_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;


// No display of any kind: the shell modes must not need one.
const std::vector<std::string> kNoDisplay{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

inline RomCode code(const char* text) { return *parseRomCode(text); }

// A byte as the eight write slots that send it, least significant bit first.
inline std::string slotBytes(uint8_t value) {
  std::string bytes;
  for (int bit = 0; bit < 8; ++bit) bytes.push_back((value >> bit) & 1 ? '\xFF' : '\x00');
  return bytes;
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

struct Ended {
  int exitCode = -1;  // -1: no normal exit
  std::string out;
  std::string err;
};

class ShellMode : public ::testing::Test {
protected:
  ShellMode() {
    std::string pattern = (fs::temp_directory_path() / "tessik-shell-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    fs::create_directory(lockFolder());
    fs::copy_file(TESSIK_EXECUTABLE, program());
  }
  ~ShellMode() override { fs::remove_all(folder_); }

  // The simulator runs from here on, and the settings file names it.
  void startBus(const std::vector<RomCode>& devices, FaultModes faults = {},
                BusProfile profile = {}) {
    SimulatorConfig config;
    config.devices = devices;
    config.faults = faults;
    config.profile = std::move(profile);
    config.adapter = simulatedAdapter_;
    simulator_ = std::make_unique<AdapterSimulator>(config);
    simulator_->start();
    settings_ = "[Main]\nCOMPort=" + terminal() + "\nBaudrate=09600\n" + adapterSetting_;
    std::ofstream(iniPath()) << settings_;
    settingsTime_ = fs::last_write_time(iniPath());
  }

  std::string terminal() const { return simulator_->terminalPath(); }
  std::string program() const { return (folder_ / "Tessik").string(); }
  fs::path iniPath() const { return folder_ / "Tessik.INI"; }
  fs::path lockFolder() const { return folder_ / "lock"; }
  fs::path lockFile() const {
    return lockFolder() / ("LCK..pts_" + terminal().substr(std::strlen("/dev/pts/")));
  }

  // The user's cache folder is the test's own.
  fs::path cacheFolder() const { return folder_ / "cache"; }
  // Where the program keeps the devices last found on the simulator's port.
  fs::path lastSeenFile() const {
    std::string name = terminal();
    std::replace(name.begin(), name.end(), '/', '_');
    return cacheFolder() / "tessik-reader" / ("bus" + name);
  }

  std::unique_ptr<SandboxedProgram> start(const std::vector<std::string>& args,
                                          std::vector<int> closed = {},
                                          std::vector<std::string> environment = {},
                                          std::string outputFile = {}) const {
    environment.insert(environment.end(), kNoDisplay.begin(), kNoDisplay.end());
    environment.push_back("XDG_CACHE_HOME=" + cacheFolder().string());
    return std::make_unique<SandboxedProgram>(ProgramLaunch{program(), args, environment, lockFolder().string(),
                                                            std::move(closed), std::move(outputFile)});
  }

  Ended runToEnd(const std::vector<std::string>& args, std::vector<int> closed = {},
                 std::vector<std::string> environment = {}, std::string outputFile = {}) const {
    const auto run = start(args, std::move(closed), std::move(environment), std::move(outputFile));
    const std::optional<int> status = run->waitForEnd(30s);
    Ended ended;
    if (!status) {
      ADD_FAILURE() << "still running";
      return ended;
    }
    EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == SandboxedProgram::kNoSandbox)
        << "no mount namespace for the program";
    if (WIFEXITED(*status)) ended.exitCode = WEXITSTATUS(*status);
    ended.out = run->out();
    ended.err = run->err();
    return ended;
  }

  // The bytes the adapter received, in order, and how many of them came at `rate`.
  std::string wireBytes() const {
    std::string bytes;
    for (const ExchangeRecord& record : simulator_->records())
      bytes.append(record.received.begin(), record.received.end());
    return bytes;
  }
  std::string bytesAt(int rate) const {
    std::string bytes;
    for (const ExchangeRecord& record : simulator_->records())
      if (record.rate == rate) bytes.append(record.received.begin(), record.received.end());
    return bytes;
  }

  // Until the adapter has received `bytes` (a Convert T, say) or a generous deadline passed.
  bool waitForWire(const std::string& bytes) const {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (wireBytes().find(bytes) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  void expectSettingsUntouched() const {
    EXPECT_EQ(readFile(iniPath()), settings_);
    EXPECT_EQ(fs::last_write_time(iniPath()), settingsTime_);
  }

  fs::path folder_;
  SimulatedAdapter simulatedAdapter_ = SimulatedAdapter::Passive;
  std::string adapterSetting_;  // a line of [Main], such as "Adapter=ds2480b\n"
  std::unique_ptr<AdapterSimulator> simulator_;
  std::string settings_;
  fs::file_time_type settingsTime_;
};

}  // namespace shell_test
