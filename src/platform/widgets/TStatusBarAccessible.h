#pragma once
// The status bar as a screen reader meets it: one static text per panel,
// named by what the panel shows, its text as value, its tooltip as description.

#include <QAccessibleWidget>
#include <vector>

class TStatusBar;

class TStatusBarAccessible : public QAccessibleWidget {
public:
  explicit TStatusBarAccessible(TStatusBar* bar);
  ~TStatusBarAccessible() override;

  // For QAccessible::installFactory.
  static QAccessibleInterface* create(const QString& className, QObject* object);

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

private:
  TStatusBar* bar() const;

  mutable std::vector<QAccessible::Id> panelIds_;  // made when first asked for
};
