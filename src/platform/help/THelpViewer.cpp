/*
 * A help window with a tab area for the contents list and the search page, set beside a text
 * browser, plus back and forward buttons. Requests from the program (helpCommand, showContext,
 * showFile, openSearch) bring the window up, read the file again through reload, refill both
 * lists, and then show a topic, the contents page or a message. Moving around inside the window
 * (list clicks, links, back and forward) uses the file already loaded through showPage or
 * chooseItem. page_, context_ and message_ record what is on view; history_ records only topics
 * and the contents page.
 */
#include "THelpViewer.h"

#include "HelpCommands.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstring>

namespace {

// Each list item carries its topic's context number under this role; chooseItem and
// selectInContents read it back.
constexpr int contextRole = Qt::UserRole;

QListWidgetItem* topicItem(const HelpTopic& topic) {
  // The list takes ownership on addItem, and clear() deletes these items.
  auto* item = new QListWidgetItem(topic.title);
  item->setData(contextRole, topic.context);
  return item;
}

QString quoted(const QString& text) {
  return QStringLiteral("\u201C%1\u201D").arg(text);
}

}  // namespace

// Qt::Window makes the widget a top-level window even when it has a parent.
THelpViewer::THelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Tessik Reader Help"));
  setObjectName(QStringLiteral("helpViewer"));

  contentsList_ = new QListWidget;
  contentsList_->setObjectName(QStringLiteral("contentsList"));

  searchField_ = new QLineEdit;
  searchField_->setObjectName(QStringLiteral("searchField"));
  searchField_->setPlaceholderText(QStringLiteral("Type words to look for"));
  searchField_->setClearButtonEnabled(true);
  searchResults_ = new QListWidget;
  searchResults_->setObjectName(QStringLiteral("searchResults"));
  searchNote_ = new QLabel(QStringLiteral("No topic holds these words."));
  searchNote_->setObjectName(QStringLiteral("searchNote"));
  searchNote_->hide();
  auto* searchPage = new QWidget;
  searchPage->setObjectName(QStringLiteral("searchPage"));
  auto* searchLayout = new QVBoxLayout(searchPage);
  searchLayout->setContentsMargins(4, 4, 4, 4);
  searchLayout->addWidget(new QLabel(QStringLiteral("Words to find:")));
  searchLayout->addWidget(searchField_);
  searchLayout->addWidget(new QLabel(QStringLiteral("Topics holding them:")));
  searchLayout->addWidget(searchResults_);
  searchLayout->addWidget(searchNote_);

  tabs_ = new QTabWidget;
  tabs_->addTab(contentsList_, QStringLiteral("Contents"));
  tabs_->addTab(searchPage, QStringLiteral("Search"));

  topicView_ = new QTextBrowser;
  topicView_->setObjectName(QStringLiteral("topicView"));
  // anchorClicked is still emitted, and followLink decides what to show.
  topicView_->setOpenLinks(false);  // links name topics; we follow them ourselves

  auto* splitter = new QSplitter;
  splitter->addWidget(tabs_);
  splitter->addWidget(topicView_);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({210, 510});
  backAction_ = new QAction(QStringLiteral("Back"), this);
  backAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  forwardAction_ = new QAction(QStringLiteral("Forward"), this);
  forwardAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  auto* navigation = new QHBoxLayout;
  for (QAction* action : {backAction_, forwardAction_}) {
    auto* button = new QToolButton;
    button->setDefaultAction(action);
    // The object names become "backButton" and "forwardButton".
    button->setObjectName(action->text().toLower() + QStringLiteral("Button"));
    navigation->addWidget(button);
  }
  navigation->addStretch();
  // The history is empty here, so both actions start disabled.
  updateHistoryActions();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(navigation);
  layout->addWidget(splitter);
  resize(720, 480);

  connect(contentsList_, &QListWidget::itemClicked, this, &THelpViewer::chooseItem);
  connect(contentsList_, &QListWidget::itemActivated, this, &THelpViewer::chooseItem);
  connect(searchResults_, &QListWidget::itemClicked, this, &THelpViewer::chooseItem);
  connect(searchResults_, &QListWidget::itemActivated, this, &THelpViewer::chooseItem);
  // Results are rebuilt on each keystroke against the file as last loaded.
  connect(searchField_, &QLineEdit::textChanged, this, &THelpViewer::refreshSearch);
  // Return opens the first result, which is a title match whenever one exists.
  connect(searchField_, &QLineEdit::returnPressed, this, [this] {
    if (searchResults_->count() > 0) chooseItem(searchResults_->item(0));
  });
  connect(topicView_, &QTextBrowser::anchorClicked, this, &THelpViewer::followLink);
  connect(backAction_, &QAction::triggered, this, &THelpViewer::goBack);
  connect(forwardAction_, &QAction::triggered, this, &THelpViewer::goForward);
}

void THelpViewer::setHelpFile(const QString& path) {
  path_ = path;
  // The file becomes NotSet and nothing is read here; the next request reads the new path.
  file_ = HelpFile();
}

