/*
 * Builds a save dialog's suggested name from the cleaned subject, the time to the minute and the
 * suffix.
 */
#include "SuggestedFileName.h"

QString SuggestedFileName(const QString& what, const QDateTime& time, const QString& suffix) {
  QString name = what.trimmed();
  for (QChar& c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
        c == '|' || c.category() == QChar::Other_Control)
      c = '_';
  // A name left empty, or one that would start with a dot, gets "Tessik" in front.
  if (name.isEmpty() || name.startsWith('.')) name.prepend(QStringLiteral("Tessik"));
  return name + '-' + time.toString(QStringLiteral("yyyy-MM-dd-HHmm")) + '.' + suffix;
}
