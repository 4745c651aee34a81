#pragma once
// What a device's reading puts on the chart: a point on a line a measured value. A
// thermometer's temperature goes on the line named by the device alone; a family's
// values on lines named "device value", each in the plot of its unit: a battery
// monitor's temperature beside the thermometers', volts, humidity, and the counters'
// counts. A switch's levels are states, not quantities.

#include <vector>

#include "DeviceReading.h"
#include "ReadingChartBox.h"

struct ChartPoint {
  ReadingChartBox::LineId line;
  double value = 0;
};

std::vector<ChartPoint> ChartPointsOf(const DeviceReading& device);
