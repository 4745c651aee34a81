// The real message boxes offscreen: text, caption, icon, buttons, owner.

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include <functional>

#include "AppFixture.h"
#include "QtMessagePresenter.h"

namespace {

class MessageBoxes : public AppFixture {
protected:
  void SetUp() override {
    // The real presenter shows QMessageBox dialogs, which run a modal loop until they are
    // answered.
    application.SetMessagePresenter(std::make_unique<QtMessagePresenter>());
    createOnFakeDevice();
    showWindow();
  }

  // As soon as a box is up, hands it to `inspect` and presses `button` on it.
  void answerNextBox(QMessageBox::StandardButton button,
                     std::function<void(const QMessageBox&)> inspect) {
    // Parented to the window so it is deleted with it. It polls every 10 ms because the box
    // appears only inside a call that returns after the box has closed.
    auto* poll = new QTimer(form.get());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button, inspect] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      // Deleted on a later pass of the event loop, so only the first box found is inspected.
      poll->deleteLater();
      inspect(*box);
      QAbstractButton* pressed = box->button(button);
      if (pressed) pressed->click();
      else box->reject();
      EXPECT_NE(pressed, nullptr) << "the box has no such button";
    });
    poll->start(10);
  }
};

// Settings values and error texts reach the box as they are, markup included.
TEST_F(MessageBoxes, StandardErrorBoxShowsItsTextPlain) {
  bool seen = false;
  answerNextBox(QMessageBox::Ok, [&](const QMessageBox& box) {
    seen = true;
    EXPECT_EQ(box.text(), "'<b>fast</b> a&lt;b' is not a valid integer value.");
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.windowTitle(), application.Title());
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box.parentWidget(), form.get());
  });
  // Passed without a full stop. Its last character 'e' sorts after '.', so the box shows one
  // added, and plain text keeps the markup visible as written.
  application.ShowException(QStringLiteral("'<b>fast</b> a&lt;b' is not a valid integer value"));
  EXPECT_TRUE(seen);
}

TEST_F(MessageBoxes, QuestionBoxReturnsThePressedButton) {
  const struct {
    QMessageBox::StandardButton press;
    int result;
  } cases[] = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
  // Each pressed button maps to its result constant: Ok to IDOK, Cancel to IDCANCEL.
  for (const auto& c : cases) {
    bool seen = false;
    answerNextBox(c.press, [&](const QMessageBox& box) {
      seen = true;
      EXPECT_EQ(box.text(), "You want <i>really</i> stop this program ?");
      EXPECT_EQ(box.textFormat(), Qt::PlainText);
      EXPECT_EQ(box.windowTitle(), "Stop this program");
      EXPECT_EQ(box.icon(), QMessageBox::Question);
      EXPECT_EQ(box.standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
      EXPECT_TRUE(box.isModal());
    });
    const int result = application.MessageBox(
        QStringLiteral("You want <i>really</i> stop this program ?"),
        QStringLiteral("Stop this program"), MB_OKCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL);
    EXPECT_TRUE(seen);
    EXPECT_EQ(result, c.result);
  }
}

}  // namespace
