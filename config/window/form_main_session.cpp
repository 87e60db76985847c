// The main window's side of what a session asks of it (session_window.h): the
// posts to the output queue, the calls the command loop makes on the window's
// thread, and the pages' and controls' state it reads and sets. The firmware
// updates' calls are in form_main_firmware.cpp.
#include "config/window/form_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

#include "config/window/dlg_splash.h"
#include "config/window/feature_gates.h"
#include "config/window/form_common.h"
#include "config/session/events_codes.h"
#include "config/session/events_snapshot.h"
#include "config/window/form_events.h"
#include "config/window/form_gps.h"
#include "config/window/form_history.h"
#include "config/window/form_gprs.h"
#include "config/window/form_phones.h"
#include "config/window/form_incl.h"
#include "config/window/form_keys.h"
#include "config/window/form_rdlg.h"
#include "config/window/out_appliers.h"
#include "config/window/page_controls.h"
#include "config/window/page_fields.h"
#include "config/window/out_array.h"
#include "config/window/translation.h"
#include "config/session/ui_sync.h"

// Posted through the output queue rather than set directly, so the text reaches the splash
// dialog's status panel on the window's thread; with no splash dialog the text is dropped.
void TformMain::PostProgressStatus(const QString& text) {
  if (dlgSplash) FOutArray->AddControlText(dlgSplash->Panel2, text);
}

// The dialog's hidden OK button: the connect handler goes on as connected.
void TformMain::PostCloseProgress() {
  // Like the disconnect click, this goes through the queue, so it takes effect only once the
  // entries posted before it have been applied.
  if (dlgSplash) FOutArray->AddControlText(dlgSplash->Button1, "Click");
}

// The panel is picked by index now, but its text is set only when the queue is applied.
void TformMain::PostStatusPanel(int index, const QString& text) { FOutArray->AddStatus(text, StatusPanel(index)); }

void TformMain::PostMemo(const QString& text, bool stamped) { FOutArray->AddMemo(Memo1, text, true, stamped); }

void TformMain::PostMessage(const QString& text) { FOutArray->AddMessage(text); }

// If the connect handler is still running when the click is applied, tbtnDisconnectClick only sets
// FDisconnectRequested and the connect handler ends the session; otherwise it tears the session
// down at once.
void TformMain::PostDisconnectClick() { FOutArray->AddControlText(tbtnDisconnect, "Click"); }

// The state string is the enabled value each control gets, so it is the inverse of the lock:
// locking sends "false" and unlocking sends "true". The cursor change and the gathering of the
// control lists run inside UiSync::Call, while the enabling itself goes through the queue; the
// lists are read after that call returns.
void TformMain::SetExchangeLock(bool locked) {
  const char* state = locked ? "false" : "true";
  std::vector<QObject*> controls, menus;
  UiSync::Call([&] {
    if (locked)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
    controls = ExchangeLockedControls();
    menus = ExchangeLockedMenus();
  });
  for (QObject* w : controls) FOutArray->AddControlText(w, state);
  for (QObject* m : menus) FOutArray->AddComponent(m, state);
  // The key-fob message dialog goes away while the panel is busy; it comes
  // back only when a key-fob command shows it.
  if (locked && formRDlg) FOutArray->AddControlText(formRDlg, "HideDlg");
}

void TformMain::ApplyFeatureGates(const TPanelIdentity& panel) { ApplyFeatureGateTable(*this, panel); }

QString TformMain::WindowText(const char* id) const { return siLang1->Str(id); }

// The key-fob dialog and the presented key dialog are matched by name before the page table; the
// presented key dialog can be null, and then the page counts as absent.
QWidget* TformMain::FindPage(const QString& name) const {
  if (name == QLatin1String("formRDlg")) return formRDlg;
  if (name == QLatin1String("formDKeys")) return formKeys ? formKeys->PresentedKeyDialog() : nullptr;
  for (const TSessionPage& p : Pages())
    if (name == QLatin1String(p.info->formName)) return p.page;
  return nullptr;
}

