#pragma once
// Our help viewer: a window of its own showing the program's help file, with
// a topic list, a keyword search and the topic text. One instance serves every
// help request; each request brings the same window up again. Whatever goes
// wrong (no file, no such topic, an unknown request) is told inside the window.

#include "HelpFile.h"
#include "HelpHistory.h"

#include <QWidget>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTextBrowser;
class QUrl;

class THelpViewer : public QWidget {
  Q_OBJECT

 public:
  enum class Page { Nothing, Contents, Topic, Message };

  // With a parent the viewer is still a window of its own; it is destroyed
  // with the parent.
  explicit THelpViewer(QWidget* parent = nullptr);

  void setHelpFile(const QString& path);
  QString helpFile() const { return path_; }

  // A help command as the program sends it (HelpCommands.h); data is the
  // macro, keyword or context number in text, empty for none.
  void helpCommand(unsigned command, const std::string& data = {});
  // The topic with this context number; 0 shows the contents.
  void showContext(int context);
  void showContents();
  // The help file itself: its first topic.
  void showFile();
  // The search page, with these words in its field when any are given.
  void openSearch(const QString& words = {});
  // Through the pages visited (also Alt+Left and Alt+Right).
  void goBack();
  void goForward();

  // What the window shows.
  Page page() const { return page_; }
  int currentContext() const { return page_ == Page::Topic ? context_ : 0; }
  QString currentTitle() const;
  bool isSearchActive() const;
  // The report shown in place of a topic, as plain text; empty otherwise.
  QString messageText() const;
  const HelpFile& file() const { return file_; }

 private:
  void runMacro(const QString& macro);
  bool reload();  // false, with the reason shown, when the file has no topics
  void present();
  void fillContents();
  void refreshSearch();
  void showTopic(const HelpTopic& topic);
  void showContentsPage();
  void showMessage(const QString& text);
  void selectInContents(int context);
  void followLink(const QUrl& url);
  void showPage(int context);
  void updateHistoryActions();
  void chooseItem(QListWidgetItem* item);
  QString fileProblem() const;

  QString path_;
  HelpFile file_;
  Page page_ = Page::Nothing;
  int context_ = 0;
  QString message_;
  HelpHistory history_;

  QTabWidget* tabs_;
  QListWidget* contentsList_;
  QLineEdit* searchField_;
  QListWidget* searchResults_;
  QLabel* searchNote_;
  QAction* backAction_;
  QAction* forwardAction_;
  QTextBrowser* topicView_;
};
