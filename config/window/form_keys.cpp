/*
 * Builds the Touch Memory keys page from its field table, then adds the key list, its
 * Add/Change/Delete menu and the reader switch's handlers by hand. The list's rows are the page's
 * own data: LoadSettings and SaveSettings keep them in the "Keys" section as KeysN and KeyN1,
 * KeyN2 and so on, and AddKeyRow, RunKeyDialog and DeleteKeyClick keep the "№" column numbered 1
 * to n. The switch is tied to the Events page through ApplyKeySwitch. KeyReaderClick may ask the
 * panel for its work mode and undo the switch. RequestPresentedKey remembers which key dialog
 * asked before it hands command kCmdPresentedKey to the loop.
 */
#include "config/window/form_keys.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>
#include <string>

#include "config/session/controller.h"
#include "config/window/form_dkeys.h"
#include "config/window/form_events.h"
#include "config/window/page_host.h"
#include "config/session/main_thread.h"
#include "config/window/translation.h"
#include "platform/ini_file.h"

namespace {

// The Russian and English texts of the page's fields, list columns and menu items, plus the
// work-mode note. siLang1 uses the same table.
TTranslationTable KeysTable() {
  TTranslationTable t = TableFromFields("formKeys", {"Ключи Touch Memory", "Touch Memory keys"}, KeysFields());
  t.Columns("lv1", {"№", "Touch Memory"}, {"№", "Touch Memory"})
      .Caption("N1", "Добавить", "Add")
      .Caption("N3", "Изменить", "Change")
      .Caption("N2", "Удалить", "Delete")
      .Add("strWorkMode",
           "Для использования ключей Touch Memory\nнеобходимо активировать 2 или 3 режим работы\n"
           "на закладке \"Настройка событий, выходов\".",
           "To use Touch Memory keys\nwork mode 2 or 3 has to be activated\n"
           "on the \"Events, outputs setup\" page.");
  return t;
}
TTableRegistrar gKeysTable("formKeys", &KeysTable);

}  // namespace

TformKeys::TformKeys(QWidget* owner, TPageHost* host) : TformIncl("formKeys", owner, host) {
  setWindowTitle("Ключи Touch Memory");
  BuildFields(*this, KeysFields());
  RzGroupBox1 = Bind<QGroupBox>("RzGroupBox1");
  lbcb = Bind<QLabel>("lbcb");
  cb = Bind<QCheckBox>("cb");
  SaveKeyInHistCB = Bind<QCheckBox>("SaveKeyInHistCB");
  Label1 = Bind<QLabel>("Label1");

  lv1 = new QTreeWidget(RzGroupBox1);
  lv1->setObjectName("lv1");
  lv1->setColumnCount(2);
  lv1->setRootIsDecorated(false);
  lv1->setUniformRowHeights(true);
  lv1->setAllColumnsShowFocus(true);
  lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv1->setSelectionMode(QAbstractItemView::SingleSelection);
  lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Grid lines between the cells.
  lv1->setStyleSheet(
      "QTreeView::item { border-right: 1px solid palette(midlight); border-bottom: 1px solid palette(midlight); }"
      "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
  lv1->header()->setStretchLastSection(true);
  lv1->setColumnWidth(0, lv1->fontMetrics().horizontalAdvance("№ 00"));
  // Five rows show without scrolling.
  lv1->setMinimumHeight(lv1->fontMetrics().height() * 8);
  // The list stands between the switches and the note.
  auto* grid = qobject_cast<QGridLayout*>(RzGroupBox1->layout());
  // QGridLayout keeps its row count after removeWidget, so the list gets a new row below every
  // existing one and the note goes one row below that, both spanning two columns.
  grid->removeWidget(Label1);
  const int row = grid->rowCount();
  grid->addWidget(lv1, row, 0, 1, 2);
  grid->addWidget(Label1, row + 1, 0, 1, 2);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  N1 = PopupMenu1->addAction("Добавить");
  N1->setObjectName("N1");
  N3 = PopupMenu1->addAction("Изменить");
  N3->setObjectName("N3");
  N2 = PopupMenu1->addAction("Удалить");
  N2->setObjectName("N2");
  connect(N1, &QAction::triggered, this, [this] { AddKeyClick(); });
  connect(N3, &QAction::triggered, this, [this] { ChangeKeyClick(); });
  connect(N2, &QAction::triggered, this, [this] { DeleteKeyClick(); });
  lv1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lv1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // Items that would do nothing are shown disabled.
    const bool selected = !lv1->selectedItems().isEmpty();
    // Add is offered only while the list is below kSlots rows, the same limit AddKeyClick checks.
    N1->setEnabled(lv1->topLevelItemCount() < kSlots);
    N3->setEnabled(selected);
    N2->setEnabled(selected);
    PopupMenu1->popup(lv1->viewport()->mapToGlobal(pos));
  });

  FShowBox = [this](const QString& text) { QMessageBox::information(this, QString(), text); };
  // A change made by hand checks the work mode; every change, also one made
  // by the program, sets what follows from the switch.
  connect(cb, &QCheckBox::clicked, this, [this] { KeyReaderClick(); });
  // toggled also fires when KeyReaderClick refuses the switch with setChecked(false), so a refused
  // switch also unchecks and disables the history box.
  connect(cb, &QCheckBox::toggled, this, [this] { ApplyKeySwitch(true); });

  siLang1 = new TFormTranslator(this, "formKeys", &KeysTable);
  siLang1->Apply();
  // Passing false only sets whether the history box is enabled; its checked state from the field
  // table is kept.
  ApplyKeySwitch(false);
}

