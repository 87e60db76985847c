/*
 * Runs the panel firmware update dialog. It loads the built-in images from resources and picks an
 * image slot from the panel's identity, a chosen hardware edition, or a slot recovered from an
 * interrupted update. It then starts an update thread through the main window and receives
 * progress, times, success and failure through its public calls. FState starts at kIdle and
 * becomes kStartRequested when a start is asked; its later values decide what ShowFailure,
 * RefreshChoice and the exit button do. The dialog is hidden in this file only by btnExitClick,
 * and showEvent and hideEvent reset its per-show data.
 */
#include "config/window/form_update_builtin.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "config/session/controller.h"
#include "config/window/form_incl.h"
#include "config/window/form_main.h"
#include "config/session/main_thread.h"
#include "config/window/out_array.h"
#include "config/window/translation.h"
#include "config/session/update_thread.h"
#include "link/shared_texts.h"
#include "platform/clock.h"

// Global handle to the dialog: set on construction, and cleared by the destructor only while it
// still points at this instance.
TformUpdateIns* formUpdateIns = nullptr;

namespace {

const char* const kResourcePrefix = ":/firmware/";

// Shown at each start, in Russian only.
const char* const kAdvice =
    "Для корректной работы устройства после процедуры перепрошивки\r\nрекомендуется очистить историю.";

TTranslationTable UpdateInsTable() {
  TTranslationTable t("formUpdateIns");
  t.Caption("formUpdateIns", "Перепрошивка панели", "Panel firmware update")
      .Caption("Label2", "Текущая версия прошивки панели:", "Current firmware version of panel:")
      .Caption("Label1", "Доступна следующая версия для перепрошивки:",
               "The following firmware update version is available:")
      .Caption("lbVRed", "Выберите аппаратную редакцию Korvant:", "Select Korvant hardware version:")
      .Caption("rb_2_6", "2-5, 2-6", "2-5, 2-6")
      .Caption("rb_2_4", "2-2, 2-3, 2-4", "2-2, 2-3, 2-4")
      .Caption("rb_5_1", "5-1 (ГЛОНАСС)", "5-1 (GLONASS)")
      .Caption("lbTimeAfterHead", "Времени прошло:", "Elapsed time:")
      .Caption("lbTimeLostHead", "Времени осталось:", "Time left:")
      .Caption("btnUpdateVer", "Перепрошить панель", "Update panel")
      .Caption("btnExit", "Выйти без перепрошивки", "Exit without updating firmware")
      .Add("strmes1", "Выйти без перепрошивки", "Quit firmware update")
      .Add("strNoImage", "Для этой панели в программе нет встроенной прошивки.",
           "The program holds no built-in firmware for this panel.")
      .Add("strNotUpdatable", "Прошивку этой панели нельзя обновить из программы.",
           "This panel's firmware cannot be updated from the program.")
      .Add("strUpToDate", "Встроенная прошивка не новее прошивки панели: обновлять нечего.",
           "The built-in firmware is not newer than the panel's: there is nothing to update.")
      .Add("strBootLoader",
           "Панель ждёт в режиме загрузчика. Выберите аппаратную редакцию и нажмите «Перепрошить панель».",
           "The panel is waiting in its boot loader. Select the hardware version and press \"Update panel\".")
      .Add("strBootLoaderHex",
           "Панель ждёт в режиме загрузчика. Выйдите и обновите её прошивку из файла HEX: "
           "меню «Панель», пункт «Обновить версию прошивки из файла».",
           "The panel is waiting in its boot loader. Leave and update its firmware from a HEX file: "
           "menu \"Panel\", item \"Update firmware version\".")
      .Add("strHexResume",
           "Панель ждёт в режиме загрузчика: прерванное обновление шло из файла HEX. "
           "Выйдите и повторите его из меню «Панель».",
           "The panel is waiting in its boot loader: the interrupted update came from a HEX file. "
           "Leave and run it again from the \"Panel\" menu.")
      .Add("strBadImage", "Встроенная прошивка повреждена (строка %1).",
           "The built-in firmware image is damaged (line %1).")
      .Add("strSessionGone", "Соединение с панелью закрыто.", "The connection to the panel has ended.");
  return t;
}
const TTableRegistrar kRegistrar("formUpdateIns", &UpdateInsTable);

// A picture of a hardware edition: its name on the panel's colour.
QPixmap EditionPicture(const QString& name) {
  // The border rectangle is shrunk by one pixel so that its right and bottom edges fall inside the
  // 96 by 56 pixmap.
  QPixmap pm(96, 56);
  pm.fill(QColor(0x2E, 0x4A, 0x62));
  QPainter p(&pm);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPointSize(10);
  p.setFont(f);
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  p.drawText(pm.rect(), Qt::AlignCenter, "Korvant\n" + name);
  return pm;
}

QLabel* MakeLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close or system buttons.
TformUpdateIns::TformUpdateIns(TformMain* main)
    : QDialog(main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FMain(main) {
  formUpdateIns = this;
  setObjectName("formUpdateIns");
  Label2 = MakeLabel(this, "Label2");
  lbOldName = MakeLabel(this, "lbOldName");
  Label1 = MakeLabel(this, "Label1");
  lbNewName = MakeLabel(this, "lbNewName");
  for (QLabel* big : {lbOldName, lbNewName}) {
    QFont f = big->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    big->setFont(f);
  }
  lbVRed = MakeLabel(this, "lbVRed");
  rb_2_6 = new QRadioButton(this);
  rb_2_6->setObjectName("rb_2_6");
  rb_2_6->setChecked(true);
  rb_2_4 = new QRadioButton(this);
  rb_2_4->setObjectName("rb_2_4");
  rb_5_1 = new QRadioButton(this);
  rb_5_1->setObjectName("rb_5_1");
  im_2_6 = MakeLabel(this, "im_2_6");
  im_2_6->setPixmap(EditionPicture("2-5, 2-6"));
  im_2_4 = MakeLabel(this, "im_2_4");
  im_2_4->setPixmap(EditionPicture("2-2, 2-3, 2-4"));
  Image1 = MakeLabel(this, "Image1");
  Image1->setPixmap(EditionPicture("5-1"));
  // The pictures act as buttons: eventFilter turns a mouse release on one into a choice of its
  // edition.
  for (QLabel* im : {im_2_6, im_2_4, Image1}) {
    im->setCursor(Qt::PointingHandCursor);
    im->installEventFilter(this);
  }
  lbError = MakeLabel(this, "lbError");
  {
    QFont f = lbError->font();
    f.setBold(true);
    lbError->setFont(f);
    lbError->setWordWrap(true);
  }
  lbTimeAfterHead = MakeLabel(this, "lbTimeAfterHead");
  lbTimeAfter = MakeLabel(this, "lbTimeAfter");
  lbTimeLostHead = MakeLabel(this, "lbTimeLostHead");
  lbTimeLost = MakeLabel(this, "lbTimeLost");
  RzProgressBar1 = new QProgressBar(this);
  RzProgressBar1->setObjectName("RzProgressBar1");
  RzProgressBar1->setRange(0, 100);
  RzProgressBar1->setValue(0);
  btnUpdateVer = new QPushButton(this);
  btnUpdateVer->setObjectName("btnUpdateVer");
  btnExit = new QPushButton(this);
  btnExit->setObjectName("btnExit");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label2);
  layout->addWidget(lbOldName);
  layout->addWidget(Label1);
  layout->addWidget(lbNewName);
  layout->addWidget(lbVRed);
  auto* editions = new QGridLayout;
  int column = 0;
  // Each edition takes one column, with the picture in row 0 and its radio button in row 1.
  for (auto [rb, im] : {std::pair{rb_2_6, im_2_6}, std::pair{rb_2_4, im_2_4}, std::pair{rb_5_1, Image1}}) {
    editions->addWidget(im, 0, column, Qt::AlignCenter);
    editions->addWidget(rb, 1, column, Qt::AlignCenter);
    ++column;
  }
  layout->addLayout(editions);
  layout->addWidget(lbError);
  auto* times = new QGridLayout;
  times->addWidget(lbTimeAfterHead, 0, 0);
  times->addWidget(lbTimeAfter, 0, 1);
  times->addWidget(lbTimeLostHead, 1, 0);
  times->addWidget(lbTimeLost, 1, 1);
  times->setColumnStretch(1, 1);
  layout->addLayout(times);
  layout->addWidget(RzProgressBar1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnUpdateVer);
  buttons->addWidget(btnExit);
  layout->addLayout(buttons);
  setMinimumWidth(460);

  connect(rb_2_6, &QRadioButton::clicked, this, [this] { Edition26Click(); });
  connect(rb_2_4, &QRadioButton::clicked, this, [this] { Edition24Click(); });
  connect(rb_5_1, &QRadioButton::clicked, this, [this] { Edition51Click(); });
  connect(btnUpdateVer, &QPushButton::clicked, this, [this] { btnUpdateVerClick(); });
  connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });

  siLang1 = new TFormTranslator(this, "formUpdateIns", &UpdateInsTable);
  siLang1->Apply();
  connect(siLang1, &TFormTranslator::ChangeLanguage, this, [this] { UpdateStrings(); });

  // Creation: texts, idle state, the images and the reference version.
  UpdateStrings();
  FState = kIdle;
  LoadImages();
}

