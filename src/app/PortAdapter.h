#pragma once
// The bus master on an open port, of the kind chosen, for as long as the port stays
// open: a DS2480B is set up once; the passive adapter's exchange is made afresh for each
// operation (see ComPortExchange). Under auto a DS2480B is tried first: the break and its
// set-up, which on a passive bus does nothing worse than reset the devices.

#include <functional>
#include <memory>
#include <string>

#include "AdapterChoice.h"
#include "BusMaster.h"

class ComPortCommands;
class ComPortExchange;
class Ds2480bAdapter;
class PassiveAdapter;
class TComPort;

class PortAdapter {
 public:
  using Notice = std::function<void(const std::string&)>;

  PortAdapter(TComPort& port, AdapterChoice choice, Ds2480bLine line = {}, Notice notice = {});
  ~PortAdapter();
  PortAdapter(const PortAdapter&) = delete;
  PortAdapter& operator=(const PortAdapter&) = delete;

  // False when a DS2480B was chosen and none answered. Port failures raise EComPort.
  bool open();
  bool ds2480b() const { return ds2480b_ != nullptr; }

  // The master for the next operation; the one before is then done with.
  BusMaster& master();
  // Until the next master(), the port is at its own rate; a DS2480B keeps its set-up.
  void endRun();

 private:
  bool setUpDs2480b();

  TComPort& port_;
  AdapterChoice choice_;
  Ds2480bLine line_;
  Notice notice_;
  // Declared before what stands on them, so they go last.
  std::unique_ptr<ComPortCommands> commands_;
  std::unique_ptr<Ds2480bAdapter> ds2480b_;
  std::unique_ptr<ComPortExchange> exchange_;
  std::unique_ptr<PassiveAdapter> passive_;
};

// "No DS2480B answered on PORT: check the adapter setting"
std::string NoDs2480bText(const std::string& portShown);