// A page that is absent but known (one of the two dialogs, or a name in PageTable) gives null
// silently; an unknown page name, or a missing child on a present page, is reported through
// ControlMissed. An empty control name addresses the page itself.
QObject* TformMain::FindControl(const TControlAddress& at) const {
  QWidget* owner = FindPage(at.page);
  if (!owner) {
    // What was meant for a dialog that has gone is dropped; a name the window
    // never had is a slip.
    const bool known = at.page == QLatin1String("formRDlg") || at.page == QLatin1String("formDKeys") ||
                       std::any_of(PageTable().begin(), PageTable().end(),
                                   [&](const TPageInfo& p) { return at.page == QLatin1String(p.formName); });
    if (!known) ControlMissed(at);
    return nullptr;
  }
  if (at.control.isEmpty()) return owner;
  QObject* control = owner->findChild<QObject*>(at.control);
  if (!control) ControlMissed(at);
  return control;
}

// The report is a stamped memo line that is queued like the rest, and then goes to the optional
// hook.
void TformMain::ControlMissed(const TControlAddress& at) const {
  FOutArray->AddMemo(Memo1, siLang1->Str("strControlMissing").arg(at.page, at.control), true, true);
  if (FControlMissed) FControlMissed(at);
}

bool TformMain::HasPage(const QString& name) const { return FindPage(name) != nullptr; }

const std::vector<TFieldBinding>& TformMain::PageFields(const TformIncl& page) const { return page.Fields(); }

// The values come in the same order as page.Fields(), one for each binding.
std::vector<TFieldValue> TformMain::FieldValues(const TformIncl& page) const {
  std::vector<TFieldValue> values;
  for (const TFieldBinding& f : page.Fields()) values.push_back(ControlValue(f));
  return values;
}

QString TformMain::FieldTitle(const TFieldBinding& field) const { return ::FieldTitle(field); }

// A missing control, or one that is not a button, reads as unchecked.
bool TformMain::ControlChecked(const TControlAddress& at) const {
  auto* button = qobject_cast<QAbstractButton*>(FindControl(at));
  return button && button->isChecked();
}

// Anything that cannot be found or is not a widget reads as not hidden.
bool TformMain::ControlHidden(const TControlAddress& at) const {
  auto* widget = qobject_cast<QWidget*>(FindControl(at));
  return widget && widget->isHidden();
}

// Only line edits (their text) and group boxes (their title) have a text here; any other control
// gives an empty string.
QString TformMain::ControlText(const TControlAddress& at) const {
  QObject* control = FindControl(at);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
  return QString();
}

void TformMain::SetKeysUpdating(bool on) {
  if (formKeys) formKeys->SetUpdating(on);
}

QStringList TformMain::KeyCodes() const { return formKeys ? formKeys->KeyCodes() : QStringList(); }

QString TformMain::KeyColumnTitle() const { return formKeys ? formKeys->lv1->headerItem()->text(1) : QString(); }

int TformMain::GprsRestartTimeBase() const { return formGPRS ? formGPRS->FMRstBase.load() : 0; }

void TformMain::ShowGprsPasswordError() {
  if (formGPRS) formGPRS->ShowPasswordError();
}

QStringList TformMain::PhoneNumbers() const { return formPhones ? formPhones->Numbers() : QStringList(); }

void TformMain::HighlightPhoneNumber(int n, bool ok) {
  if (formPhones) formPhones->HighlightNumber(n, ok);
}

void TformMain::UpdatePhoneDispatchControls() {
  if (formPhones) formPhones->UpdateDispatchControls();
}

// The address is captured by value and resolved when the queue applies the entry, not when it is
// posted, so a page that is gone by then gets nothing.
void TformMain::PostListRow(const TControlAddress& list, const QString& caption, const QStringList& columns) {
  FOutArray->AddFullListAt([this, list] { return FindControl(list); }, caption, columns);
}

void TformMain::PostGridCell(const TControlAddress& grid, const QString& text, int row, int col) {
  FOutArray->AddGridCellAt([this, grid] { return FindControl(grid); }, text, row, col);
}

void TformMain::ApplyQueued() { DrainOutQueue(*FOutArray); }

TEventsSnapshot TformMain::EventsSnapshot() const { return formEvents->Snapshot(); }

void TformMain::SetEventsReg6Updating(bool on) { formEvents->FReg6Updating = on; }

