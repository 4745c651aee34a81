#pragma once

#include "MessagePresenter.h"

// Application-modal QMessageBox.
class QtMessagePresenter : public MessagePresenter {
public:
  int show(QWidget* owner, const QString& text, const QString& caption, unsigned flags) override;
};
