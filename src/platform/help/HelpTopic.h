#pragma once
// One topic of the help file: its context number, its title and its body.

#include <QString>
#include <QStringList>

struct HelpTopic {
  int context = 0;
  QString title;  // plain text
  QString body;   // a fragment of simple HTML, as written in the file

  // The body as the reader sees it: markup dropped, entities decoded.
  QString plainBody() const;
  // True when every word occurs in the title or the body, ignoring case.
  bool containsAll(const QStringList& words) const;
  bool titleContainsAll(const QStringList& words) const;
};
