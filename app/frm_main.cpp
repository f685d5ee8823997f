#include "frm_main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <system_error>

#include "app/area_lists.h"
#include "app/check_list.h"
#include "app/csv_target.h"
#include "app/w7taskbar.h"
#include "harvest/thread.h"

namespace orvane {
namespace {

// The window's typeface, with the CJK font of the system behind it.
QFont WindowFont(int pixelSize) {
  QFont font;
  font.setFamilies({QStringLiteral(u"ＭＳ Ｐゴシック"), QStringLiteral("Noto Sans CJK JP")});
  font.setPixelSize(pixelSize);
  return font;
}

template <typename Widget>
Widget* Make(QWidget* parent, const char* name, QRect geometry) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  return widget;
}

}  // namespace

TFrmMain::TFrmMain(const QString& appDir, MessageBoxSeam& messageBox, FileDialogSeam& fileDialog,
                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      appDir_(QDir(appDir).filesystemAbsolutePath()),
      folders_(FindFolders(appDir_)),
      messageBox_(messageBox),
      fileDialog_(fileDialog) {
  CreateComponents();
  SetTabOrder();
  ConnectEvents();
  FormCreate();
}

TFrmMain::~TFrmMain() {
  // The program waits for its worker before the window goes; this covers
  // every other owner. The worker stops at once when asked, and its
  // notifications still reach this window while it winds down, so it never
  // waits on a window that is gone.
  destroying_ = true;
  afterRun_.Wait();
  workbookJob_.Wait();
  if (FThread != nullptr) FThread->Terminate();
  while (workerAlive_) {
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (workerAlive_) QThread::msleep(2);
  }
  SetCursorShape(std::nullopt);
  ReleaseTaskbarAPI();
}

void TFrmMain::CreateComponents() {
  setObjectName(QStringLiteral("FrmMain"));
  setWindowTitle(QStringLiteral("Orvane"));
  setFont(WindowFont(12));
  setFixedSize(456, 326);
  move(0, 0);

  // Declaration order, which is also the order of the window's children.
  lblStatus = Make<StatusLabel>(this, "lblStatus", QRect(8, 297, 438, 12));
  // Right-justified across the free width, so its right edge stays at 446
  // whatever the length of the status text.
  lblStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblStatus->setTextFormat(Qt::PlainText);
  lblStatus->setText(QStringLiteral(u"\u3000\u3000"));

  btnAction = Make<QPushButton>(this, "btnAction", QRect(8, 266, 104, 28));
  btnAction->setText(QStringLiteral(u"取得開始 (&R)"));
  btnCancel = Make<QPushButton>(this, "btnCancel", QRect(113, 266, 105, 28));
  btnCancel->setText(QStringLiteral(u"キャンセル (&C)"));
  btnCancel->setEnabled(false);

  chkArea = Make<QCheckBox>(this, "chkArea", QRect(11, 14, 95, 14));
  chkArea->setText(QStringLiteral(u" 地域の選択 : "));
  chkCtgr = Make<QCheckBox>(this, "chkCtgr", QRect(230, 14, 100, 14));
  chkCtgr->setText(QStringLiteral(u" 業種の選択 : "));

  lstArea = Make<QListWidget>(this, "lstArea", QRect(8, 34, 210, 228));
  lstCtgr = Make<QListWidget>(this, "lstCtgr", QRect(227, 34, 220, 260));
  for (QListWidget* list : {lstArea, lstCtgr}) {
    list->setFont(WindowFont(13));
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Names are picked, never typed: no input method.
    list->setAttribute(Qt::WA_InputMethodEnabled, false);
  }
  check_list::SetItems(*lstArea, PrefectureItems());
  check_list::SetItems(*lstCtgr, CategoryItems());

  prgBar = Make<QProgressBar>(this, "prgBar", QRect(0, 310, 456, 16));
  prgBar->setRange(0, 100);
  prgBar->setValue(0);
  prgBar->setTextVisible(false);

  saveDlg = new TSaveDialog(fileDialog_, this);
  saveDlg->setObjectName(QStringLiteral("saveDlg"));
  saveDlg->Options.title = QStringLiteral(u"取得情報の保存先を指定してください");
  saveDlg->Options.nameFilters = {kCsvFilter, kWorkbookFilter};
  // The window asks about an existing file itself, once it knows whether
  // the file holds a run to go on with.
  saveDlg->Options.overwritePrompt = false;

  cmbArea = Make<QComboBox>(this, "cmbArea", QRect(108, 10, 110, 20));
  cmbArea->addItems(AreaModeItems());
  cmbArea->setCurrentIndex(0);
  cmbArea->setMaxVisibleItems(20);
  // Without this, styles that drop the list down over the combo (Fusion)
  // show every entry that fits on the screen, whatever the count above.
  cmbArea->setStyleSheet(QStringLiteral("combobox-popup: 0;"));
}

void TFrmMain::SetTabOrder() {
  QWidget* const order[] = {chkArea, cmbArea, lstArea, chkCtgr, lstCtgr, btnAction, btnCancel};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  prgBar->setFocusPolicy(Qt::NoFocus);
}

void TFrmMain::ConnectEvents() {
  // toggled: the select-all boxes react to every change of their state,
  // whether a click or the program made it.
  connect(chkArea, &QCheckBox::toggled, this, [this] { chkAreaClick(); });
  connect(chkCtgr, &QCheckBox::toggled, this, [this] { chkCtgrClick(); });
  // itemChanged reaches us only for the user's ticks: the program changes
  // ticks with the list's signals blocked (check_list).
  connect(lstArea, &QListWidget::itemChanged, this, [this] { lstAreaClickCheck(); });
  connect(lstCtgr, &QListWidget::itemChanged, this, [this] { lstCtgrClickCheck(); });
  // activated: only when the user picks an entry, not when code sets it.
  connect(cmbArea, &QComboBox::activated, this, [this] { cmbAreaClick(); });
  connect(btnAction, &QPushButton::clicked, this, [this] { btnActionClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TFrmMain::FormCreate() {
  FTaskbarReady = false;
  databaseFound_ = false;
  SetTaskbarWindow(this);
  FTaskbarReady = InitializeTaskbarAPI();
  // The connection is made here but not opened: the first query opens it.
  // A database that cannot be looked at (no permission on its folder) is
  // missing to the program, whose start-up then says so.
  std::error_code error;
  if (std::filesystem::is_regular_file(DatabasePath(), error)) {
    databaseFound_ = true;
    areaDatabase_ = std::make_unique<AreaDatabase>(DatabasePath());
  }
}

void TFrmMain::FormShow() {
  QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kStartupEvent)));
}

void TFrmMain::WmStartup() {
  if (databaseFound_) {
    LoadSettings();
    return;
  }
  MessageBox(QStringLiteral(u"DBファイルの設定が正しくありません。\n管理者に確認してください。"),
             QStringLiteral(u"設定エラー"), mb::kOk | mb::kIconInformation | mb::kTopmost);
  Terminate();
}

void TFrmMain::FormCloseQuery(bool& CanClose) {
  if (closePending_) {
    CanClose = false;  // Ending already, once the worker has stopped.
    return;
  }
  if (comparing_ || makingWorkbook_) {
    // The run is over; the program ends once it is compared and kept, and
    // its workbook written.
    CanClose = false;
    closePending_ = true;
    ShowClosing();
    return;
  }
  if (!btnCancel->isEnabled() && workerAlive_) {
    // Idle, but a worker let go of is still winding down: the program
    // ends with the settings saved as soon as it has stopped.
    CanClose = false;
    CloseWhenWorkerStopped();
    return;
  }
  if (!btnCancel->isEnabled()) {
    // A settings file that cannot be written is reported by SaveSettings
    // and does not keep the window open.
    SaveSettings();
    return;
  }
  const int answer = AskAboutRun(QStringLiteral(u"取得処理の実行中ですが終了しますか？"),
                                 QStringLiteral(u"終了確認"));
  if (answer == mb::kIdYes) {
    RunState = RunState == 5 ? 6 : 5;
    btnCancelClick();  // As the button's click.
  }
  CanClose = false;
}

void TFrmMain::SetRunningControls(bool running) {
  for (QWidget* control :
       std::initializer_list<QWidget*>{chkArea, chkCtgr, lstArea, lstCtgr, cmbArea, btnAction}) {
    control->setEnabled(!running);
  }
  btnCancel->setEnabled(running);
}

int TFrmMain::MessageBox(const QString& text, const QString& caption, unsigned flags) {
  return messageBox_.Show(this, text, caption, flags);
}

void TFrmMain::Terminate() {
  terminateRequested_ = true;
  // exit, not quit: quit would first ask the window to close.
  QCoreApplication::exit(0);
}

bool TFrmMain::event(QEvent* e) {
  if (e->type() == static_cast<QEvent::Type>(kStartupEvent)) {
    WmStartup();
    return true;
  }
  return QWidget::event(e);
}

void TFrmMain::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Restoring a minimised window is a spontaneous show and starts nothing.
  if (!e->spontaneous()) FormShow();
}

void TFrmMain::closeEvent(QCloseEvent* e) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (canClose) {
    e->accept();
  } else {
    e->ignore();
  }
}

}  // namespace orvane
