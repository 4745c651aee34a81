// Reports, through the simulated adapter, how long each 1-Wire command takes
// beyond its prescribed waits, and the CPU the program uses while idle.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "AdapterSimulator.h"
#include "RecordingPresenter.h"
#include "TApplication.h"
#include "TForm1.h"

namespace {

// Each run's elapsed time minus the prescribed waits, sorted, and the middle one returned: with 7
// runs that is index 3. runs must be at least 1.
double medianOverheadMs(int runs, double prescribedMs, const std::function<void()>& command) {
  std::vector<double> overheads;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    command();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    overheads.push_back(ms - prescribedMs);
  }
  std::sort(overheads.begin(), overheads.end());
  return overheads[overheads.size() / 2];
}

// User plus system time of the whole process so far, in milliseconds.
double cpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Must be set before QApplication exists, so the benchmark needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qtApplication(argc, argv);

  SimulatorConfig config;
  // A single device is enough for both the reset and the ROM read.
  config.devices = {*parseRomCode("01 AA BB CC DD EE FF")};
  AdapterSimulator simulator(config);
  simulator.start();

  // A folder of its own: other runs may be going on at the same time.
  std::string pattern = (std::filesystem::temp_directory_path() / "tessik-command-bench-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, hence the string's writable buffer.
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path folder = pattern;
  ProgramState state;
  TApplication application;
  auto presenter = std::make_unique<RecordingPresenter>();
  RecordingPresenter* messages = presenter.get();
  application.SetMessagePresenter(std::move(presenter));
  TForm1 form(state, application);
  form.IniPath = (folder / "Tessik.INI").string();
  {
    std::FILE* ini = std::fopen(form.IniPath.c_str(), "w");
    // The settings are written before the form is shown, pointing it at the simulator's terminal
    // at 9600; the check below then tells whether it opened that port.
    std::fprintf(ini, "[Main]\nCOMPort=%s\nBaudrate=9600\n", simulator.terminalPath().c_str());
    std::fclose(ini);
  }
  form.show();
  QApplication::processEvents();
  if (!form.ComPort1->Connected()) {
    std::fprintf(stderr, "the simulated port did not open\n");
    return 1;
  }

  // The waits are 200 + 200 + 1000 = 1400 ms, the figure the report prints.
  const double reset = medianOverheadMs(7, 200 + 200 + 1000, [&] { form.SendReset->click(); });
  const double read = medianOverheadMs(21, 300, [&] { form.Button3->click(); });
  // Either a message shown to the user or an empty ROM code field after the reads counts as a
  // failed command.
  if (!messages->shown.empty() || form.Edit2->text().isEmpty()) {
    std::fprintf(stderr, "a command failed: %s\n", qPrintable(messages->shown.empty() ? "no ROM code" : messages->shown[0].text));
    return 1;
  }

  // Read before quitting: quitting closes the window, which saves the settings.
  const double cpuBefore = cpuMs();
  double idleCpu = 0;
  // After 3 s in the event loop with the port open, the processor time taken since cpuBefore is
  // the idle figure; quit then lets exec return.
  QTimer::singleShot(3000, [&] {
    idleCpu = cpuMs() - cpuBefore;
    QApplication::quit();
  });
  QApplication::exec();

  std::printf("reset beyond its 1400 ms of waits: median %.2f ms (7 runs)\n", reset);
  std::printf("ROM read beyond its 300 ms of waits: median %.2f ms (21 runs)\n", read);
  std::printf("CPU while idle with the port open: %.1f ms over 3 s\n", idleCpu);
  std::printf("targets: at most 5 ms per command; no CPU while idle\n");
  // Closing saves the settings into the temporary folder, so the folder is removed only
  // afterwards.
  form.close();
  std::filesystem::remove_all(folder);
  return 0;
}
