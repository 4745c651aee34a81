#pragma once
// A component on a recording device and a settable port list.

#include <gtest/gtest.h>

#include <memory>

#include "FakePortLister.h"
#include "FakeSerialDevice.h"
#include "SetupDialogHelpers.h"
#include "TComPort.h"

struct SetupDialogFixture : ::testing::Test {
  std::shared_ptr<FakeDeviceState> device = std::make_shared<FakeDeviceState>();
  std::shared_ptr<FakePortLister> lister = [] {
    auto ports = std::make_shared<FakePortLister>();
    ports->names = {"COM1", "COM2", "COM3"};
    return ports;
  }();
  TComPort port{std::make_unique<FakeSerialDevice>(device), lister};
};
