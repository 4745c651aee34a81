#pragma once
// A status bar of fixed-width panels, the last one reaching to the right edge,
// so that a mouse X position tells which panel was pressed.

#include <QWidget>
#include <vector>

struct TStatusPanel {
  QString Text;
  int Width = 50;
  Qt::Alignment Alignment = Qt::AlignLeft;
  QString ToolTip;  // plain text shown when the pointer rests on the panel; none when empty
  QString AccessibleName;  // what a screen reader calls the panel
};

class TStatusBar : public QWidget {
  Q_OBJECT
public:
  explicit TStatusBar(QWidget* parent = nullptr);

  void AddPanel(const TStatusPanel& panel);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  QString PanelText(int index) const { return panels_.at(static_cast<size_t>(index)).Text; }
  void SetPanelText(int index, const QString& text);
  QString PanelToolTip(int index) const { return panels_.at(static_cast<size_t>(index)).ToolTip; }
  void SetPanelToolTip(int index, const QString& text);
  QString PanelAccessibleName(int index) const {
    return panels_.at(static_cast<size_t>(index)).AccessibleName;
  }
  // The panel's area in the bar's own coordinates.
  QRect PanelRect(int index) const;
  // The panel under a point of the bar, or -1.
  int PanelAt(const QPoint& point) const;
  // Over left < X < right the pointer is a pointing hand: that part answers a click.
  void SetClickableSpan(int left, int right);

signals:
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  std::vector<TStatusPanel> panels_;
  int clickableLeft_ = 0;
  int clickableRight_ = 0;
};
