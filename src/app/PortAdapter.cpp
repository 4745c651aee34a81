#include "PortAdapter.h"

#include "ComPortCommands.h"
#include "ComPortExchange.h"
#include "Ds2480bAdapter.h"
#include "PassiveAdapter.h"

PortAdapter::PortAdapter(TComPort& port, AdapterChoice choice, Ds2480bLine line, Notice notice)
    : port_(port), choice_(choice), line_(line), notice_(std::move(notice)) {}

PortAdapter::~PortAdapter() = default;

bool PortAdapter::open() {
  if (choice_ == AdapterChoice::Passive) return true;
  if (setUpDs2480b()) return true;
  ds2480b_.reset();
  commands_.reset();  // the port's rate as it was
  return choice_ == AdapterChoice::Auto;
}

bool PortAdapter::setUpDs2480b() {
  commands_ = std::make_unique<ComPortCommands>(port_);
  ds2480b_ = std::make_unique<Ds2480bAdapter>(*commands_, line_, notice_);
  return ds2480b_->setUp();
}

BusMaster& PortAdapter::master() {
  if (ds2480b_) {
    commands_->holdRate();
    return *ds2480b_;
  }
  passive_.reset();
  exchange_.reset();
  exchange_ = std::make_unique<ComPortExchange>(port_);
  passive_ = std::make_unique<PassiveAdapter>(*exchange_);
  return *passive_;
}

void PortAdapter::endRun() {
  if (commands_) commands_->releaseRate();
  passive_.reset();
  exchange_.reset();
}

std::string NoDs2480bText(const std::string& portShown) {
  return "No DS2480B answered on " + portShown + ": check the adapter setting";
}