TformUpdateIns::~TformUpdateIns() {
  if (formUpdateIns == this) formUpdateIns = nullptr;
}

void TformUpdateIns::LoadImages() {
  TFirmwareStore images;
  images.Load(kResourcePrefix);
  UseImages(std::move(images));
}

void TformUpdateIns::UseImages(TFirmwareStore images) {
  // The old suffix is removed from the main caption before the store is replaced, so loading again
  // does not stack two suffixes.
  if (FMain && !FCaptionSuffix.isEmpty()) FMain->setWindowTitle(FMain->windowTitle().remove(FCaptionSuffix));
  FImages = std::move(images);
  FReference = TImageVersion();
  FCaptionSuffix.clear();
  // The first line of slot 5 is the reference version. The suffix is built only when both major
  // and minor parse; otherwise the caption stays as it is.
  if (FImages.Holds(5)) {
    const std::string& reference = FImages.Slot(5).front();
    FReference = ParseVersion(reference);
    if (FReference.major != -1 && FReference.minor != -1) FCaptionSuffix = " (Update " + Q(reference) + ")";
  }
  ShowReferenceInCaption();
}

// The reference version in the main window's caption, once.
void TformUpdateIns::ShowReferenceInCaption() {
  // Returns when there is no suffix, no main window, or the caption already holds the suffix, so
  // repeated calls add it once.
  if (FCaptionSuffix.isEmpty() || !FMain || FMain->windowTitle().contains(FCaptionSuffix)) return;
  FMain->setWindowTitle(FMain->windowTitle() + FCaptionSuffix);
}

