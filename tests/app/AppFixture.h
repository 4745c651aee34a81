#pragma once
// A main window on a throw-away settings folder, with answered message boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "FakeSerialDevice.h"
#include "ListedPorts.h"
#include "PosixSerialDevice.h"
#include "PrivatePortSources.h"
#include "RecordingPresenter.h"
#include "TApplication.h"
#include "TForm1.h"

class TComSetupFrm;

class AppFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite();

  AppFixture();
  ~AppFixture() override;

  // Creates the window on a recording device (no real port is touched).
  void createOnFakeDevice(std::vector<std::string> ports = {"ttyS0"}, bool listFails = false);
  // Creates the window on the real serial layer (for pseudo-terminals).
  void createOnRealDevice(std::vector<std::string> ports = {"ttyS0"});

  void writeSettings(const std::string& text) const;
  std::string readSettings() const;
  bool settingsExist() const { return std::filesystem::exists(iniPath()); }
  std::string iniPath() const { return (folder / "Tessik.INI").string(); }
  void showWindow();
  // Presses F2; `answer` works the setup dialog once it is up (dialogShown tells).
  void runSetup(std::function<void(TComSetupFrm&)> answer);

  std::filesystem::path folder;
  std::filesystem::path cacheHome;  // XDG_CACHE_HOME while the test runs
  PrivatePortSources portSources;  // the real serial layer's locks and consoles
  ProgramState state;
  TApplication application;
  RecordingPresenter* messages = nullptr;
  std::shared_ptr<FakeDeviceState> device = std::make_shared<FakeDeviceState>();
  std::shared_ptr<ListedPorts> lister;
  std::unique_ptr<TForm1> form;
  bool dialogShown = false;

private:
  void create(std::unique_ptr<SerialDevice> serialDevice, std::vector<std::string> ports,
              bool listFails);

  std::optional<std::string> cacheHomeBefore_;
};
