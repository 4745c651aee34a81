#include "ChartPoints.h"

#include <optional>

#include "FamilyProperties.h"
#include "SwitchProperties.h"

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

std::optional<ReadingChartBox::LineId> lineOf(const RomCode& code, const PropertyValue& value) {
  const FamilyProperty* property = FindFamilyProperty(code[0], value.name);
  if (!value.ok() || !property || property->writable || IsSwitchFamily(code[0])) return std::nullopt;
  if (property->type == PropertyType::Text) return std::nullopt;
  const QString unit = *property->unit ? QString::fromUtf8(property->unit) : QStringLiteral("counts");
  return ReadingChartBox::LineId{text(RomCodeText(code)), text(value.name), unit};
}

}  // namespace

std::vector<ChartPoint> ChartPointsOf(const DeviceReading& device) {
  std::vector<ChartPoint> points;
  const QString code = text(RomCodeText(device.code));
  if (device.reading.kind == ReadingKind::Temperature)
    points.push_back({{code, {}, QStringLiteral("°C")}, device.reading.celsius()});
  if (device.family)
    for (const PropertyValue& value : device.family->values)
      if (const auto line = lineOf(device.code, value)) points.push_back({*line, text(value.text).toDouble()});
  return points;
}