void TformUpdateIns::UpdateStrings() {
  strmes1 = siLang1->Str("strmes1");
  btnExit->setText(FState == kDone ? Q(SharedTexts().strstr10) : strmes1);
  if (isVisible()) RefreshChoice();
  // The main window's caption is set again by its own table; the reference
  // version goes back after it.
  QTimer::singleShot(0, this, [this] { ShowReferenceInCaption(); });
}

bool TformUpdateIns::UpdateAvailable(const TPanelIdentity& panel) const {
  return ImageIsNewer(FImages, ImageSlotFor(panel.modelIndex, panel.at45Chip, panel.newLine), panel.versionText);
}

int TformUpdateIns::Model() const {
  // A chosen edition (nonzero FEdition) wins over the identified model. A result of 0 means the
  // model is unknown, and FormShow answers that by showing the edition choice.
  if (const int edition = FEdition.load()) return edition;
  return FMain->FController ? FMain->FController->Identity().modelIndex : 0;
}

int TformUpdateIns::ChosenSlot() const {
  // A slot recovered from an interrupted update overrides every other choice.
  if (FForcedSlot != 0) return FForcedSlot;
  TController* c = FMain->FController;
  const TPanelIdentity panel = c ? c->Identity() : TPanelIdentity{};
  // The chip of the identified panel; after a boot-loader connect, that of
  // the last panel identified in this run.
  const bool identified = !panel.versionText.empty();
  const bool at45 = identified ? panel.at45Chip : FMain->LastIdentified().at45Chip;
  return ImageSlotFor(Model(), at45, panel.newLine);
}

