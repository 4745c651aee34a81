#pragma once
// Where the Devices window was: [Devices] Left, Top, Width and Height of the settings file.

#include <string>

class QWidget;

// Without a place kept, the window keeps its size and goes where the desktop puts it.
void LoadDevicesPlacement(QWidget& window, const std::string& iniPath);
void SaveDevicesPlacement(const QWidget& window, const std::string& iniPath);
