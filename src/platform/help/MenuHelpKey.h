#pragma once
// F1 on a highlighted menu item asks for that item's help: the highlighted
// action of an open menu, or else the highlighted item of the menu bar.
// Each QAction carries its help context in the property "helpContext" (int);
// an action without it has the context 0, the contents. Menus added to the
// bar or its menus later are watched as well.

#include <QObject>
#include <functional>

class QAction;
class QMenuBar;
class QWidget;

class MenuHelpKey : public QObject {
  Q_OBJECT

 public:
  using HelpRequest = std::function<void(int context)>;
  static constexpr const char* contextProperty = "helpContext";

  // Lives as a child of the menu bar.
  MenuHelpKey(QMenuBar* menuBar, HelpRequest onHelp);

  static int helpContextOf(const QAction* action);
  static void setHelpContext(QAction* action, int context);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch(QWidget* widget);
  QAction* highlightedAction(QWidget* widget) const;
  void closeMenus(QWidget* widget);

  QMenuBar* menuBar_;
  HelpRequest onHelp_;
};
