#include "QtMessagePresenter.h"

#include <QMessageBox>

int QtMessagePresenter::show(QWidget* owner, const QString& text, const QString& caption,
                             unsigned flags) {
  const QMessageBox::Icon icon = (flags & MB_ICONERROR)      ? QMessageBox::Critical
                                 : (flags & MB_ICONQUESTION) ? QMessageBox::Question
                                                             : QMessageBox::NoIcon;
  const bool okCancel = (flags & 0xF) == MB_OKCANCEL;
  QMessageBox box(icon, caption, text,
                  okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, owner);
  // Texts come from settings files and errors: never read them as markup.
  box.setTextFormat(Qt::PlainText);
  // Every window of the program waits while a box is up.
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
}
