#include "SystemPortLister.h"

#include <libserialport.h>

#include <cerrno>

#include "EComPort.h"

namespace {

constexpr char kListError[] = "Registry error";

// The port list gives names as the system's terminals go ("ttyS0", "ttyUSB0").
std::string portNameOf(const char* devicePath) {
  const std::string path = devicePath;
  const std::string dev = "/dev/";
  return path.rfind(dev, 0) == 0 ? path.substr(dev.size()) : path;
}

}  // namespace

// Without the kernel's tty class (/sys/class/tty) there is no list to read at all.
std::vector<std::string> SystemPortLister::portNames() const {
  sp_port** ports = nullptr;
  const sp_return result = sp_list_ports(&ports);
  if (result != SP_OK) {
    const int error = result == SP_ERR_MEM ? ENOMEM : sp_last_error_code();
    throw EComPort(kListError, error != 0 ? error : EIO);
  }
  std::vector<std::string> names;
  for (sp_port** port = ports; *port; ++port) names.push_back(portNameOf(sp_get_port_name(*port)));
  sp_free_port_list(ports);
  return names;
}
