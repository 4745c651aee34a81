#include "RomReadingView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>

#include "VerdictTone.h"

RomReadingView::RomReadingView(QLineEdit& box, const QWidget& toneBase, Guard guard)
    : QObject(&box), box_(box), toneBase_(toneBase), guard_(std::move(guard)) {}

// The box's text stays as the read made it.
void RomReadingView::show(const RomReading& reading, const std::string& timing) {
  reading_ = reading;
  std::string text = RomVerdictText(reading);
  if (!timing.empty()) text.append("\n").append(timing);
  const QString verdict = QString::fromStdString(text);
  box_.setToolTip(verdict);
  box_.setAccessibleDescription(verdict);
  const QPalette inherited = toneBase_.palette();
  QPalette palette = inherited;
  palette.setColor(QPalette::Base, reading.verdict == RomVerdict::CrcCorrect ? SuccessTone(inherited)
                                                                             : WarningTone(inherited));
  box_.setPalette(palette);
}

void RomReadingView::clear() {
  reading_.reset();
  box_.setToolTip(QString());
  box_.setAccessibleDescription(QString());
  box_.setPalette(QPalette());
}

// Qt's own entries, then the copy forms of the decoded code.
QMenu* RomReadingView::createContextMenu() {
  QMenu* menu = box_.createStandardContextMenu();
  menu->addSeparator();
  const bool hasCode = reading_ && reading_->hasCode();
  const auto add = [&](const QString& caption, void (RomReadingView::*handler)()) {
    QAction* action = menu->addAction(caption);
    action->setEnabled(hasCode);
    connect(action, &QAction::triggered, this, [this, handler] { guard_([this, handler] { (this->*handler)(); }); });
  };
  add(QStringLiteral("Copy &ROM code"), &RomReadingView::copyRomCode);
  add(QStringLiteral("Copy as &bus path"), &RomReadingView::copyBusPath);
  return menu;
}

void RomReadingView::copyRomCode() {
  if (!reading_ || !reading_->hasCode()) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(RomCodeText(*reading_)));
}

void RomReadingView::copyBusPath() {
  if (!reading_ || !reading_->hasCode()) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(BusPathText(*reading_)));
}
