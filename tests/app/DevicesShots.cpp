// Screenshots of the Devices window for looking at: the window at its default size on
// the demo's bus, then each panel. Not a test: run it by hand on a display (under
// xvfb-run), with the folder for the PNG files in TESSIK_SHOTS.

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "AdapterSimulator.h"
#include "AppFixture.h"
#include "DevicePane.h"
#include "DevicesWindow.h"
#include "ReadingChartBox.h"

namespace {

RomCode code(const char* text) { return *parseRomCode(text); }

class DevicesShots : public AppFixture {
 protected:
  void save(QWidget& widget, const QString& name) {
    QTest::qWait(200);  // the layouts' and the drawing's turn
    const QString path = folder_ + '/' + name + ".png";
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
  }
  QString folder_ = QString::fromLocal8Bit(qgetenv("TESSIK_SHOTS"));
};

TEST_F(DevicesShots, TheWindowAndEachPanel) {
  ASSERT_FALSE(folder_.isEmpty()) << "TESSIK_SHOTS names no folder";
  const std::vector<RomCode> devices{
      code("28 EE 94 F7 27 16 01"), code("01 AA BB CC DD EE FF"), code("3A 51 7C 21 00 00 00"),
      code("29 6B 02 0E 00 00 00"), code("12 3D 88 41 00 00 00"), code("2D 4F 1E 7A 01 00 00"),
      code("23 81 5C 33 00 00 00"), code("09 72 C4 1A 00 00 00"), code("1D 2A 9F 05 00 00 00"),
      code("26 E1 07 6C 01 00 00"), code("20 5A 31 C7 00 00 00")};
  const QByteArray greeting("Tessik Reader demo: a DS2431 on a simulated bus.");
  SimulatorConfig config;
  config.devices = devices;
  config.profile.celsius = {{devices[0], 23.0625}, {devices[9], 21.5}};
  config.profile.inputs = {{devices[2], 0xFD}, {devices[3], 0xF0}};
  config.profile.memory = {{devices[5], std::vector<uint8_t>(greeting.begin(), greeting.end())},
                           {devices[7], {1, 2, 3, 4, 5, 6, 7, 8}}};
  config.profile.protectedPages = {{devices[5], {3}}};
  config.profile.counters = {{devices[8], {1234, 5}}};
  config.profile.voltages = {{devices[9], {5.02, 2.37}}};
  config.profile.adInputs = {{devices[10], {1.5, 0, 5.1, 2.5}}};
  AdapterSimulator simulator(config);
  simulator.start();
  writeSettings("[Main]\nCOMPort=" + simulator.terminalPath() + "\nBaudrate=9600\n");
  createOnRealDevice();
  showWindow();
  form->Devices1->trigger();  // no window manager to make the main window active for F3
  DevicesWindow* window = form->Devices();
  ASSERT_TRUE(window);
  const auto idle = [window] { return QTest::qWaitFor([window] { return !window->BusOperationRunning(); }, 30000); };
  ASSERT_TRUE(QTest::qWaitFor([window] { return window->OpeningSearchDone(); }, 30000));
  ASSERT_TRUE(idle());
  for (int read = 0; read < 3; ++read) {
    window->ReadButton->click();
    ASSERT_TRUE(idle());
  }
  window->DeviceList->setCurrentItem(window->DeviceList->topLevelItem(0));
  ASSERT_TRUE(idle());
  save(*window, "window");
  for (int row = 0; row < window->DeviceList->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = window->DeviceList->topLevelItem(row);
    window->DeviceList->setCurrentItem(item);
    ASSERT_TRUE(idle());
    QTest::qWait(300);
    ASSERT_TRUE(idle());
    save(*window->Pane, QStringLiteral("pane-%1-%2").arg(row, 2, 10, QLatin1Char('0')).arg(item->text(1).left(2)));
  }
  save(*window, "window-last-selected");
  for (const char* format : {"png", "svg"}) {
    QFile file(folder_ + "/chart-saved." + format);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(window->Chart->image(format));
  }
  form.reset();
}

}  // namespace
