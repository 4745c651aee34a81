#pragma once
// Answers message boxes for tests and remembers what they said.

#include <deque>
#include <vector>

#include "MessagePresenter.h"

#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

struct ShownMessage {
  QString text;
  QString caption;
  unsigned flags;
};

class RecordingPresenter : public MessagePresenter {
public:
  std::vector<ShownMessage> shown;
  std::deque<int> answers;              // pressed buttons, in order; then OK

  int show(QWidget*, const QString& text, const QString& caption, unsigned flags) override {
    shown.push_back({text, caption, flags});
    if (answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<QString> texts() const {
    std::vector<QString> result;
    for (const ShownMessage& message : shown) result.push_back(message.text);
    return result;
  }
};
