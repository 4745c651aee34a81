/*
 * Presents each status panel to accessibility clients as a lightweight child interface that holds
 * only a guarded pointer to the bar and an index, so a panel needs no QObject of its own. The
 * bar's interface creates the child interfaces lazily, in index order, and registers them with
 * QAccessible. It keeps their ids so indexOfChild can map an interface back to its index and so
 * the destructor can unregister them. A child reads its geometry and texts live from the bar on
 * every call, which means a text change needs no update to the interfaces.
 */
#include "TStatusBarAccessible.h"

#include <QPointer>

#include "TStatusBar.h"

namespace {

// A panel is no object of its own: its interface names the bar and an index.
class TStatusPanelAccessible : public QAccessibleInterface {
public:
  TStatusPanelAccessible(TStatusBar* bar, int index) : bar_(bar), index_(index) {}

  // QPointer becomes null once the bar is destroyed, which is why every method checks bar_ before
  // using it.
  bool isValid() const override { return bar_ && index_ < bar_->PanelCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
  QAccessibleInterface* parent() const override {
    return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.readOnly = true;
    // Visibility follows the bar as a whole, so a last panel squeezed to width 0 still counts as
    // visible.
    state.invisible = !bar_ || !bar_->isVisible();
    return state;
  }
  QRect rect() const override {
    if (!bar_) return {};
    const QRect area = bar_->PanelRect(index_);
    // Accessible rectangles are in screen coordinates, so the bar-local panel area is mapped
    // through mapToGlobal.
    return QRect(bar_->mapToGlobal(area.topLeft()), area.size());
  }
  QString text(QAccessible::Text kind) const override {
    if (!isValid()) return {};
    switch (kind) {
      case QAccessible::Name: return bar_->PanelAccessibleName(index_);
      // Trimmed the same way as the value that SetPanelText announces, so a screen reader hears
      // the same text both ways.
      case QAccessible::Value: return bar_->PanelText(index_).trimmed();
      case QAccessible::Description: return bar_->PanelToolTip(index_);
      default: return {};
    }
  }

private:
  QPointer<TStatusBar> bar_;
  int index_;
};

}  // namespace

TStatusBarAccessible::TStatusBarAccessible(TStatusBar* bar)
    : QAccessibleWidget(bar, QAccessible::StatusBar) {}

TStatusBarAccessible::~TStatusBarAccessible() {
  // Registered interfaces belong to QAccessible; deleting them by id here frees the panel
  // interfaces together with the bar's interface.
  for (QAccessible::Id id : panelIds_) QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* TStatusBarAccessible::create(const QString& className, QObject* object) {
  // Returning null for any other class lets Qt try its other factories.
  if (className != QLatin1String("TStatusBar") || !object) return nullptr;
  return new TStatusBarAccessible(static_cast<TStatusBar*>(object));
}

TStatusBar* TStatusBarAccessible::bar() const { return static_cast<TStatusBar*>(widget()); }

int TStatusBarAccessible::childCount() const { return bar()->PanelCount(); }

QAccessibleInterface* TStatusBarAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  // Children are made in order up to the one asked for: asking for child 2 first registers panels
  // 0, 1 and 2, so panelIds_[i] always belongs to panel i.
  while (static_cast<int>(panelIds_.size()) <= index) {
    const int next = static_cast<int>(panelIds_.size());
    panelIds_.push_back(
        QAccessible::registerAccessibleInterface(new TStatusPanelAccessible(bar(), next)));
  }
  return QAccessible::accessibleInterface(panelIds_[static_cast<size_t>(index)]);
}

int TStatusBarAccessible::indexOfChild(const QAccessibleInterface* child) const {
  for (int i = 0; i < static_cast<int>(panelIds_.size()); ++i)
    if (QAccessible::accessibleInterface(panelIds_[static_cast<size_t>(i)]) == child) return i;
  return -1;
}

QAccessibleInterface* TStatusBarAccessible::childAt(int x, int y) const {
  // childAt receives screen coordinates, so they are mapped back into the bar's coordinates before
  // PanelAt.
  const int index = bar()->PanelAt(bar()->mapFromGlobal(QPoint(x, y)));
  return index < 0 ? nullptr : child(index);
}