void TformKeys::ClearPage() {
  TformIncl::ClearPage();
  // The list's rows are removed here in addition to what the base walk clears.
  lv1->clear();
}

void TformKeys::LoadSettings(TIniFile& Ini) {
  TformIncl::LoadSettings(Ini);
  lv1->clear();
  // A settings file never brings more keys than the panel has slots.
  const int count = std::clamp(Ini.ReadInteger("Keys", "KeysN", 0), 0, kSlots);
  for (int i = 1; i <= count; ++i)
    AddKeyRow(QString::fromStdString(Ini.ReadString("Keys", "KeyN" + std::to_string(i), kEmptySlot)));
  // The history box keeps the value the file holds, so that a read, a save, a
  // load and a write give the panel back what it held.
  ApplyKeySwitch(false);
}

void TformKeys::SaveSettings(TIniFile& Ini) {
  TformIncl::SaveSettings(Ini);
  const QStringList codes = KeyCodes();
  // Only KeysN entries are written. Higher KeyN entries left from an earlier, longer list stay in
  // the file, but LoadSettings never reads past KeysN.
  Ini.WriteInteger("Keys", "KeysN", static_cast<int>(codes.size()));
  for (int i = 0; i < codes.size(); ++i) Ini.WriteString("Keys", "KeyN" + std::to_string(i + 1), codes[i].toStdString());
}

void TformKeys::ApplyKeySwitch(bool SwitchedOff) {
  const bool on = cb->isChecked();
  // Input 5 carries the reader in work modes 2 and 3.
  if (Host() && Host()->EventsPage()) {
    TformEvents* events = Host()->EventsPage();
    if (events->RadioButton2->isChecked() || events->RadioButton3->isChecked()) events->SetFlagRowEnabled(5, on);
  }
  // SwitchedOff is true only from the toggled handler, so a load or construction never unchecks
  // the history box.
  if (!on && SwitchedOff) SaveKeyInHistCB->setChecked(false);
  SaveKeyInHistCB->setEnabled(on);
}

void TformKeys::KeyReaderClick() {
  // Unchecking never asks the panel, and neither does anything while the page is being read or
  // written.
  if (Updating() || !cb->isChecked()) return;
  TController* controller = Host() ? Host()->Session() : nullptr;
  if (!controller || !Host()->CommandLoopRuns()) return;
  // The loop asks the panel between two of its commands; the window waits.
  int32_t mode = 255;
  try {
    controller->RunOnLoop([controller, &mode] { mode = controller->GetWorkMode(); });
  } catch (const std::exception&) {
    mode = 255;  // the session is ending: no answer
  }
  if (mode == 2 || mode == 3) return;
  FShowBox(siLang1->Str("strWorkMode"));
  cb->setChecked(false);
}

QStringList TformKeys::KeyCodes() const {
  QStringList codes;
  for (int i = 0; i < lv1->topLevelItemCount(); ++i) codes << lv1->topLevelItem(i)->text(1);
  return codes;
}

void TformKeys::AddKeyRow(const QString& Code) {
  // The number is the row count before the insert: with 2 rows the new row is captioned "3".
  new QTreeWidgetItem(lv1, {QString::number(lv1->topLevelItemCount() + 1), Code});
}

bool TformKeys::RunKeyDialog(const QString& Number, QString& Code) {
  // The QPointer becomes null if the dialog is deleted while exec runs. ok is then false, Code is
  // left untouched and the delete does nothing.
  QPointer<TformDKeys> dialog = new TformDKeys(this);
  FKeyDialog = dialog;
  dialog->setWindowTitle(dialog->windowTitle() + " " + Number);
  dialog->etKey->setText(Code);
  // The request carries this dialog's own pointer, so the panel's answer can be sent to this
  // dialog only.
  dialog->OnReadKey = [this, d = dialog.data()] { RequestPresentedKey(d); };
  const bool ok = dialog->exec() == QDialog::Accepted && dialog;
  if (ok) Code = dialog->etKey->text();
  delete dialog.data();
  FKeyDialog = nullptr;
  return ok;
}

void TformKeys::AddKeyClick() {
  const int rows = lv1->topLevelItemCount();
  if (rows >= kSlots) return;
  QString code;
  if (RunKeyDialog(QString::number(rows + 1), code)) AddKeyRow(code);
}

void TformKeys::ChangeKeyClick() {
  const QList<QTreeWidgetItem*> selected = lv1->selectedItems();
  if (selected.isEmpty()) return;
  // The row is looked up again by index after the modal dialog, and written only if it still
  // exists.
  const int row = lv1->indexOfTopLevelItem(selected.first());
  QString code = selected.first()->text(1);
  if (RunKeyDialog(selected.first()->text(0), code) && row < lv1->topLevelItemCount())
    lv1->topLevelItem(row)->setText(1, code);
}

void TformKeys::DeleteKeyClick() {
  const QList<QTreeWidgetItem*> selected = lv1->selectedItems();
  if (selected.isEmpty()) return;
  delete selected.first();
  // Renumbering keeps "№" running from 1 to n: deleting row 2 of 4 turns rows 3 and 4 into 2 and
  // 3.
  for (int i = 0; i < lv1->topLevelItemCount(); ++i) lv1->topLevelItem(i)->setText(0, QString::number(i + 1));
}

void TformKeys::RequestPresentedKey(TformDKeys* Dialog) {
  if (!Host() || !Host()->CommandLoopRuns()) return;
  // FPresentedKeyFor is a QPointer, so PresentedKeyDialog returns nullptr once that dialog is
  // gone.
  FPresentedKeyFor = Dialog;
  Host()->GiveCommand(kCmdPresentedKey);
}
