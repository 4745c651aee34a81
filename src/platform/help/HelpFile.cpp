/*
 * Reads the help file in two steps: read checks the path with stat and size limits and records why
 * it cannot be used, then parse splits the text into topics at header lines. parse keeps at most
 * one open topic and its body lines, storing the topic when the next header or the end comes. A
 * header that is malformed or repeats a number is recorded as a problem, and its section is
 * dropped. find and search then work on the stored topics in file order.
 */
#include "HelpFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <sys/stat.h>

namespace {

const QLatin1String headerMark("===");

struct Header {
  int context = 0;
  QString title;
};

// Why a "===" line is not a usable header, or the header it holds.
std::optional<Header> parseHeader(const QString& line, QString& reason) {
  const QString trimmed = line.trimmed();
  // "===" must stand at both ends; "======" passes this test but leaves an empty number, refused
  // below.
  if (trimmed.size() < 2 * headerMark.size() || !trimmed.endsWith(headerMark)) {
    reason = QStringLiteral("header does not end with \"===\"");
    return std::nullopt;
  }
  // Example: "=== 1240 RS232 -> Setup ===" gives the number "1240" and the title "RS232 -> Setup";
  // simplified also collapses inner runs of blanks in the title.
  const QString inner =
      trimmed.mid(headerMark.size(), trimmed.size() - 2 * headerMark.size()).simplified();
  const qsizetype blank = inner.indexOf(QLatin1Char(' '));
  const QString number = blank < 0 ? inner : inner.left(blank);
  Header header;
  header.title = blank < 0 ? QString() : inner.mid(blank + 1);

  bool isNumber = !number.isEmpty();
  // Only digits count, so "+5" and "-1" are refused; toLongLong still fails on numbers too long
  // for qlonglong, and those above INT_MAX are refused next.
  for (QChar c : number) isNumber = isNumber && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  const qlonglong value = isNumber ? number.toLongLong(&isNumber) : 0;
  if (!isNumber || value > std::numeric_limits<int>::max()) {
    reason = QStringLiteral("\"%1\" is not a context number").arg(number);
    return std::nullopt;
  }
  if (value == 0) {
    reason = QStringLiteral("context 0 stands for the contents");
    return std::nullopt;
  }
  if (header.title.isEmpty()) {
    reason = QStringLiteral("topic %1 has no title").arg(value);
    return std::nullopt;
  }
  header.context = static_cast<int>(value);
  return header;
}

// Only blank lines at the start and end are dropped; inner lines stay as written, indentation
// included.
QString joinBody(const QStringList& lines) {
  qsizetype first = 0, last = lines.size();
  while (first < last && lines[first].trimmed().isEmpty()) ++first;
  while (last > first && lines[last - 1].trimmed().isEmpty()) --last;
  return lines.mid(first, last - first).join(QLatin1Char('\n'));
}

// Only a file that is not there is missing; one the user may not reach (a
// folder without search permission) is there all the same.
int statErrorOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? 0 : errno;
}

}  // namespace

HelpFile HelpFile::parse(const QString& text) {
  HelpFile file;
  QString content = text;
  // A leading byte-order mark would otherwise keep the first line from starting with "===".
  if (content.startsWith(QChar(0xFEFF))) content.remove(0, 1);
  const QStringList lines = content.split(QLatin1Char('\n'));

  std::optional<HelpTopic> current;
  QStringList body;
  auto finishTopic = [&] {
    if (current) {
      current->body = joinBody(body);
      file.topics_.push_back(std::move(*current));
    }
    current.reset();
    body.clear();
  };

  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    // Removing the '\r' lets files with CRLF line ends parse like those with LF.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // A header must begin in the first column; an indented "===" line is body text.
    if (!line.startsWith(headerMark)) {
      if (current) body.append(line);
      continue;
    }
    // The previous topic is stored before the duplicate test, so find sees it as well.
    finishTopic();
    QString reason;
    std::optional<Header> header = parseHeader(line, reason);
    if (header && file.find(header->context)) {
      reason = QStringLiteral("topic %1 appears a second time").arg(header->context);
      header.reset();
    }
    // With no topic open after a refused header, every line up to the next header is dropped.
    if (!header) {
      file.problems_.push_back({static_cast<int>(i + 1), reason});
      continue;
    }
    current = HelpTopic{header->context, header->title, QString()};
  }
  finishTopic();
  // A file holding only refused headers counts as NoTopics.
  file.status_ = file.topics_.empty() ? Status::NoTopics : Status::Loaded;
  return file;
}

HelpFile HelpFile::read(const QString& path) {
  HelpFile file;
  const QFileInfo info(path);
  const int statError = path.isEmpty() ? ENOENT : statErrorOf(path);
  // ENOTDIR means some part of the path is a file, not a folder; that counts as missing too.
  if (statError == ENOENT || statError == ENOTDIR) {
    file.status_ = Status::Missing;
  } else if (statError != 0) {
    file.status_ = Status::Unreadable;
    file.readError_ = QString::fromLocal8Bit(std::strerror(statError));
  } else if (info.isDir()) {
    file.status_ = Status::Unreadable;
    file.readError_ = QStringLiteral("it is a folder");
  } else if (info.size() > maxFileSize) {
    file.status_ = Status::Unreadable;
    file.readError_ = QStringLiteral("it is far too large for a help file");
  } else {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
      file.status_ = Status::Unreadable;
      file.readError_ = source.errorString();
    } else {
      // parse returns a whole new HelpFile, which is why path_ is set only afterwards.
      file = parse(QString::fromUtf8(source.readAll()));
    }
  }
  file.path_ = path;
  return file;
}

const HelpTopic* HelpFile::find(int context) const {
  for (const HelpTopic& topic : topics_)
    if (topic.context == context) return &topic;
  return nullptr;
}

std::vector<const HelpTopic*> HelpFile::search(const QString& query) const {
  const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  std::vector<const HelpTopic*> inTitle, inBody;
  // An empty or all-blank query finds nothing.
  if (words.isEmpty()) return inTitle;
  for (const HelpTopic& topic : topics_) {
    // A topic with some words in its title and the rest in its body joins the second group,
    // because containsAll searches both.
    if (topic.titleContainsAll(words))
      inTitle.push_back(&topic);
    else if (topic.containsAll(words))
      inBody.push_back(&topic);
  }
  inTitle.insert(inTitle.end(), inBody.begin(), inBody.end());
  return inTitle;
}
