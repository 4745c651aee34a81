#include "AppFixture.h"

#include <unistd.h>

#include <QTest>
#include <QTimer>

#include "TComSetupFrm.h"

namespace {
int argc = 1;
char name[] = "app_tests";
char* argv[] = {name, nullptr};
}  // namespace

void AppFixture::SetUpTestSuite() {
  if (!QApplication::instance()) new QApplication(argc, argv);
}

AppFixture::AppFixture() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessik-app-XXXXXX").string();
  folder = mkdtemp(pattern.data());
  auto presenter = std::make_unique<RecordingPresenter>();
  messages = presenter.get();
  application.SetMessagePresenter(std::move(presenter));
}

AppFixture::~AppFixture() {
  form.reset();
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

void AppFixture::runSetup(std::function<void(TComSetupFrm&)> answer) {
  dialogShown = false;
  QTimer::singleShot(0, [this, answer] {
    auto* dialog = qobject_cast<TComSetupFrm*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialogShown = true;
    answer(*dialog);
  });
  QTest::keyClick(form.get(), Qt::Key_F2);
}
