#pragma once
// How the user left the Devices window's parts: the list's column widths and the sizes
// of the splitters between the list and the pane and between the upper part, the chart
// and the log, in [Devices] Columns, ListAndPane and UpperAndChart of the settings file.

#include <string>

class QHeaderView;
class QSplitter;

class DevicesLayout {
 public:
  DevicesLayout(QHeaderView& columns, QSplitter& listAndPane, QSplitter& upperAndChart);

  // A value not kept, or not fitting (a hand-edited file, another number of columns),
  // leaves the default: the upper part `upperHeight` high, or as much as the window
  // gives, and the chart two thirds of the rest.
  void load(const std::string& iniPath, int upperHeight);
  // A splitter with a part hidden (the chart) keeps what was kept of it before.
  void save(const std::string& iniPath) const;

 private:
  QHeaderView& columns_;
  QSplitter& listAndPane_;
  QSplitter& upperAndChart_;
};
