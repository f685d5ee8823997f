// Helpers for the window's tests: a sandbox folder with its own db/, seams
// that answer the modal dialogs, and the user's actions on the lists.
#pragma once

#include <QApplication>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/file_opener.h"
#include "app/frm_main.h"
#include "app/message_box.h"
#include "app/save_dialog.h"
#include "app/worker_factory.h"

class QCheckBox;
class QComboBox;
class QListWidget;

namespace orvane::test {

// Runs `act` on the modal dialog of type T once it is open, while `owner`
// lives.
template <typename T>
void WhenOpen(QObject* owner, std::function<void(T&)> act) {
  QTimer::singleShot(10, owner, [owner, act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      act(*dialog);
    } else {
      WhenOpen<T>(owner, act);
    }
  });
}

struct ShownMessage {
  QString text;
  QString caption;
  unsigned flags = 0;
};

// Records every message and answers from a queue; with the queue empty it
// presses the default button, as Enter would. `whileShown` runs while a
// message is up, before it is answered.
class RecordingMessageBox final : public MessageBoxSeam {
 public:
  int Show(QWidget* parent, const QString& text, const QString& caption, unsigned flags) override;
  // Counts the calls; the answers still come from the queue.
  void CloseOpen(QWidget*) override { ++closeOpenCalls; }
  QList<ShownMessage> shown;
  int closeOpenCalls = 0;
  QList<int> answers;
  std::function<void(const ShownMessage&)> whileShown;
};

// Records the files and folders the window asked the desktop to open;
// those in `failing` fail as on a desktop without a program for them.
class RecordingOpener final : public FileOpenerSeam {
 public:
  bool Open(const QString& path) override {
    opened << path;
    return !failing.contains(path);
  }
  QStringList opened;
  QStringList failing;
};

// Counts the completion sounds and attention requests.
class RecordingAttention final : public AttentionSeam {
 public:
  void Beep() override { ++beeps; }
  void RequestAttention(QWidget*) override { ++requests; }
  int beeps = 0;
  int requests = 0;
};

class ScriptedFileDialog final : public FileDialogSeam {
 public:
  std::optional<SaveDialogChoice> GetSaveFileName(QWidget* parent,
                                                  const SaveDialogOptions& options) override;
  std::optional<QString> answer;  // Nothing: the user cancels.
  QString fileType;               // Empty: the type the dialog opened with.
  QList<SaveDialogOptions> asked;
};

// Workers that run nothing: each holds until released, then ends with
// `result` as the harvest worker ends (flags first, then Finish on the
// window's thread). When `stopsWhenAsked`, a stop request ends it at once
// with nothing written. Create or Start can be made to throw.
class ScriptedWorkers final : public WorkerFactory {
 public:
  ScriptedWorkers() = default;
  ~ScriptedWorkers() override;
  std::unique_ptr<TThread> Create(HarvestHost& host, SelectionSnapshot selection,
                                  HarvestSetup setup) override;
  void Start(TThread& worker) override;

  int result = kCompaniesWritten;
  bool stopsWhenAsked = true;
  std::optional<std::string> createThrows;
  std::optional<std::string> startThrows;  // As std::system_error.

  // Lets every waiting worker end.
  void Release();
  // What the workers' outcome tells besides their result: company lines,
  // the summary (code page 932), and whether the run can be gone on with.
  void SetOutcome(int lines, std::string summary, bool resumable = false);
  // Workers made, started, and still running (their Finish has not returned).
  int created = 0;
  // The setup each worker was made with.
  std::vector<HarvestSetup> setups;
  int started = 0;
  int Running() const;

  struct Control {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int running = 0;
    // What the workers' outcome says besides their result (code page 932).
    int lines = 0;
    long long hits = 0;
    std::string cause;
    std::string summary;
    bool resumable = false;
  };

 private:
  std::shared_ptr<Control> control_ = std::make_shared<Control>();
};

// A temporary folder standing for the executable's folder, with a copy of
// the built area database in its db/.
class Sandbox {
 public:
  // kLoop: db is a link to itself, so that nothing below it can be
  // looked at (as without permission, also for root).
  enum class Database { kCopy, kNone, kNoFolder, kLoop };
  explicit Sandbox(Database database = Database::kCopy);

  QString Path() const { return dir_.path(); }
  std::filesystem::path DbDir() const;
  std::filesystem::path IniPath() const { return DbDir() / "vux.ini"; }

  void WriteIni(const std::string& bytes) const;
  // The settings file's bytes, or nothing when there is no such file.
  std::optional<std::string> ReadIni() const;
  // Overwrites the database with bytes that are no database.
  void DamageDatabase() const;
  // Runs SQL on the sandbox's copy of the database.
  void ChangeDatabase(const char* sql) const;

 private:
  QTemporaryDir dir_;
};

// A window on a sandbox, shown, with its start-up message handled.
struct Window {
  explicit Window(const Sandbox& sandbox);
  ~Window();
  TFrmMain& operator*() { return *form; }
  TFrmMain* operator->() { return form.get(); }

  RecordingMessageBox messages;
  ScriptedFileDialog dialog;
  RecordingOpener opener;
  RecordingAttention attention;
  ScriptedWorkers workers;  // Used once UseScriptedWorkers was called.
  std::unique_ptr<TFrmMain> form;

  // Start gets its workers from `workers`, with areas and categories
  // ticked and the save dialog answered, so that a click on Start starts
  // a run.
  void UseScriptedWorkers();

  QListWidget& List(const char* name);
  QCheckBox& Box(const char* name);
  QComboBox& Combo();
};

// What a user's tick or untick of one item does: the list's own signal.
void UserTick(QListWidget& list, int row, bool ticked);
// Picks an entry of the area combo as a user does: the drop-down opened,
// arrow keys to the entry, and Enter.
void UserPicksArea(QComboBox& combo, int index);

// "1"/"0" per item, and the item texts.
QString Ticks(const QListWidget& list);
QStringList Texts(const QListWidget& list);

// The cities of a prefecture in data/municipalities.tsv, in display order.
QStringList CitiesInData(int prefecture);

// Code page 932 bytes of UTF-8 text.
std::string Sj(const QString& text);

}  // namespace orvane::test
