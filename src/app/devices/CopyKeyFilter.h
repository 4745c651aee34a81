#pragma once
// Ctrl+C on a widget runs `copy` instead of the widget's own copy: the Devices list
// copies whole rows instead of the current cell.

#include <QObject>
#include <functional>

class CopyKeyFilter : public QObject {
 public:
  CopyKeyFilter(QObject* parent, std::function<void()> copy) : QObject(parent), copy_(std::move(copy)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> copy_;
};
