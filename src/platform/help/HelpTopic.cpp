/*
 * Turns a topic's HTML body into plain text for searching and matches query words against the
 * title and body. Matching ignores case and looks for substrings, so "port" also matches
 * "Support".
 */
#include "HelpTopic.h"

#include <QRegularExpression>

namespace {

// The entities a help text uses; others stay as written.
QString decodeEntities(const QString& text) {
  static const std::pair<const char*, char16_t> named[] = {
      {"lt", u'<'},      {"gt", u'>'},     {"amp", u'&'},     {"quot", u'"'},
      {"apos", u'\''},   {"nbsp", u' '},   {"ndash", u'\u2013'}, {"mdash", u'\u2014'},
      {"micro", u'\u00B5'}, {"hellip", u'\u2026'}};
  // Hex, decimal or named references; a name missing from the table, a number toUInt cannot read,
  // a zero or a code above 0x10FFFF is left as written.
  static const QRegularExpression entity(QStringLiteral("&(#x[0-9A-Fa-f]+|#[0-9]+|[A-Za-z]+);"));
  QString result;
  qsizetype done = 0;
  for (auto it = entity.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const QString name = match.captured(1);
    char32_t code = 0;
    bool ok = false;
    if (name.startsWith(QLatin1String("#x")))
      code = name.mid(2).toUInt(&ok, 16);
    else if (name.startsWith(QLatin1Char('#')))
      code = name.mid(1).toUInt(&ok, 10);
    else
      for (const auto& [entityName, character] : named)
        if (name == QLatin1String(entityName)) code = character, ok = true;
    if (!ok || code == 0 || code > 0x10FFFF) continue;
    // Text between matches is copied unchanged; done marks the end of the last entity replaced.
    result += QStringView(text).mid(done, match.capturedStart() - done);
    result += QString::fromUcs4(&code, 1);
    done = match.capturedEnd();
  }
  result += QStringView(text).mid(done);
  return result;
}

bool containsAllIn(const QString& text, const QStringList& words) {
  for (const QString& word : words)
    if (!text.contains(word, Qt::CaseInsensitive)) return false;
  return true;
}

}  // namespace

QString HelpTopic::plainBody() const {
  // Block tags part words, inline tags (b, i, tt, a ...) do not.
  static const QRegularExpression blockTag(
      QStringLiteral("<\\s*/?\\s*(p|br|li|ul|ol|dl|dt|dd|h[1-6]|table|tr|td|th|div|pre|hr)\\b[^>]*>"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression anyTag(QStringLiteral("<[^>]*>"));
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QString text = body;
  text.replace(blockTag, QStringLiteral(" "));
  text.remove(anyTag);
  // Entities are decoded last, so an escaped "&lt;b&gt;" ends as literal "<b>" text instead of
  // being removed as a tag. Example: "<p>Baud</p><p>rate</p>" gives "Baud rate", and "<b>Ba</b>ud"
  // gives "Baud".
  return decodeEntities(text.replace(blanks, QStringLiteral(" ")).trimmed());
}

bool HelpTopic::containsAll(const QStringList& words) const {
  // The '\n' keeps the end of the title and the start of the body from forming one match; words
  // from HelpFile::search never hold it, since they come from simplified text.
  return containsAllIn(title + QLatin1Char('\n') + plainBody(), words);
}

bool HelpTopic::titleContainsAll(const QStringList& words) const {
  return containsAllIn(title, words);
}
