/*
 * Simulates how a status bar draws its panels and works out which panel lies under a point, so
 * that painting, tooltips and accessibility all agree on the same areas. PanelRect is the single
 * source of geometry: it adds up the widths of the earlier panels and stretches the last panel to
 * the bar's right edge. PanelAt, paintEvent, the tooltip handling and the panel accessible
 * interfaces all go through it. A text change repaints only that panel and, while a screen reader
 * is active, announces the new trimmed value. A mouse press is passed on as MouseDown; the
 * clickable span only changes the cursor.
 */
#include "TStatusBar.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QToolTip>

#include "TStatusBarAccessible.h"

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
  // A function-local static is initialised only once, so the accessible factory is installed by
  // the first bar built and by no later one.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(&TStatusBarAccessible::create);
    return true;
  }();
  (void)factoryInstalled;
}

void TStatusBar::AddPanel(const TStatusPanel& panel) {
  panels_.push_back(panel);
  update();
}

void TStatusBar::SetPanelText(int index, const QString& text) {
  // at() throws std::out_of_range for an index outside the panels, before anything is repainted or
  // announced.
  panels_.at(static_cast<size_t>(index)).Text = text;
  update(PanelRect(index));
  if (!QAccessible::isActive()) return;
  if (QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(this)->child(index)) {
    // The value is trimmed the same way as the Value text that the panel's accessible interface
    // reports.
    QAccessibleValueChangeEvent changed(panel, text.trimmed());
    QAccessible::updateAccessibility(&changed);
  }
}

void TStatusBar::SetPanelToolTip(int index, const QString& text) {
  panels_.at(static_cast<size_t>(index)).ToolTip = text;
}

void TStatusBar::SetClickableSpan(int left, int right) {
  clickableLeft_ = left;
  clickableRight_ = right;
  // Mouse tracking delivers moves without a button held; it is on only while the span is
  // non-empty, so SetClickableSpan(100, 100) turns it off.
  setMouseTracking(right > left);
}

int TStatusBar::PanelAt(const QPoint& point) const {
  for (int i = 0; i < PanelCount(); ++i)
    if (PanelRect(i).contains(point)) return i;
  return -1;
}

// Example: widths 50, 80 and 60 on a bar 300 wide give panel 1 the x range 50..129, and panel 2,
// the last, starts at 130 and is 170 wide instead of 60; on a bar narrower than the fixed panels
// the last one gets width 0.
QRect TStatusBar::PanelRect(int index) const {
  int left = 0;
  for (int i = 0; i < index; ++i) left += panels_[static_cast<size_t>(i)].Width;
  const bool last = index == PanelCount() - 1;
  const int width = last ? std::max(0, this->width() - left) : panels_[static_cast<size_t>(index)].Width;
  return QRect(left, 0, width, height());
}

bool TStatusBar::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const int index = PanelAt(help->pos());
  const QString text = index < 0 ? QString() : PanelToolTip(index);
  if (text.isEmpty()) {
    QToolTip::hideText();
    // A point outside every panel, or a panel without a tooltip, hides any tooltip already shown.
    event->ignore();
  } else {
    // Plain text: a panel may show a port name straight from the settings file.
    QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap),
                       this, PanelRect(index));
  }
  return true;
}

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int i = 0; i < PanelCount(); ++i) {
    // The frame is inset 2 px at the top and right, which leaves a gap between neighbouring
    // panels; the text sits a further 2 px in on each side.
    const QRect area = PanelRect(i).adjusted(0, 2, -2, 0);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = area;
    frame.state |= QStyle::State_Sunken;
    frame.lineWidth = 1;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
    const TStatusPanel& panel = panels_[static_cast<size_t>(i)];
    painter.drawText(area.adjusted(2, 0, -2, 0), panel.Alignment | Qt::AlignVCenter, panel.Text);
  }
}

void TStatusBar::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The position is in the bar's own coordinates, the same ones PanelRect and PanelAt use.
  emit MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void TStatusBar::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  // The inequalities are strict: with the span (100, 200), both x = 100 and x = 200 keep the arrow
  // cursor.
  setCursor(x > clickableLeft_ && x < clickableRight_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QWidget::mouseMoveEvent(event);
}