// The queue is drained first, so the changes posted earlier land before the radio button is set.
// Mode 3, for example, checks ModeButtons()[2]; a mode outside 1 to 7 leaves the buttons as they
// are and only reports the page's current work mode.
int TformMain::ApplyEventsMode(int mode) {
  DrainOutQueue(*FOutArray);
  // Also when the window is draining its queue already (a message box open).
  if (mode >= 1 && mode <= 7) SetRadioChecked(formEvents->ModeButtons()[static_cast<size_t>(mode - 1)], true);
  return formEvents->WorkMode();
}

// The four reply entries fill the combo and edit slots 3 to 6. A delay the reply does not carry
// leaves its edit untouched, and Mode6ListChange runs after each combo is set so that whatever
// depends on it follows.
void TformMain::FillEventsReg6(const EventsCodes::TReg6Reply& reply) {
  TformEvents& page = *formEvents;
  for (size_t i = 0; i < 4; ++i) {
    page.Reg6CB[i + 3]->setCurrentIndex(reply.purpose[i]);
    if (reply.delay[i]) page.Reg6ED[i + 3]->setText(QString::number(*reply.delay[i]));
    page.Mode6ListChange(page.Reg6CB[i + 3]);
  }
  page.Reg6SAB->setCurrentIndex(reply.sabotage);
  if (reply.sabotageDelay) page.Reg6EDSAB->setText(QString::number(*reply.sabotageDelay));
  page.Mode6ListChange(page.Reg6SAB);
}

int TformMain::EventsAnalogLayout() const { return formEvents->AnalogLayout(); }

// As in ApplyEventsMode, queued changes are applied before the layout is rebuilt from them.
void TformMain::ApplyEventsInputLayout() {
  DrainOutQueue(*FOutArray);
  formEvents->UpdateInputLayout();
}

// Input 2, for example, looks up the text "strenter2" and returns that text's index in the list.
int TformMain::EventsFobItem(int input) const {
  return formEvents->GenTrIndexOf(formEvents->Text(QString("strenter%1").arg(input).toLatin1().constData()));
}

QString TformMain::EventsBlockTitle() const { return formEvents->rgBlock->title(); }

bool TformMain::HistoryInDms() const { return formHistory && formHistory->DmsFormat(); }

void TformMain::SetControlVisible(const TControlAddress& at, bool visible) {
  if (auto* widget = qobject_cast<QWidget*>(FindControl(at))) widget->setVisible(visible);
}

void TformMain::SetControlEnabled(const TControlAddress& at, bool enabled) {
  if (auto* widget = qobject_cast<QWidget*>(FindControl(at))) widget->setEnabled(enabled);
}

void TformMain::ShowGpsAccess(bool on) {
  if (formGPS) formGPS->ShowGpsAccess(on);
}

bool TformMain::GpsAccessShown() const { return formGPS && formGPS->GpsAccessOn.load(); }

void TformMain::SetGpsAccessShown(bool on) {
  if (formGPS) formGPS->GpsAccessOn.store(on);
}

// Resolved at apply time, like PostListRow.
void TformMain::PostControlText(const TControlAddress& at, const QString& text) {
  FOutArray->AddControlTextAt([this, at] { return FindControl(at); }, text);
}

// Blue marks a field that succeeded and red one that failed; the label is looked up when the entry
// is applied.
void TformMain::PostFieldResult(const TControlAddress& label, bool ok) {
  FOutArray->AddControlColorAt([this, label] { return FindControl(label); }, ok ? QColor(Qt::blue) : QColor(Qt::red));
}

void TformMain::SetFobDialogLearning(bool learning) {
  if (formRDlg) formRDlg->FState.store(learning ? TformRDlg::kLearning : TformRDlg::kPlain);
}

QWidget* TformMain::MemoControl() const { return Memo1; }

void TformMain::PostProgress(int value) { FOutArray->AddControlInt(RzProgressBar1, value); }

QWidget* TformMain::StatusPanel(int index) const { return StatusBar1Panels[static_cast<size_t>(index)]; }

// Each of these gets the enabled state from SetExchangeLock; the events page's three buttons are
// included only when that page exists.
std::vector<QObject*> TformMain::ExchangeLockedControls() const {
  std::vector<QObject*> controls = {tv1, tbtnDisconnect, tbtnRead, tbtnWrite, tbtnReadAll, tbtnWriteAll};
  if (formEvents) controls.insert(controls.end(), {formEvents->btnAdd, formEvents->btnDel, formEvents->btnSET});
  return controls;
}

