#pragma once

#include "MessagePresenter.h"

// Application-modal QMessageBox showing its text as plain text.
class QtMessagePresenter : public MessagePresenter {
public:
  int show(QWidget* owner, const QString& text, const QString& caption, unsigned flags) override;
};
