#include "DevicesPlacement.h"

#include <QList>
#include <QScreen>
#include <QWidget>

#include "IniFile.h"
#include "WindowPlacement.h"

namespace {

constexpr char kSection[] = "Devices";

}  // namespace

void LoadDevicesPlacement(QWidget& window, const std::string& iniPath) {
  const TIniFile ini(iniPath);
  QList<int> values;
  for (const char* key : {"Left", "Top", "Width", "Height"}) {
    bool ok = false;
    const int value = QString::fromStdString(ini.ReadString(kSection, key, "")).toInt(&ok);
    if (!ok) return;  // no place kept yet: the default size, where the desktop puts it
    values << value;
  }
  // A kept size larger than the screen (a hand-edited file) is cut to it: a window of
  // 32767 pixels a side would take gigabytes, and be written back as it is.
  QSize size = QSize(values[2], values[3]).expandedTo(window.minimumSizeHint());
  QScreen* screen = window.screen();
  if (screen) size = size.boundedTo(screen->availableGeometry().size());
  window.resize(size);
  const QRect kept(QPoint(values[0], values[1]), size);
  window.move(screen ? placedInside(kept, screen->availableGeometry()) : kept.topLeft());
}

void SaveDevicesPlacement(const QWidget& window, const std::string& iniPath) {
  TIniFile ini(iniPath);
  ini.WriteInteger(kSection, "Left", window.pos().x());
  ini.WriteInteger(kSection, "Top", window.pos().y());
  ini.WriteInteger(kSection, "Width", window.width());
  ini.WriteInteger(kSection, "Height", window.height());
}
