#include "DisplayCheck.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};

std::string heldProgramName;
std::vector<HeldMessage> heldMessages;
QtMessageHandler previousHandler = nullptr;

bool displayNamed() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    heldMessages.push_back({type, context.category ? context.category : "", text});
    return;
  }
  // The first warning tells why (e.g. "could not connect to display :9").
  std::string reason = "DISPLAY is not set";
  if (displayNamed())
    reason = (heldMessages.empty() ? text : heldMessages.front().text).toStdString();
  const std::string line = DisplayCheck::failureLine(heldProgramName, reason);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void DisplayCheck::holdMessages(const std::string& programName) {
  heldProgramName = programName;
  previousHandler = qInstallMessageHandler(holdOrFail);
}

void DisplayCheck::releaseMessages() {
  qInstallMessageHandler(previousHandler);
  for (const HeldMessage& message : heldMessages) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    if (previousHandler) previousHandler(message.type, context, message.text);
  }
  heldMessages.clear();
}

std::string DisplayCheck::failureLine(const std::string& programName, const std::string& reason) {
  return programName + ": no display to open the window on (" + reason + ")\n";
}
