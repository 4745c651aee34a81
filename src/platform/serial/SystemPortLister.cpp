#include "SystemPortLister.h"

#include <QDir>
#include <QSerialPortInfo>

#include <cerrno>

#include "EComPort.h"

std::vector<std::string> SystemPortLister::portNames() const {
  // Without the kernel's tty class there is no list to read at all.
  if (!QDir(QStringLiteral("/sys/class/tty")).exists()) throw EComPort("Registry error", ENOENT);
  std::vector<std::string> names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    names.push_back(info.portName().toStdString());
  return names;
}
