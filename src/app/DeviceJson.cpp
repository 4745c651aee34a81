#include "DeviceJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "DeviceLog.h"
#include "FamilyProperties.h"
#include "FamilyTable.h"
#include "HexText.h"
#include "TemperatureValues.h"

namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Each reason once, after the properties it applies to: "volt.A, volt.B: CRC16 wrong".
std::string ErrorSummary(const std::vector<PropertyValue>& values) {
  std::vector<std::pair<std::string, std::string>> reasons;  // reason, names
  for (const PropertyValue& value : values) {
    if (value.ok()) continue;
    auto same = std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.first == value.error; });
    if (same == reasons.end()) reasons.push_back({value.error, value.name});
    else same->second += ", " + value.name;
  }
  std::string summary;
  for (const auto& [reason, names] : reasons) summary += (summary.empty() ? "" : "; ") + names + ": " + reason;
  return summary;
}

QJsonValue valueOf(uint8_t family, const PropertyValue& value) {
  const FamilyProperty* property = FindFamilyProperty(family, value.name);
  switch (property ? property->type : PropertyType::Text) {
    // A whole °C limit in kelvin or °F has decimals.
    case PropertyType::Integer:
      if (value.text.find('.') != std::string::npos) return QJsonValue(text(value.text).toDouble());
      return QJsonValue(text(value.text).toLongLong());
    case PropertyType::Number: return QJsonValue(text(value.text).toDouble());
    case PropertyType::Text: break;
  }
  return QJsonValue(text(value.text));
}

QJsonObject deviceObject(const RomCode& code, bool crcCorrect, const std::optional<std::string>& name,
                         const std::vector<PropertyValue>& values, const std::optional<std::string>& unit) {
  QJsonObject object{{"code", text(RomCodeText(code))},
                     {"crc", crcCorrect ? "correct" : "wrong"},
                     {"family", text(HexText(code[0]))},
                     {"description", text(FamilyName(code[0]))}};
  if (name) object.insert("name", text(*name));
  QJsonObject errors;
  for (const PropertyValue& value : values) {
    if (value.ok()) object.insert(text(value.name), valueOf(code[0], value));
    else errors.insert(text(value.name), text(value.error));
  }
  const bool temperatures = std::any_of(values.begin(), values.end(), [&](const PropertyValue& value) {
    return value.ok() && TemperatureValues::isTemperature(code[0], value.name);
  });
  if (unit && temperatures) object.insert("unit", text(*unit));
  if (!errors.isEmpty()) {
    object.insert("errors", errors);
    object.insert("error", text(ErrorSummary(values)));
  }
  return object;
}

std::string line(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

std::string DeviceJsonLine(const RomCode& code, bool crcCorrect, const std::optional<std::string>& name,
                           const std::vector<PropertyValue>& values, const std::optional<std::string>& unit) {
  return line(deviceObject(code, crcCorrect, name, values, unit));
}

std::string EventJsonLine(const DeviceEvent& event, const std::optional<std::string>& name,
                          const std::optional<std::string>& unit) {
  QJsonObject object = deviceObject(event.code, RomCodeCrcCorrect(event.code), name, event.values, unit);
  object.insert("time", text(IsoTimeText(event.time)));
  object.insert("event", DeviceEventText(event.kind));
  return line(object);
}