void THelpViewer::helpCommand(unsigned command, const std::string& data) {
  // The data may come in a fixed buffer: it ends at the first zero byte.
  const QString text = QString::fromUtf8(data.c_str(), qsizetype(std::strlen(data.c_str()))).trimmed();
  // Each branch ends with return, so the window is shown only by the helper a command calls,
  // except for HELP_QUIT, which merely hides it for reuse.
  switch (command) {
    case HELP_FINDER:
    case HELP_CONTENTS:
      showContents();
      return;
    case HELP_FORCEFILE:
      showFile();
      return;
    case HELP_COMMAND:
      runMacro(text);
      return;
    case HELP_KEY:
    case HELP_PARTIALKEY:
      openSearch(text);
      return;
    case HELP_QUIT:
      hide();
      return;
    case HELP_CONTEXT: {
      bool ok = false;
      // Example: " 1240 " is trimmed and gives 1240, "0" opens the contents, while "-3" or "Setup"
      // lead to the message.
      const int context = text.toInt(&ok);
      if (ok && context >= 0) {
        showContext(context);
      } else {
        present();
        showMessage(QStringLiteral("The help viewer was asked for the topic %1, which is not a "
                                   "topic number.").arg(quoted(text)));
      }
      return;
    }
    default:
      present();
      showMessage(QStringLiteral("The help viewer does not know the request %1 that the program "
                                 "sent. Choose a topic from the contents instead.")
                      .arg(command));
  }
}

void THelpViewer::runMacro(const QString& macro) {
  // Only the name before the first "(" counts, compared ignoring case: "Search()" and "search"
  // both open the search page.
  QString name = macro.section(QLatin1Char('('), 0, 0).trimmed();
  if (name.compare(QLatin1String("SEARCH"), Qt::CaseInsensitive) == 0) {
    openSearch();
    return;
  }
  present();
  showMessage(QStringLiteral("The help viewer cannot run the help macro %1 that the program "
                             "sent. Choose a topic from the contents instead.")
                  .arg(quoted(macro)));
}

void THelpViewer::showContext(int context) {
  // The window comes up first, so a failing reload still has its message shown.
  present();
  if (!reload()) return;
  if (context == 0) {
    tabs_->setCurrentWidget(contentsList_);
    showContentsPage();
  } else if (const HelpTopic* topic = file_.find(context)) {
    showTopic(*topic);
  } else {
    // The "#0" link goes through followLink to showPage(0), the contents page.
    showMessage(QStringLiteral("The topic does not exist. The help file %1 has no topic with "
                               "the number %2; the program and its help file may not belong "
                               "together.<p><a href=\"#0\">Show the contents</a></p>")
                    .arg(quoted(path_.toHtmlEscaped()), QString::number(context)));
  }
}

void THelpViewer::showContents() { showContext(0); }

void THelpViewer::showFile() {
  present();
  if (!reload()) return;
  tabs_->setCurrentWidget(contentsList_);
  // reload returns true only when the status is Loaded, which parse sets only when it found
  // topics, so front() has an element; it is the first topic in file order.
  showTopic(file_.topics().front());
}

void THelpViewer::openSearch(const QString& words) {
  present();
  // The result is ignored: the search page opens even when the file failed, with the reason in the
  // view and both lists empty.
  reload();
  tabs_->setCurrentWidget(searchField_->parentWidget());
  // An empty request keeps the earlier words; setText emits textChanged only when the text
  // differs, and reload has already refreshed the results.
  if (!words.isEmpty()) searchField_->setText(words);
  searchField_->setFocus();
  // Selecting everything lets the next typing replace the words.
  searchField_->selectAll();
}

void THelpViewer::goBack() {
  // The entry is looked up in the file as now loaded; a topic that has gone since then shows the
  // not-found message.
  if (const auto context = history_.back()) showPage(*context);
  updateHistoryActions();
}

void THelpViewer::goForward() {
  if (const auto context = history_.forward()) showPage(*context);
  updateHistoryActions();
}

void THelpViewer::updateHistoryActions() {
  backAction_->setEnabled(history_.canGoBack());
  forwardAction_->setEnabled(history_.canGoForward());
}

QString THelpViewer::currentTitle() const {
  switch (page_) {
    case Page::Topic:
      // A topic dropped by a later reload gives an empty title.
      if (const HelpTopic* topic = file_.find(context_)) return topic->title;
      return {};
    case Page::Contents:
      return QStringLiteral("Contents");
    default:
      return {};
  }
}

QString THelpViewer::messageText() const {
  if (page_ != Page::Message) return {};
  // The message is stored as HTML and returned as plain text with whitespace collapsed.
  return QTextDocumentFragment::fromHtml(message_).toPlainText().simplified();
}

bool THelpViewer::isSearchActive() const {
  // The search page is the field's parent widget.
  return tabs_->currentWidget() == searchField_->parentWidget();
}

bool THelpViewer::reload() {
  // Read afresh on every request, so an edited or newly installed file shows.
  file_ = path_.isEmpty() ? HelpFile() : HelpFile::read(path_);
  // Both lists are refilled even when loading fails, which leaves them empty.
  fillContents();
  refreshSearch();
  if (file_.status() == HelpFile::Status::Loaded) return true;
  showMessage(fileProblem());
  return false;
}

