#pragma once
// What the ROM code box tells of the last read beside its bytes: the verdict in its
// tooltip and accessible description, a background tone, and the decoded code's copy
// forms in its context menu.

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "RomCodeDecoder.h"

class QLineEdit;
class QMenu;
class QWidget;

class RomReadingView : public QObject {
 public:
  // Runs a menu entry's handler so that no error crosses the Qt frame.
  using Guard = std::function<void(const std::function<void()>&)>;

  // `toneBase`'s palette is what the tones are worked out from.
  RomReadingView(QLineEdit& box, const QWidget& toneBase, Guard guard);

  void show(const RomReading& reading, const std::string& timing = {});
  void clear();
  QMenu* createContextMenu();  // the caller owns it
  void copyRomCode();
  void copyBusPath();

 private:
  QLineEdit& box_;
  const QWidget& toneBase_;
  Guard guard_;
  std::optional<RomReading> reading_;
};
