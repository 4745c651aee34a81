#pragma once
// The byte exchange over the main window's serial component, for one bus operation:
// construct it when the operation starts, let it go when the operation ends.
//
// The construction purges the port once; each exchange switches the rate to the
// speed's (only when it differs), writes, and waits for the echoes until the deadline;
// bytes the adapter sent beyond them are returned too.
// The destruction puts back the rate the port had before, also when an error ends the
// operation. Port failures raise EComPort with the component's texts.
//
//   const WireAccess::Hold wire(form.Wire());
//   if (!wire.held()) return;  // a command runs
//   ComPortExchange exchange(*form.ComPort1);
//   PassiveAdapter master(exchange);
//   const SearchResult result = RomSearch(master, stopRequested).run();

#include "ByteExchange.h"
#include "ComSettings.h"

class TComPort;

class ComPortExchange : public ByteExchange {
 public:
  explicit ComPortExchange(TComPort& port);
  ~ComPortExchange() override;
  ComPortExchange(const ComPortExchange&) = delete;
  ComPortExchange& operator=(const ComPortExchange&) = delete;

  std::string exchange(const std::string& slotBytes, LineSpeed speed,
                       std::chrono::milliseconds timeout) override;

 private:
  std::string collectEchoes(size_t count, std::chrono::milliseconds timeout);
  std::string takeWaiting();

  TComPort& port_;
  TBaudRate rateBefore_;
};