QString THelpViewer::fileProblem() const {
  // Escaped because the text goes into setHtml; the system's reason below is escaped for the same
  // purpose.
  const QString name = quoted(path_.toHtmlEscaped());
  switch (file_.status()) {
    case HelpFile::Status::NotSet:
      return QStringLiteral("No help file has been named to the help viewer, so there is no "
                            "help to show.");
    case HelpFile::Status::Missing:
      return QStringLiteral("The help file %1 cannot be found. The program looks for its help "
                            "at this place, which was fixed when the program was built; check "
                            "that the file is there.").arg(name);
    case HelpFile::Status::Unreadable:
      return QStringLiteral("The help file %1 cannot be read: %2.")
          .arg(name, file_.readError().toHtmlEscaped());
    case HelpFile::Status::NoTopics:
      return QStringLiteral("The help file %1 holds no help topics.").arg(name);
    case HelpFile::Status::Loaded:
      break;
  }
  return {};
}

void THelpViewer::present() {
  // Only the minimized bit is cleared, so a maximized window stays maximized.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void THelpViewer::fillContents() {
  contentsList_->clear();
  for (const HelpTopic& topic : file_.topics()) contentsList_->addItem(topicItem(topic));
  // The highlight is restored after the rebuild; a topic missing from the new file leaves nothing
  // selected.
  if (page_ == Page::Topic) selectInContents(context_);
}

void THelpViewer::refreshSearch() {
  searchResults_->clear();
  for (const HelpTopic* topic : file_.search(searchField_->text()))
    searchResults_->addItem(topicItem(*topic));
  const bool wordsGiven = !searchField_->text().trimmed().isEmpty();
  // The note shows only when words were given and nothing matched; an empty field hides it and
  // search returns no topics.
  searchNote_->setVisible(wordsGiven && searchResults_->count() == 0);
}

void THelpViewer::showTopic(const HelpTopic& topic) {
  page_ = Page::Topic;
  context_ = topic.context;
  message_.clear();
  // The title is escaped, but the body is inserted as the HTML written in the file.
  topicView_->setHtml(QStringLiteral("<h2>") + topic.title.toHtmlEscaped() +
                      QStringLiteral("</h2>") + topic.body);
  selectInContents(topic.context);
  // A topic shown again from back or forward equals the current entry, so visit leaves the history
  // as it is.
  history_.visit(topic.context);
  updateHistoryActions();
}

void THelpViewer::showContentsPage() {
  page_ = Page::Contents;
  context_ = 0;
  message_.clear();
  QString html = QStringLiteral("<h2>Contents</h2><ul>");
  for (const HelpTopic& topic : file_.topics())
    html += QStringLiteral("<li><a href=\"#%1\">%2</a></li>")
                .arg(QString::number(topic.context), topic.title.toHtmlEscaped());
  topicView_->setHtml(html + QStringLiteral("</ul>"));
  contentsList_->setCurrentItem(nullptr);
  history_.visit(0);
  updateHistoryActions();
}

void THelpViewer::showMessage(const QString& text) {
  // Messages never enter the history, so back and forward skip them.
  page_ = Page::Message;
  context_ = 0;
  message_ = text;
  // The text is inserted as HTML, so callers escape whatever comes from outside, as fileProblem
  // does with the path.
  topicView_->setHtml(QStringLiteral("<h2>Help</h2><p>") + text + QStringLiteral("</p>"));
  contentsList_->setCurrentItem(nullptr);
}

void THelpViewer::selectInContents(int context) {
  // A linear search over the list; without a match the current selection stays as it was.
  for (int row = 0; row < contentsList_->count(); ++row) {
    QListWidgetItem* item = contentsList_->item(row);
    if (item->data(contextRole).toInt() == context) {
      contentsList_->setCurrentItem(item);
      return;
    }
  }
}

void THelpViewer::followLink(const QUrl& url) {
  // Topic links are "#<context>"; anything else (web addresses) is not followed.
  if (!url.scheme().isEmpty() || !url.path().isEmpty()) return;
  bool ok = false;
  // Example: "#1240" has no scheme and no path and gives 1240; "#abc" fails toInt and nothing
  // happens.
  const int context = url.fragment().toInt(&ok);
  if (ok) showPage(context);
}

// Works on the loaded file without reading it again or raising the window.
void THelpViewer::showPage(int context) {
  if (context == 0) {
    showContentsPage();
  } else if (const HelpTopic* topic = file_.find(context)) {
    showTopic(*topic);
  } else {
    showMessage(QStringLiteral("The topic does not exist: the help file has no topic with the "
                               "number %1.").arg(context));
  }
}

void THelpViewer::chooseItem(QListWidgetItem* item) {
  if (!item) return;
  // The context is looked up again, so an item whose topic is missing from the file does nothing.
  if (const HelpTopic* topic = file_.find(item->data(contextRole).toInt())) showTopic(*topic);
}
