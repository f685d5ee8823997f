/*
 * Implements the test seams declared in the header: a message box that records each message and
 * answers from a queue, a save dialog with a scripted answer, worker threads that run nothing, a
 * sandbox folder, a window wrapper, and helpers that act on lists and the combo as a user would.
 * ScriptedWorkers shares one mutex-guarded Control block with every worker it creates. Start
 * clears `released` and counts one more running worker. Release sets `released` and wakes the
 * waiting workers. Each worker lowers the running count only after its Synchronize call to Finish.
 */
#include "gui_support.h"

#include <sqlite3.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QTextStream>
#include <QtTest>
#include <chrono>
#include <map>
#include <stdexcept>
#include <system_error>

#include "web/cp932.h"
#include "web/text_file.h"

namespace orvane::test {

int RecordingMessageBox::Show(QWidget*, const QString& text, const QString& caption,
                              unsigned flags) {
  shown.append({text, caption, flags});
  // The hook sees the message already appended to `shown`, before any answer is picked.
  if (whileShown) whileShown(shown.back());
  // Queued answers are used first, in order, whatever the flags ask for.
  if (!answers.isEmpty()) return answers.takeFirst();
  // With no queued answer, any button set other than yes/no gets OK; a yes/no box answers No when
  // its second button is the default and Yes otherwise.
  if ((flags & 0xF) != mb::kYesNo) return mb::kIdOk;
  return (flags & 0xF00) == mb::kDefaultButton2 ? mb::kIdNo : mb::kIdYes;
}

std::optional<SaveDialogChoice> ScriptedFileDialog::GetSaveFileName(
    QWidget*, const SaveDialogOptions& options) {
  asked.append(options);
  if (!answer) return std::nullopt;
  // An empty `fileType` reports the first name filter of the request; with no filters, value(0)
  // gives an empty string.
  return SaveDialogChoice{*answer, fileType.isEmpty() ? options.nameFilters.value(0) : fileType};
}

namespace {

// A worker created suspended that waits on the shared Control instead of harvesting, then reports
// an outcome built from the Control's fields.
class ScriptedWorker final : public TThread {
 public:
  ScriptedWorker(HarvestHost& host, std::shared_ptr<ScriptedWorkers::Control> control, int result,
                 bool stopsWhenAsked, const HarvestSetup& setup)
      : TThread(true),
        host_(host),
        claim_(setup.claim),
        logFile_(setup.logFile),
        control_(std::move(control)),
        result_(result),
        stopsWhenAsked_(stopsWhenAsked) {
    // Synchronize calls go through the host's RunOnHostThread, so Finish runs on the window's
    // thread.
    SetDispatcher([&host](const std::function<void()>& fn) { host.RunOnHostThread(fn); });
    FreeOnTerminate = true;
  }

 protected:
  void Execute() override {
    host_.FThreadRunning = true;
    host_.FHarvestResult = kNothingWritten;
    bool released = false;
    {
      std::unique_lock<std::mutex> lock(control_->mutex);
      // Waits in 5 ms slices so a stop request is noticed even when nothing notifies. It leaves
      // when released, or on termination if `stopsWhenAsked`.
      while (!control_->released && !(stopsWhenAsked_ && Terminated())) {
        control_->changed.wait_for(lock, std::chrono::milliseconds(5));
      }
      released = control_->released;
    }
    // A worker stopped before release keeps kNothingWritten as its result.
    if (released) host_.FHarvestResult = result_;
    RunOutcome outcome;
    outcome.result = host_.FHarvestResult;
    outcome.stopped = Terminated();
    outcome.lines = control_->lines;
    outcome.hits = control_->hits;
    outcome.cause = control_->cause;
    outcome.summary = control_->summary;
    outcome.logFile = logFile_;
    outcome.resumable = control_->resumable;
    // The file is let go of before the end is told, as a harvest does.
    if (claim_) claim_->Release();
    host_.FThreadRunning = false;
    Synchronize([this, &outcome] { host_.Finish(outcome); });
    // The count drops only after the Synchronize call to Finish, so Running() still counts a
    // worker whose Finish has not come back.
    const std::lock_guard<std::mutex> lock(control_->mutex);
    --control_->running;
  }

 private:
  HarvestHost& host_;
  const std::shared_ptr<FileClaim> claim_;
  const std::filesystem::path logFile_;
  const std::shared_ptr<ScriptedWorkers::Control> control_;
  const int result_;
  const bool stopsWhenAsked_;
};

}  // namespace

// Lets any worker still waiting end, so none outlives the factory held back.
ScriptedWorkers::~ScriptedWorkers() { Release(); }

std::unique_ptr<TThread> ScriptedWorkers::Create(HarvestHost& host, SelectionSnapshot,
                                                 HarvestSetup setup) {
  // Throws before anything is counted: `created` and `setups` stay as they were.
  if (createThrows) throw std::runtime_error(*createThrows);
  ++created;
  setups.push_back(setup);
  // Each worker gets the shared Control and a copy of `result` and `stopsWhenAsked` as they are
  // now; later changes do not reach it.
  return std::make_unique<ScriptedWorker>(host, control_, result, stopsWhenAsked, setup);
}

void ScriptedWorkers::Start(TThread& worker) {
  if (startThrows)
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            *startThrows);
  {
    const std::lock_guard<std::mutex> lock(control_->mutex);
    // Resetting `released` holds back the new worker even after an earlier Release, and also holds
    // back any older worker still waiting, since all of them share the flag.
    control_->released = false;
    ++control_->running;
  }
  worker.Resume();
  ++started;
}

void ScriptedWorkers::Release() {
  {
    const std::lock_guard<std::mutex> lock(control_->mutex);
    control_->released = true;
  }
  control_->changed.notify_all();
}