int TformUpdateIns::SlotOfResume(const TFirmwareResume& resume) const {
  const std::string prefix = "slot ";
  // Only resumes recorded as "slot N..." are matched, and atoi reads N up to the first non-digit.
  if (resume.image.rfind(prefix, 0) != 0) return 0;
  const int slot = std::atoi(resume.image.c_str() + prefix.size());
  std::vector<std::vector<uint8_t>> rows;
  int bad = 0;
  // The slot is accepted only when the store holds it, its lines parse, and the key rebuilt from
  // them equals the recorded one. An image that differs from the interrupted one therefore gives
  // 0.
  if (!FImages.Holds(slot) || !ImageRows(FImages.Slot(slot), rows, bad)) return 0;
  return ImageKey(prefix + std::to_string(slot), rows) == resume.image ? slot : 0;
}

void TformUpdateIns::ShowError(const QString& text, const QColor& color) {
  lbError->setText(text);
  QPalette p = lbError->palette();
  p.setColor(QPalette::WindowText, color);
  lbError->setPalette(p);
}

void TformUpdateIns::SetProgressMaximum(int total) { RzProgressBar1->setMaximum(total); }

void TformUpdateIns::SetProgress(int done) { RzProgressBar1->setValue(done); }

void TformUpdateIns::ShowElapsed(const QString& text) { lbTimeAfter->setText(text); }

void TformUpdateIns::ShowRemaining(const QString& text) { lbTimeLost->setText(text); }

void TformUpdateIns::DisableExit() { btnExit->setEnabled(false); }

// The new version becomes the current one in the dialog and in the status bar's third panel, and
// the exit button takes shared text strstr10.
void TformUpdateIns::ShowSuccess() {
  FState = kDone;
  btnUpdateVer->setEnabled(false);
  FMain->StatusBar1Panels[2]->setText(lbNewName->text());
  lbOldName->setText(lbNewName->text());
  Label1->hide();
  lbNewName->hide();
  btnExit->setText(QString::fromStdString(SharedTexts().strstr10));
  btnExit->setEnabled(true);
  ShowError(QString::fromStdString(SharedTexts().strstr11), Qt::darkGreen);
}

void TformUpdateIns::ShowFailure() {
  // Reports only while FState is kRunning; in any other state the call is ignored.
  if (FState != kRunning) return;
  ShowError(QString::fromStdString(SharedTexts().strstr5), Qt::red);
  btnUpdateVer->setEnabled(false);
  btnExit->setEnabled(true);
}

void TformUpdateIns::SetEditionChoiceVisible(bool visible) {
  for (QWidget* w : std::initializer_list<QWidget*>{lbVRed, rb_2_6, rb_2_4, rb_5_1, im_2_6, im_2_4, Image1})
    w->setVisible(visible);
}

void TformUpdateIns::SetTimeLabelsVisible(bool visible) {
  for (QLabel* l : {lbTimeAfterHead, lbTimeAfter, lbTimeLostHead, lbTimeLost}) l->setVisible(visible);
}

void TformUpdateIns::RefreshChoice() {
  const int slot = ChosenSlot();
  const bool image = FImages.Holds(slot);
  // The label follows the chosen slot whenever that slot holds an image, even mid-update.
  if (image) lbNewName->setText(Q(FImages.Slot(slot).front()));  // the version this start brings
  Label1->setVisible(image);
  lbNewName->setVisible(image);
  // Outside kIdle the update button and the message line belong to the started update and are left
  // alone.
  if (FState != kIdle) return;
  btnUpdateVer->setEnabled(image);
  // Without an image the update button is disabled, and the red message may carry the hint
  // FHintNoImage names. With an image, FHint is shown in black, or the line is cleared.
  if (!image)
    ShowError(siLang1->Str("strNoImage") + (FHintNoImage.isEmpty() ? QString() : "\n" + siLang1->Str(FHintNoImage)),
              Qt::red);
  else
    ShowError(FHint.isEmpty() ? QString() : siLang1->Str(FHint), Qt::black);
}

