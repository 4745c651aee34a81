#pragma once
// Driving the setup dialog offscreen (TestApplication.cpp provides the QApplication).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "TComSetupFrm.h"

inline std::vector<std::string> entriesOf(const QComboBox* combo) {
  std::vector<std::string> entries;
  for (int i = 0; i < combo->count(); ++i) entries.push_back(combo->itemText(i).toStdString());
  return entries;
}

// The selected entry, or "<none>".
inline std::string selectionOf(const QComboBox* combo) {
  return combo->currentIndex() < 0 ? "<none>" : combo->currentText().toStdString();
}

// Selects an entry as the user would, by its exact text.
inline void pick(QComboBox* combo, const std::string& text) {
  const int index = combo->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
  ASSERT_GE(index, 0) << combo->objectName().toStdString() << " has no entry " << text;
  combo->setCurrentIndex(index);
}

inline TComSetupFrm* shownSetupDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<TComSetupFrm*>(widget);
    if (dialog != nullptr && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// Runs ShowSetupDialog; `interact` plays the user while the dialog is modal
// and must close it. A dialog left open is reported and cancelled so the test ends.
inline void showSetupDialogAndInteract(TComPort& port,
                                       const std::function<void(TComSetupFrm&)>& interact) {
  bool interacted = false;
  QTimer user;  // local, so it cannot fire into a later test when no dialog was shown
  user.setSingleShot(true);
  QObject::connect(&user, &QTimer::timeout, [&] {
    TComSetupFrm* dialog = shownSetupDialog();
    if (dialog == nullptr) {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      return;
    }
    interacted = true;
    EXPECT_TRUE(dialog->isModal());
    interact(*dialog);
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog is still open";
      dialog->done(QDialog::Rejected);
    }
  });
  user.start(0);
  ShowSetupDialog(port, nullptr);
  EXPECT_TRUE(interacted) << "no setup dialog was shown";
}