void ScriptedWorkers::SetOutcome(int lines, std::string summary, bool resumable) {
  const std::lock_guard<std::mutex> lock(control_->mutex);
  control_->lines = lines;
  control_->summary = std::move(summary);
  control_->resumable = resumable;
}

int ScriptedWorkers::Running() const {
  const std::lock_guard<std::mutex> lock(control_->mutex);
  return control_->running;
}

Sandbox::Sandbox(Database database) {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  if (database == Database::kNoFolder) return;
  if (database == Database::kLoop) {
    // The target "db" is relative to the link's own folder, so db resolves to itself and any path
    // below it loops.
    std::filesystem::create_directory_symlink("db", DbDir());
    return;
  }
  std::filesystem::create_directories(DbDir());
  if (database == Database::kCopy) {
    std::filesystem::copy_file(std::filesystem::path(ORVANE_DB_DIR) / "vux_data.db",
                               DbDir() / "vux_data.db");
  }
}

std::filesystem::path Sandbox::DbDir() const {
  return std::filesystem::path(dir_.path().toStdString()) / "db";
}

void Sandbox::WriteIni(const std::string& bytes) const {
  QFile file(QString::fromStdString(IniPath().string()));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size())) {
    throw std::runtime_error("cannot write the settings file");
  }
}

std::optional<std::string> Sandbox::ReadIni() const {
  std::error_code error;
  // The error_code overload turns a failed check into "absent" instead of throwing.
  if (!std::filesystem::exists(IniPath(), error)) return std::nullopt;
  return ReadWholeFile(IniPath());
}

void Sandbox::DamageDatabase() const {
  QFile file(QString::fromStdString((DbDir() / "vux_data.db").string()));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw std::runtime_error("cannot damage the database");
  }
  file.write(QByteArray(4096, 'x'));
}

void Sandbox::ChangeDatabase(const char* sql) const {
  sqlite3* db = nullptr;
  // Short-circuit: the SQL runs only when the open succeeded. The close below runs in every case,
  // because a failed open may still leave a handle.
  const bool ok = sqlite3_open((DbDir() / "vux_data.db").c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  if (!ok) throw std::runtime_error("cannot change the database");
}

Window::Window(const Sandbox& sandbox)
    : form(std::make_unique<TFrmMain>(sandbox.Path(), messages, dialog)) {
  form->SetFileOpener(opener);
  form->SetAttention(attention);
  form->show();
  // Delivers the form's queued start-up event now, so start-up handling is done before the
  // constructor returns.
  QCoreApplication::sendPostedEvents(form.get(), TFrmMain::kStartupEvent);
}

// A worker still held back would keep the window waiting as it goes.
Window::~Window() { workers.Release(); }

// Ticks area row 12 and category row 2 and answers the save dialog with run.csv in the form's
// AppDir(), so that Start has all it needs.
void Window::UseScriptedWorkers() {
  form->SetWorkerFactory(workers);
  UserTick(List("lstArea"), 12, true);
  UserTick(List("lstCtgr"), 2, true);
  dialog.answer = QString::fromStdString((form->AppDir() / "run.csv").string());
}

QListWidget& Window::List(const char* name) {
  // Dereferences findChild's result directly, so the named widget must exist.
  return *form->findChild<QListWidget*>(QString::fromLatin1(name));
}

QCheckBox& Window::Box(const char* name) {
  return *form->findChild<QCheckBox*>(QString::fromLatin1(name));
}

QComboBox& Window::Combo() { return *form->findChild<QComboBox*>(QStringLiteral("cmbArea")); }

void UserTick(QListWidget& list, int row, bool ticked) {
  list.item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void UserPicksArea(QComboBox& combo, int index) {
  combo.showPopup();
  QAbstractItemView& view = *combo.view();
  // At most count() key presses, so an index that cannot be reached still ends the loop.
  for (int step = 0; step < combo.count() && view.currentIndex().row() != index; ++step) {
    QTest::keyClick(&view, view.currentIndex().row() < index ? Qt::Key_Down : Qt::Key_Up);
  }
  QTest::keyClick(&view, Qt::Key_Return);
}

QString Ticks(const QListWidget& list) {
  QString ticks;
  for (int row = 0; row < list.count(); ++row) {
    // For three items with only the second ticked this gives "010".
    ticks += list.item(row)->checkState() == Qt::Checked ? u'1' : u'0';
  }
  return ticks;
}

QStringList Texts(const QListWidget& list) {
  QStringList texts;
  for (int row = 0; row < list.count(); ++row) texts << list.item(row)->text();
  return texts;
}

QStringList CitiesInData(int prefecture) {
  QFile file(QStringLiteral(ORVANE_DATA_DIR "/municipalities.tsv"));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no municipalities.tsv");
  std::map<int, QString> bySort;
  QTextStream in(&file);
  // Skips the header line.
  in.readLine();
  while (!in.atEnd()) {
    const QStringList fields = in.readLine().split(u'\t');
    // Rows with fewer than three fields are skipped. Field 1 is the sort key, and a repeated key
    // keeps the last name read. For rows (13, 20, B) and (13, 10, A) of prefecture 13, the map
    // yields A then B.
    if (fields.size() > 2 && fields[0].toInt() == prefecture) bySort[fields[1].toInt()] = fields[2];
  }
  QStringList cities;
  for (const auto& [sort, name] : bySort) cities << name;
  return cities;
}

// Keeps only the converted bytes and drops anything else the conversion returns.
std::string Sj(const QString& text) { return Utf8ToCp932(text.toStdString()).text; }

}  // namespace orvane::test
