#pragma once
// A status bar of fixed-width panels, the last one reaching to the right edge,
// so that a mouse X position tells which panel was pressed.

#include <QWidget>
#include <vector>

struct TStatusPanel {
  QString Text;
  int Width = 50;
  Qt::Alignment Alignment = Qt::AlignLeft;
};

class TStatusBar : public QWidget {
  Q_OBJECT
public:
  explicit TStatusBar(QWidget* parent = nullptr);

  void AddPanel(const TStatusPanel& panel);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  QString PanelText(int index) const { return panels_.at(static_cast<size_t>(index)).Text; }
  void SetPanelText(int index, const QString& text);
  // The panel's area in the bar's own coordinates.
  QRect PanelRect(int index) const;

signals:
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  std::vector<TStatusPanel> panels_;
};