// The menus are toggled through AddComponent rather than AddControlText.
std::vector<QObject*> TformMain::ExchangeLockedMenus() const {
  std::vector<QObject*> menus = {mnuFile->menuAction(), mnuConnections->menuAction(), mnuProperties->menuAction(),
                                 mnuHelp->menuAction(), mnuUpdate->menuAction()};
  if (FHexUpdateAllowed) menus.push_back(N4);  // otherwise N4 stays disabled
  return menus;
}

// A new-line panel hides group boxes 3 and 4; any other panel shows group box 3 again and leaves
// group box 4 as it was. FHexUpdateAllowed is kept so that later exchange locks include N4 only
// when it is allowed.
void TformMain::ApplyPanelLine(bool newLine, bool n4Enabled) {
  if (formCommon) {
    if (newLine) {
      formCommon->RzGroupBox3->setVisible(false);
      formCommon->RzGroupBox4->setVisible(false);
    } else {
      formCommon->RzGroupBox3->setVisible(true);
    }
  }
  // The Touch Memory keys node follows each panel: gone for a new-line one,
  // back in its place for any other.
  SetKeysNodeShown(!newLine);
  if (formHistory) formHistory->SetNewLineColumns(newLine);
  FHexUpdateAllowed = n4Enabled;
  N4->setEnabled(n4Enabled);
}

void TformMain::SetKeysNodeShown(bool shown) {
  // Blocking the tree's signals keeps the removal and insertion from calling the page handler; the
  // page is then switched explicitly.
  QSignalBlocker block(tv1);
  // The position counts the present nodes whose state index comes earlier in kTreeOrder: with two
  // of them in the tree, for example, the keys node belongs at 2.
  int at = 0;  // where the node stands in the tree's order
  for (int stateIndex : kTreeOrder) {
    if (stateIndex == kKeysStateIndex) break;
    for (int i = 0; i < tv1->topLevelItemCount(); ++i)
      if (tv1->topLevelItem(i)->data(0, Qt::UserRole).toInt() == stateIndex) ++at;
  }
  QTreeWidgetItem* node = tv1->topLevelItem(at);
  // The node counts as present only if the item at that position carries the keys state index.
  const bool there = node && node->data(0, Qt::UserRole).toInt() == kKeysStateIndex;
  if (there && !shown) {
    delete tv1->takeTopLevelItem(at);
    // The tree has moved its selection off the node without telling its
    // handler: the page on screen follows it.
    if (FCurrentPage == formKeys) {
      if (QTreeWidgetItem* current = tv1->currentItem()) PageTreeChange(current);
      // If no current item moved the page off the keys page, it falls back to the first page.
      if (FCurrentPage == formKeys) ShowPage(FirstPage());
    }
  } else if (!there && shown && formKeys) {
    node = new QTreeWidgetItem;
    node->setData(0, Qt::UserRole, kKeysStateIndex);
    tv1->insertTopLevelItem(at, node);
    FillPageTree();
  }
}

void TformMain::ApplyKeyOptions(bool showSaveKeyInHistory, bool keysAllowed) {
  if (!formKeys) return;
  formKeys->SaveKeyInHistCB->setVisible(showSaveKeyInHistory);
  // Unchecked without asking the panel for its work mode again; what follows
  // from the switch is set all the same. (A flag left set by a read that a
  // modem failure broke off is cleared here at the latest.)
  formKeys->SetUpdating(true);
  // The box is cleared only when the save-to-history option is visible and keys are not allowed;
  // SetUpdating brackets the change.
  if (showSaveKeyInHistory && !keysAllowed) formKeys->cb->setChecked(false);
  formKeys->SetUpdating(false);
}

void TformMain::ResetResumeState() {
  // The reset is taken under the same mutex as FirmwareResume and SetFirmwareResume, so a reader
  // sees either all the old fields or all the reset ones. Row and XOR index restart at 1.
  std::lock_guard<std::mutex> lock(FResumeMutex);
  FResumeRow.store(1);
  FResumeCapable.store(false);
  FXorIndex.store(1);
  for (auto& x : FBlockXor) x.store(0);
  FResumeImage.clear();
}
