#include "AppFixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "TComSetupFrm.h"

namespace {
int argc = 1;
char name[] = "app_tests";
char* argv[] = {name, nullptr};
constexpr int kDialogDeadlineMs = 30000;

TComSetupFrm* visibleSetupDialog() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<TComSetupFrm*>(window); dialog && dialog->isVisible())
      return dialog;
  return nullptr;
}
}  // namespace

void AppFixture::SetUpTestSuite() {
  if (!QApplication::instance()) new QApplication(argc, argv);
}

AppFixture::AppFixture() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessik-app-XXXXXX").string();
  folder = mkdtemp(pattern.data());
  // The devices last found on a port are kept in a folder of the test's, not the user's.
  std::string cachePattern = (std::filesystem::temp_directory_path() / "tessik-app-cache-XXXXXX").string();
  cacheHome = mkdtemp(cachePattern.data());
  if (const char* cache = std::getenv("XDG_CACHE_HOME")) cacheHomeBefore_ = cache;
  setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
  auto presenter = std::make_unique<RecordingPresenter>();
  messages = presenter.get();
  application.SetMessagePresenter(std::move(presenter));
}

AppFixture::~AppFixture() {
  form.reset();
  if (cacheHomeBefore_)
    setenv("XDG_CACHE_HOME", cacheHomeBefore_->c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
  std::filesystem::remove_all(cacheHome);
  std::filesystem::remove_all(folder);
}

void AppFixture::createOnFakeDevice(std::vector<std::string> ports, bool listFails) {
  create(std::make_unique<FakeSerialDevice>(device), std::move(ports), listFails);
}

void AppFixture::createOnRealDevice(std::vector<std::string> ports) {
  create(std::make_unique<PosixSerialDevice>(portSources.sources), std::move(ports), false);
}

void AppFixture::create(std::unique_ptr<SerialDevice> serialDevice, std::vector<std::string> ports,
                        bool listFails) {
  lister = std::make_shared<ListedPorts>(std::move(ports), listFails);
  auto port = std::make_unique<TComPort>(std::move(serialDevice), lister);
  form = std::make_unique<TForm1>(state, application, std::move(port));
  form->IniPath = iniPath();
}

void AppFixture::writeSettings(const std::string& text) const {
  std::ofstream(iniPath(), std::ios::binary) << text;
}

std::string AppFixture::readSettings() const {
  std::ifstream in(iniPath(), std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void AppFixture::showWindow() {
  form->show();
  QApplication::processEvents();
}

// Looks for the dialog until a deadline: a dialog missed or left open fails
// the test instead of hanging it.
void AppFixture::runSetup(std::function<void(TComSetupFrm&)> answer) {
  dialogShown = false;
  QElapsedTimer waited;
  waited.start();
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (TComSetupFrm* dialog = visibleSetupDialog()) {
      look.stop();
      dialogShown = true;
      answer(*dialog);
      if (!dialog->isVisible()) return;
      ADD_FAILURE() << "the answer left the setup dialog open";
      dialog->reject();
    } else if (waited.elapsed() > kDialogDeadlineMs) {
      look.stop();
      ADD_FAILURE() << "no setup dialog came up";
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    }
  });
  look.start(10);
  QTest::keyClick(form.get(), Qt::Key_F2);
}
