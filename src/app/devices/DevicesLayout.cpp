/*
 * Keeps the Devices window's column widths and splitter sizes in the [Devices] section of the
 * settings file. load sets the default splitter sizes from the window's height and then lets any
 * kept value that fits replace them. save writes the column widths every time, but writes a
 * splitter's sizes only while all its parts have some size.
 */
#include "DevicesLayout.h"

#include <QHeaderView>
#include <QList>
#include <QSplitter>
#include <QStringList>

#include "IniFile.h"

namespace {

constexpr char kSection[] = "Devices";
constexpr int kLargest = 16384;  // pixels: beyond any screen

QString joined(const QList<int>& values) {
  QStringList parts;
  for (int value : values) parts << QString::number(value);
  return parts.join(',');
}

// `count` sizes, each from 1 to kLargest; empty when the text is not that.
QList<int> sizes(const std::string& text, int count) {
  const QStringList parts = QString::fromStdString(text).split(',');
  QList<int> values;
  for (const QString& part : parts) {
    bool ok = false;
    const int value = part.trimmed().toInt(&ok);
    // One bad part rejects the whole value. Empty text splits into one empty part, fails toInt and
    // gives an empty list.
    if (!ok || value < 1 || value > kLargest) return {};
    values << value;
  }
  // A wrong count, such as a different number of columns, also gives an empty list, so the default
  // stays.
  return values.size() == count ? values : QList<int>();
}

bool allShown(const QList<int>& values) {
  for (int value : values)
    if (value <= 0) return false;
  return !values.isEmpty();
}

}  // namespace

DevicesLayout::DevicesLayout(QHeaderView& columns, QSplitter& listAndPane, QSplitter& upperAndChart)
    : columns_(columns), listAndPane_(listAndPane), upperAndChart_(upperAndChart) {}

void DevicesLayout::load(const std::string& iniPath, int upperHeight) {
  const TIniFile ini(iniPath);
  const QList<int> widths = sizes(ini.ReadString(kSection, "Columns", ""), columns_.count());
  for (int column = 0; column < widths.size(); ++column) columns_.resizeSection(column, widths[column]);
  const int height = upperAndChart_.height();
  // Example: height 900 and upperHeight 600 give upper 450, chart 300 and log 150.
  const int upper = std::min(upperHeight, height / 2);
  upperAndChart_.setSizes({upper, (height - upper) * 2 / 3, (height - upper) / 3});
  for (auto [splitter, key] : {std::pair{&listAndPane_, "ListAndPane"}, {&upperAndChart_, "UpperAndChart"}})
    if (const QList<int> kept = sizes(ini.ReadString(kSection, key, ""), splitter->count()); !kept.isEmpty())
      splitter->setSizes(kept);
}

void DevicesLayout::save(const std::string& iniPath) const {
  TIniFile ini(iniPath);
  QList<int> widths;
  for (int column = 0; column < columns_.count(); ++column) widths << columns_.sectionSize(column);
  ini.WriteString(kSection, "Columns", joined(widths).toStdString());
  for (auto [splitter, key] : {std::pair{&listAndPane_, "ListAndPane"}, {&upperAndChart_, "UpperAndChart"}})
    if (allShown(splitter->sizes())) ini.WriteString(kSection, key, joined(splitter->sizes()).toStdString());
}