void TformUpdateIns::FormShow() {
  // Every fresh show starts idle and locks the main window's controls and current page until
  // ReenableMainWindow.
  FState = kIdle;
  FMain->DisableControls();
  if (FMain->FCurrentPage) FMain->FCurrentPage->setEnabled(false);
  btnUpdateVer->setEnabled(true);
  btnUpdateVer->setFocus();
  btnExit->setEnabled(true);
  btnExit->setText(strmes1);
  SetTimeLabelsVisible(false);
  RzProgressBar1->setValue(0);
  Label1->show();
  lbNewName->show();
  ShowError(QString(), Qt::black);
  // The edition choice is shown only when neither the model nor a forced slot is known, and it
  // then defaults to edition 2, the first button.
  if (Model() != 0 || FForcedSlot != 0) {
    SetEditionChoiceVisible(false);
  } else {
    SetEditionChoiceVisible(true);
    FEdition.store(2);
    rb_2_6->setChecked(true);
  }
  TController* c = FMain->FController;
  const TPanelIdentity panel = c ? c->Identity() : TPanelIdentity{};
  lbOldName->setText(Q(panel.versionText));
  // Slot 5's version is shown by default, or slot 11's for a new-line panel when that slot is
  // held. RefreshChoice then puts the chosen slot's version in place where that slot holds an
  // image.
  if (FImages.Holds(5)) {
    lbNewName->setText(Q(FImages.Slot(5).front()));
    if (panel.newLine && FImages.Holds(11)) lbNewName->setText(Q(FImages.Slot(11).front()));
  }
  RefreshChoice();
}

void TformUpdateIns::ShowForBootLoader(const TFirmwareResume& resume) {
  // FForcedSlot is set before show(), because the showEvent it triggers runs FormShow, which hides
  // the edition choice when a slot is forced.
  FForcedSlot = SlotOfResume(resume);
  FHint.clear();
  FHintNoImage.clear();
  if (FForcedSlot == 0) {
    // A resume whose image text starts with "file" came from a file update and gets the file hint.
    const bool fromFile = resume.image.rfind("file", 0) == 0;
    FHint = fromFile ? "strHexResume" : "strBootLoader";
    // The menu of the update from a file is named only where it is shown;
    // otherwise the dialog says only that the program holds no firmware for
    // this panel.
    if (FMain->N4->isVisible()) FHintNoImage = fromFile ? "strHexResume" : "strBootLoaderHex";
  }
  show();
  raise();
  // The interrupted update is redone or resumed at once, as a queued click.
  if (FForcedSlot != 0) FMain->FOutArray->AddControlText(btnUpdateVer, "Click");
}

// Model codes map to the buttons as 2 for rb_2_6, 1 for rb_2_4 and 3 for rb_5_1. FEdition then
// feeds Model() and through it ChosenSlot.
void TformUpdateIns::ChooseEdition(int model) {
  rb_2_6->setChecked(model == 2);
  rb_2_4->setChecked(model == 1);
  rb_5_1->setChecked(model == 3);
  FEdition.store(model);
  RefreshChoice();
}

void TformUpdateIns::Edition26Click() { ChooseEdition(2); }
void TformUpdateIns::Edition24Click() { ChooseEdition(1); }
void TformUpdateIns::Edition51Click() { ChooseEdition(3); }

