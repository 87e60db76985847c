/*
 * Builds the engineering numbers page from its field rows, then adds a two-column table for the
 * numbers and moves the dispatcher-link group below it. The time field is placed beside its
 * button. The numbers live only in the table's column 1, and LoadSettings and SaveSettings move
 * them to and from their own settings section after the base page has handled its fields. The
 * switch and the three link buttons decide which link controls are enabled. The translator
 * rewrites the header cell when the language changes.
 */
#include "config/window/form_phones.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <exception>

#include "config/session/controller.h"
#include "config/window/page_host.h"
#include "config/window/page_controls.h"
#include "config/window/translation.h"
#include "platform/ini_file.h"

namespace {

// The settings files keep the numbers in a section of their own.
constexpr const char* kNumbersSection = "EnPhones";

// Key of number n in that section: number 3 is stored as EnPhone3.
std::string NumberKey(int n) { return "EnPhone" + std::to_string(n); }

// The texts of the page's fields, plus the grid caption and the header cell, each in Russian and
// English.
TTranslationTable PhonesTable() {
  TTranslationTable t = TableFromFields("formPhones", {"Инженерные номера", "Engineering numbers"}, PhonesFields());
  t.Caption("Label1", "Номера", "Numbers");
  t.Add("strstr1", "Телефон", "Phone");
  return t;
}
TTableRegistrar gPhonesTable("formPhones", &PhonesTable);

// A number's cell takes at most kNumberLength typed characters; a longer
// number set by the program stays whole and may be shortened.
class TNumberDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (auto* e = qobject_cast<QLineEdit*>(editor)) SetTypingLimit(e, TformPhones::kNumberLength);
    return editor;
  }
};

}  // namespace

// BuildFields must run before the Bind calls, which look the widgets up by name. The translator
// must exist before InitPhoneGrid, which reads the header text from it.
TformPhones::TformPhones(QWidget* owner, TPageHost* host) : TformIncl("formPhones", owner, host) {
  setWindowTitle("Инженерные номера");
  BuildFields(*this, PhonesFields());
  RzGroupBox1 = Bind<QGroupBox>("RzGroupBox1");
  lbPhones = Bind<QLabel>("lbPhones");
  cbPhones = Bind<QCheckBox>("cbPhones");
  RzRadioGroup1 = Bind<QGroupBox>("RzRadioGroup1");
  rbDispOff = Bind<QRadioButton>("rbDispOff");
  rbDispOn = Bind<QRadioButton>("rbDispOn");
  rbDispOnTime = Bind<QRadioButton>("rbDispOnTime");
  etTime = Bind<QLineEdit>("etTime");
  BuildGrid();

  connect(cbPhones, &QCheckBox::toggled, this, [this] { UpdateDispatchControls(); });
  // Each handler acts only when its button turns on, so the button being switched off cannot undo
  // the time field state just set.
  connect(rbDispOff, &QRadioButton::toggled, this, [this](bool on) { if (on) SetTimeEnabled(false); });
  connect(rbDispOn, &QRadioButton::toggled, this, [this](bool on) { if (on) SetTimeEnabled(false); });
  connect(rbDispOnTime, &QRadioButton::toggled, this, [this](bool on) { if (on) SetTimeEnabled(true); });
  SetTimeEnabled(false);

  siLang1 = new TFormTranslator(this, "formPhones", &PhonesTable);
  siLang1->Apply();
  connect(siLang1, &TFormTranslator::ChangeLanguage, this, [this] { UpdateStrings(); });
  InitPhoneGrid();
}

// The grid with its caption stands between the switch and the dispatcher link;
// the time stands beside its button.
void TformPhones::BuildGrid() {
  // The radio group is taken out of the group box's grid and added back after the caption and the
  // table. Each addWidget uses the current rowCount, so the three land in new consecutive rows
  // spanning both columns.
  auto* grid = qobject_cast<QGridLayout*>(RzGroupBox1->layout());
  grid->removeWidget(RzRadioGroup1);
  Label1 = new QLabel("Номера", RzGroupBox1);
  Label1->setObjectName("Label1");
  SG1 = new QTableWidget(kNumbers + 1, 2, RzGroupBox1);
  SG1->setObjectName("SG1");
  SG1->horizontalHeader()->hide();
  SG1->verticalHeader()->hide();
  SG1->verticalHeader()->setDefaultSectionSize(SG1->fontMetrics().height() + 8);
  SG1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  SG1->horizontalHeader()->resizeSection(0, SG1->fontMetrics().horizontalAdvance("000") + 16);
  SG1->horizontalHeader()->setStretchLastSection(true);
  SG1->setSelectionMode(QAbstractItemView::SingleSelection);
  SG1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  SG1->setItemDelegateForColumn(1, new TNumberDelegate(SG1));
  SG1->setMinimumWidth(SG1->fontMetrics().horizontalAdvance(QString(kNumberLength, '0')));
  // The height covers every row plus the frame, so all rows show at once and both scroll bars can
  // stay off.
  SG1->setFixedHeight(SG1->verticalHeader()->length() + 2 * SG1->frameWidth());
  SG1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SG1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->addWidget(Label1, grid->rowCount(), 0, 1, 2);
  grid->addWidget(SG1, grid->rowCount(), 0, 1, 2);
  grid->addWidget(RzRadioGroup1, grid->rowCount(), 0, 1, 2);

  auto* times = qobject_cast<QGridLayout*>(RzRadioGroup1->layout());
  times->removeWidget(etTime);
  etTime->setFixedWidth(etTime->fontMetrics().horizontalAdvance("0000") + 16);
  // The time field is inserted at position 1 of whichever horizontal line in the radio group's
  // grid holds rbDispOnTime.
  for (int i = 0; i < times->count(); ++i)
    if (auto* line = qobject_cast<QHBoxLayout*>(times->itemAt(i)->layout()))
      if (line->indexOf(rbDispOnTime) >= 0) line->insertWidget(1, etTime);
}

