#pragma once
// The help file: plain UTF-8 text, one section a topic.
//
//   Lines before the first header are notes for whoever edits the file.
//   === 1240 RS232 -> Setup ===
//   <p>The topic's body: simple HTML, up to the next header.</p>
//
// A header line starts with "===" and ends with "===", holding a context
// number (1 .. 2147483647; 0 is reserved for the contents) and a non-empty
// title. A line starting with "===" that is not such a header, or whose
// number an earlier topic already has, starts a section that is skipped up
// to the next header, so a broken section never leaks into another topic.
// Each skipped section is listed in problems().

#include "HelpTopic.h"

#include <QString>
#include <vector>

class HelpFile {
 public:
  enum class Status { NotSet, Loaded, Missing, Unreadable, NoTopics };
  struct Problem {
    int line;        // 1-based line of the offending header
    QString reason;
  };

  HelpFile() = default;
  static HelpFile parse(const QString& text);
  static HelpFile read(const QString& path);

  Status status() const { return status_; }
  const QString& path() const { return path_; }
  // The system's reason when the file could not be read.
  const QString& readError() const { return readError_; }
  const std::vector<HelpTopic>& topics() const { return topics_; }
  const std::vector<Problem>& problems() const { return problems_; }

  const HelpTopic* find(int context) const;
  // Topics holding every blank-separated word of the query, ignoring case;
  // those whose title holds them all come first, each group in file order.
  std::vector<const HelpTopic*> search(const QString& query) const;

  static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

 private:
  Status status_ = Status::NotSet;
  QString path_;
  QString readError_;
  std::vector<HelpTopic> topics_;
  std::vector<Problem> problems_;
};