void TformUpdateIns::btnUpdateVerClick() {
  // Only an idle dialog with a controller starts. A slot without an image just refreshes the
  // message and returns.
  if (!FMain->FController || FState != kIdle) return;
  const int slot = ChosenSlot();
  if (!FImages.Holds(slot)) {
    RefreshChoice();
    return;
  }
  // FAdviceBox, when set, replaces the standard information box. Either way, the advice comes
  // before any state changes.
  if (FAdviceBox)
    FAdviceBox(QString::fromUtf8(kAdvice));
  else
    QMessageBox::information(this, windowTitle(), QString::fromUtf8(kAdvice));

  // Leaving kIdle here makes further clicks return at the first check.
  FState = kStartRequested;
  btnUpdateVer->setEnabled(false);
  btnExit->setEnabled(true);
  btnExit->setText(strmes1);
  ShowError(QString(), Qt::black);
  SetTimeLabelsVisible(true);
  try {
    // The image is checked whole before anything goes to the panel.
    const TFirmwareStore::TLines& lines = FImages.Slot(slot);
    std::vector<std::vector<uint8_t>> rows;
    int bad = 0;
    if (!ImageRows(lines, rows, bad)) throw std::runtime_error(siLang1->Str("strBadImage").arg(bad).toStdString());
    FMain->TakeOverSession(false);
    // TakeOverSession can leave no controller, so this is checked before the thread is built.
    if (!FMain->FController) throw std::runtime_error(siLang1->Str("strSessionGone").toStdString());
    auto* thread = new TUpdateThread(this, FMain);
    // The key joins "slot N" with the rows, the same form SlotOfResume rebuilds to recognise an
    // interrupted update.
    std::string key = ImageKey("slot " + std::to_string(slot), rows);
    thread->SetImage(std::move(rows), lines.size(), std::move(key));
    thread->SetController(FMain->FController);
    thread->SetStartTime(MonotonicMs());
    thread->SetTimings(FMain->FUpdateTimings);
    FMain->StartFirmwareWorker(thread);
  } catch (const std::exception& e) {
    btnUpdateVer->setEnabled(false);
    btnExit->setEnabled(true);
    FState = kStartFailed;
    ShowError(Q(SharedTexts().strstr5) + "\n" + QString::fromStdString(e.what()), Qt::red);
  }
}

void TformUpdateIns::ReenableMainWindow() {
  FMain->EnableControls();
  if (FMain->FCurrentPage) FMain->FCurrentPage->setEnabled(true);
}

void TformUpdateIns::btnExitClick() {
  // FExiting blocks re-entry while the exit is being handled, and the switch uses the state read
  // on entry.
  if (FExiting) return;
  FExiting = true;
  const int state = FState;
  // A running update stops at its next block boundary; the window stays live.
  if (state != kIdle) {
    btnExit->setEnabled(false);
    FMain->StopFirmwareWorker();
  }
  switch (state) {
    // Nothing was started, so the main window is unlocked and the dialog hidden.
    case kIdle:
      ReenableMainWindow();
      hide();
      if (!FMain->FController) {
        FMain->tbtnDisconnectClick();  // the session ended meanwhile: back to the idle window
      } else if (!FMain->FMainThread || FMain->FMainThread->Finished()) {
        // After a boot-loader connect no command loop serves the page commands.
        for (QAction* a : {FMain->tbtnRead, FMain->tbtnWrite, FMain->tbtnReadAll, FMain->tbtnWriteAll})
          a->setEnabled(false);
      }
      break;
    // A start was asked: only the stop request above is made, and the dialog stays shown with its
    // exit button disabled.
    case kStartRequested:
      break;
    default:  // done (connect again without the dialog), failed, or failed to start
      // After success or failure the status panel is cleared, the window unlocked and the dialog
      // hidden before the update session is left.
      FMain->StatusBar1Panels[2]->clear();
      ReenableMainWindow();
      hide();
      FMain->LeaveUpdateSession(true);
      break;
  }
  FExiting = false;
}

void TformUpdateIns::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show of the hidden dialog starts afresh (never one mid-update).
  const bool wasShown = FMain->FUpdateDialogVisible.exchange(true);
  if (event->spontaneous() || wasShown) return;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    adjustSize();
    // Centred on the primary screen after the size is fitted to the contents.
    move(screen->availableGeometry().center() - rect().center());
  }
  FormShow();
}

void TformUpdateIns::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A programmatic hide clears the flag, the forced slot and the hints, so the next boot-loader
  // show starts from nothing.
  if (event->spontaneous()) return;
  FMain->FUpdateDialogVisible.store(false);
  FForcedSlot = 0;
  FHint.clear();
  FHintNoImage.clear();
}

// Closing and Escape (reject) are both ignored, so the dialog leaves only through the hide() calls
// in btnExitClick.
void TformUpdateIns::closeEvent(QCloseEvent* event) { event->ignore(); }

void TformUpdateIns::reject() {}

bool TformUpdateIns::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == im_2_6) Edition26Click();
    else if (watched == im_2_4) Edition24Click();
    else if (watched == Image1) Edition51Click();
  }
  // The event still passes on to the base filter after an edition is chosen.
  return QDialog::eventFilter(watched, event);
}