// Fixed cells are only enabled, so they are neither selectable nor editable, and they take the
// button colour. Numbers are emptied through SetNumber, which reuses existing items.
void TformPhones::InitPhoneGrid() {
  const QColor fixed = QApplication::palette(SG1).color(QPalette::Button);
  auto fixedItem = [&](int row, int col, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(fixed);
    SG1->setItem(row, col, item);
  };
  fixedItem(0, 0, "№");
  fixedItem(0, 1, siLang1->Str("strstr1"));
  for (int n = 1; n <= kNumbers; ++n) {
    fixedItem(n, 0, QString::number(n));
    SetNumber(n, QString());
  }
}

void TformPhones::UpdateStrings() {
  if (QTableWidgetItem* header = SG1->item(0, 1)) header->setText(siLang1->Str("strstr1"));
}

// Where the table has no item for n, an empty string comes back.
QString TformPhones::Number(int n) const {
  const QTableWidgetItem* item = SG1->item(n, 1);
  return item ? item->text() : QString();
}

QStringList TformPhones::Numbers() const {
  QStringList numbers;
  for (int n = 1; n <= kNumbers; ++n) numbers << Number(n);
  return numbers;
}

void TformPhones::SetNumber(int n, const QString& text) {
  if (QTableWidgetItem* item = SG1->item(n, 1))
    item->setText(text);
  else
    SG1->setItem(n, 1, new QTableWidgetItem(text));
}

void TformPhones::HighlightNumber(int n, bool ok) {
  if (QTableWidgetItem* item = SG1->item(n, 0)) item->setForeground(ok ? QColor(Qt::blue) : QColor(Qt::red));
}

// Gives the colour HighlightNumber set, or the palette's text colour where none is set, as after
// ResetHighlight.
QColor TformPhones::NumberLabelColor(int n) const {
  const QTableWidgetItem* item = SG1->item(n, 0);
  const QVariant colour = item ? item->data(Qt::ForegroundRole) : QVariant();
  return colour.isValid() ? colour.value<QBrush>().color() : QApplication::palette(SG1).color(QPalette::Text);
}

void TformPhones::ClearPage() {
  TformIncl::ClearPage();
  InitPhoneGrid();
}

void TformPhones::ResetHighlight() {
  TformIncl::ResetHighlight();
  // Clears the foreground of the row-number cells from row 1 on, so NumberLabelColor falls back to
  // the text colour.
  for (int n = 1; n <= kNumbers; ++n)
    if (QTableWidgetItem* item = SG1->item(n, 0)) item->setData(Qt::ForegroundRole, QVariant());
}

void TformPhones::LoadSettings(TIniFile& Ini) {
  TformIncl::LoadSettings(Ini);
  for (int n = 1; n <= kNumbers; ++n)
    SetNumber(n, QString::fromStdString(Ini.ReadString(kNumbersSection, NumberKey(n), "")));
  // Run after every load so the link controls match the switch and the mode just set.
  UpdateDispatchControls();
}

void TformPhones::SaveSettings(TIniFile& Ini) {
  TformIncl::SaveSettings(Ini);
  // Every number is written, empty ones too, so a cleared number replaces an older value in the
  // file.
  for (int n = 1; n <= kNumbers; ++n) Ini.WriteString(kNumbersSection, NumberKey(n), Number(n).toStdString());
}

void TformPhones::LoadDefaults() {
  TformIncl::LoadDefaults();
  UpdateDispatchControls();
}

void TformPhones::UpdateDispatchControls() {
  // With the switch on, the buttons are enabled, and the time field too if the timed mode is
  // chosen. This path does not disable the time field.
  if (cbPhones->isChecked()) {
    for (QRadioButton* r : {rbDispOff, rbDispOn, rbDispOnTime}) r->setEnabled(true);
    if (rbDispOnTime->isChecked()) SetTimeEnabled(true);
    return;
  }
  // With the switch off, the link is forced to off and every link control is disabled.
  SetRadioChecked(rbDispOff, true);
  for (QRadioButton* r : {rbDispOff, rbDispOn, rbDispOnTime}) r->setEnabled(false);
  SetTimeEnabled(false);
}

// The time field has the window colour while it may be edited, the button
// face otherwise.
void TformPhones::SetTimeEnabled(bool enabled) {
  etTime->setEnabled(enabled);
  QPalette p = etTime->palette();
  p.setColor(QPalette::Base, QApplication::palette(etTime).color(enabled ? QPalette::Base : QPalette::Button));
  etTime->setPalette(p);
}

void TformPhones::FormShow() {
  // Nothing happens without a host or while the host is still creating. A session with the
  // new-line flag hides the link group.
  if (!Host() || Host()->Creating()) return;
  if (Host()->Session() && Host()->Session()->GetNewLineFlag()) RzRadioGroup1->setVisible(false);
}

void TformPhones::showEvent(QShowEvent* event) {
  TformIncl::showEvent(event);
  FormShow();
}
