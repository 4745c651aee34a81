#include "PortFailureText.h"

#include <cerrno>
#include <cstring>

#include "EComPort.h"

std::string PortFailureText(const EComPort& error) {
  switch (error.ErrorCode()) {
    case EIO:
    case ENXIO:
    case ENODEV: return std::string("The adapter is gone: ") + std::strerror(error.ErrorCode());
    case EBADF: return "The port is closed.";
    default: return error.what();
  }
}
