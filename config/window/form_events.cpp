/*
 * Builds and runs the events and outputs page. BuildFields turns the rows of EventsFields() into
 * widgets, BindControls finds them by object name, ArrangeControls regroups them into hand-made
 * grids, and ConnectHandlers wires the lists, mode buttons and buttons. The visibility and enabled
 * state of the input rows, motion settings, mode 6/7 tables, analog lists and key-fob list are
 * computed by EventsInputLayout from a TEventsLayoutState read off the widgets, then written back
 * by ApplyInputLayout. UpdateInputLayout is the single entry point for that round trip. FLoading
 * holds back mode-button reactions while settings load, and Snapshot reads the whole page back
 * into a TEventsSnapshot.
 */
#include "config/window/form_events.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "config/session/controller.h"
#include "config/window/form_keys.h"
#include "config/window/page_host.h"
#include "config/window/form_rdlg.h"
#include "config/session/main_thread.h"
#include "config/window/out_array.h"
#include "config/session/events_layout.h"
#include "config/session/events_snapshot.h"
#include "config/window/page_controls.h"
#include "config/session/scoped_flag.h"
#include "config/window/translation.h"

// ---------------------------------------------------------------- field rules

namespace {

#undef KOR_INPUT_ROWS
#undef KOR_REG6_ROW

// Starts from the captions of the field rows, then adds the three buttons that are built outside
// the rows and the page's named strings that Text() looks up.
TTranslationTable EventsTable() {
  TTranslationTable t = TableFromFields("formEvents", {"Настройки событий, выходов", "Events, outputs setup"}, EventsFields());
  t.Caption("btnSET", "SET", "SET");
  t.Caption("btnAdd", "Добавить брелоки", "Add trinkets");
  t.Caption("btnDel", "Удалить брелоки", "Delete trinkets");
  // The page's own texts.
  t.Add("strno_use", "Отключено", "Off");
  // Keys strenter1 to strenter7 label the key-fob list. FillFobItems builds the key from an input
  // number, so input 3 reads strenter3.
  for (int i = 1; i <= 7; ++i)
    t.Add(QString("strenter%1").arg(i), QString("Вход %1").arg(i), QString("Input %1").arg(i));
  t.Add("strpower", "Питание", "Power supply");
  t.Add("strmes2", "Вы уверены, что хотите удалить брелоки?", "Are you sure you want to delete trinkets?");
  t.Add("strstr4", "* на 5 вход подключается датчик перемещения.", "* Motion sensor connects to input 5.");
  t.Add("strstr5", "* на 3 вход подключается датчик перемещения.", "* Motion sensor connects to input 3.");
  t.Add("strADT", "АДТ", "AFS");
  t.Add("strADT1S", "АДТ усреднение за 1 СЕКУНДУ", "AFS averaging for 1 SECOND");
  t.Add("strADT1M", "АДТ усреднение за 1 МИНУТУ", "AFS averaging for 1 MINUTE");
  t.Add("strDRT", "ДРТ (импульсный)", "FCS (pulse)");
  t.Add("strCDT", "ЧДТ (подключен к 6-му входу)", "FFS (connected to input 6)");
  t.Add("strCDT3", "ЧДТ (подключен к 3-му входу)", "FFS (connected to input 3)");
  return t;
}
TTableRegistrar gEventsTable("formEvents", &EventsTable);

// The key-fob list of a new page: "Отключено" and every input.
const std::vector<int> kEveryFobInput = {0, 1, 2, 3, 4, 5, 6};

// The sabotage input rule's refusal (Russian only).
const char* const kSabotageOnDiscrete = "Нельзя назначить саботажный вход на дискретный";

// Sets a list's items to Items, keeping the selection: texts of items that
// stay are only relabelled; a selected item that goes selects the first.
void SetListItems(QComboBox* Combo, const QStringList& Items) {
  // Example: a list of four items with item 3 selected, given three Items, loses its last item,
  // has items 0 to 2 relabelled, and selects 0 because index 3 is gone. An empty Items leaves no
  // selection (-1).
  const int index = Combo->currentIndex();
  while (Combo->count() > Items.size()) Combo->removeItem(Combo->count() - 1);
  // Items that remain are relabelled, not recreated, so the current index survives a language
  // change.
  for (int i = 0; i < Items.size(); ++i) {
    if (i < Combo->count())
      Combo->setItemText(i, Items[i]);
    else
      Combo->addItem(Items[i]);
  }
  Combo->setCurrentIndex(index >= 0 && index < Combo->count() ? index : (Combo->count() ? 0 : -1));
}

// The edit's background: white when it can be edited, the button face when not.
void SetEditLook(QLineEdit* Edit, bool Enabled) {
  QPalette p = Edit->palette();
  p.setColor(QPalette::Base, Enabled ? QColor(Qt::white) : Edit->palette().color(QPalette::Button));
  Edit->setPalette(p);
}

void SetEnabled(std::initializer_list<QWidget*> Widgets, bool Enabled) {
  for (QWidget* w : Widgets) w->setEnabled(Enabled);
}

// A fresh grid for a group whose generic grid does not fit it.
QGridLayout* FreshGrid(QWidget* Box) {
  // The old layout is deleted first because a widget holds only one layout. Deleting it leaves the
  // child widgets in the box, and the caller adds them to the new grid.
  delete Box->layout();
  return new QGridLayout(Box);
}

void FitWidth(QWidget* Edit, const char* Sample) {
  // The cap is the width of Sample in the edit's own font plus a fixed 24 pixels.
  Edit->setMaximumWidth(Edit->fontMetrics().horizontalAdvance(QString::fromLatin1(Sample)) + 24);
}

}  // namespace

// ---------------------------------------------------------------- creation

TformEvents::TformEvents(QWidget* owner, TPageHost* host) : TformIncl("formEvents", owner, host) {
  // BuildFields creates the row widgets that BindControls then finds by name. ArrangeControls
  // needs those bound pointers, and the translator is created only after the grids are rebuilt.
  setWindowTitle("Настройки событий, выходов");
  BuildFields(*this, EventsFields());
  BindControls();
  ArrangeControls();
  siLang1 = new TFormTranslator(this, "formEvents", &EventsTable);
  siLang1->Apply();
  connect(siLang1, &TFormTranslator::ChangeLanguage, this, [this] { UpdateStrings(); });
  ConnectHandlers();
  // FormCreate: the alarm phones unused, the key-fob list with every input.
  cb1->setCurrentIndex(0);
  cb2->setCurrentIndex(0);
  // FGenTrItems must be set before FillFobItems, which makes one list item per entry.
  FGenTrItems = kEveryFobInput;
  FillFobItems();
  cbGenTr->setCurrentIndex(0);
  // true also puts the frequency items into cbAn12 and cbAn13.
  FillAnalogItems(true);
  for (QComboBox* c : {cbAn11, cbAn12, cbAn13, cbAn21, cbAn22, cbAn23}) c->setCurrentIndex(0);
}

void TformEvents::BindControls() {
  RzGroupBox1 = Bind<QGroupBox>("RzGroupBox1");
  RzGroupBox2 = Bind<QGroupBox>("RzGroupBox2");
  lbSrab = Bind<QLabel>("lbSrab");
  lbVost = Bind<QLabel>("lbVost");
  lbSrab2 = Bind<QLabel>("lbSrab2");
  lbVost2 = Bind<QLabel>("lbVost2");
  // Each event table has seven rows. Index i holds the boxes named with i+1, and each box's
  // caption label comes from its field binding instead of being bound by name.
  for (int i = 0; i < 7; ++i) {
    const QString n = QString::number(i + 1);
    cbHS[i] = Bind<QCheckBox>(("cbHS" + n).toUtf8().constData());
    cbHV[i] = Bind<QCheckBox>(("cbHV" + n).toUtf8().constData());
    cbFS[i] = Bind<QCheckBox>(("cbFS" + n).toUtf8().constData());
    cbFV[i] = Bind<QCheckBox>(("cbFV" + n).toUtf8().constData());
    lbHS[i] = Field(cbHS[i]->objectName().toUtf8().constData())->label;
    lbHV[i] = Field(cbHV[i]->objectName().toUtf8().constData())->label;
    lbFS[i] = Field(cbFS[i]->objectName().toUtf8().constData())->label;
    lbFV[i] = Field(cbFV[i]->objectName().toUtf8().constData())->label;
  }
  RzGroupBox3 = Bind<QGroupBox>("RzGroupBox3");
  RadioButton1 = Bind<QRadioButton>("RadioButton1");
  RadioButton2 = Bind<QRadioButton>("RadioButton2");
  RadioButton3 = Bind<QRadioButton>("RadioButton3");
  RadioButton4 = Bind<QRadioButton>("RadioButton4");
  RadioButton5 = Bind<QRadioButton>("RadioButton5");
  RadioButton6 = Bind<QRadioButton>("RadioButton6");
  RadioButton7 = Bind<QRadioButton>("RadioButton7");
  lbrb1 = Bind<QLabel>("lbrb1");
  lbrb2 = Bind<QLabel>("lbrb2");
  lbrb3 = Bind<QLabel>("lbrb3");
  lbrb4 = Bind<QLabel>("lbrb4");
  lbrb5 = Bind<QLabel>("lbrb5");
  lbrb6 = Bind<QLabel>("lbrb6");
  lbrb7 = Bind<QLabel>("lbrb7");
  lbIdentTime = Bind<QLabel>("lbIdentTime");
  meIdentTime = Bind<TMaskEdit>("meIdentTime");
  lb6Reg = Bind<QLabel>("lb6Reg");
  gbNot7Reg = Bind<QGroupBox>("gbNot7Reg");
  lbFeedTime = Bind<QLabel>("lbFeedTime");
  lbFeedPause = Bind<QLabel>("lbFeedPause");
  lbIdent = Bind<QLabel>("lbIdent");
  meFeedTime = Bind<TMaskEdit>("meFeedTime");
  meFeedPause = Bind<TMaskEdit>("meFeedPause");
  meIdent = Bind<TMaskEdit>("meIdent");
  rgInvers = Bind<QGroupBox>("rgInvers");
  rbInvOff = Bind<QRadioButton>("rbInvOff");
  rbInvOn = Bind<QRadioButton>("rbInvOn");
  lbInvOff = Bind<QLabel>("lbInvOff");
  lbInvOn = Bind<QLabel>("lbInvOn");
  Label11 = Bind<QLabel>("Label11");
  gb6Reg = Bind<QGroupBox>("gb6Reg");
  // Reg6ED and Reg6CB are indexed 1 to 6, so an index equals its input number; slot 0 is not set
  // here.
  Reg6ED[1] = Bind<QLineEdit>("Reg6Ed1");
  for (int i = 1; i <= 6; ++i) {
    Reg6CB[i] = Bind<QComboBox>(QString("Reg6CB%1").arg(i).toUtf8().constData());
    if (i > 1) Reg6ED[i] = Bind<QLineEdit>(QString("Reg6ED%1").arg(i).toUtf8().constData());
  }
  Reg6SAB = Bind<QComboBox>("Reg6SAB");
  Reg6EDSAB = Bind<QLineEdit>("Reg6EDSAB");
  gb7Reg = Bind<QGroupBox>("gb7Reg");
  lb71 = Bind<QLabel>("lb71");
  lb72 = Bind<QLabel>("lb72");
  lb73 = Bind<QLabel>("lb73");
  lb74 = Bind<QLabel>("lb74");
  me71 = Bind<TMaskEdit>("me71");
  me72 = Bind<TMaskEdit>("me72");
  cb73 = Bind<QComboBox>("cb73");
  cb74 = Bind<QComboBox>("cb74");
  gbOut = Bind<QGroupBox>("gbOut");
  lbcb1 = Bind<QLabel>("lbcb1");
  lbcb2 = Bind<QLabel>("lbcb2");
  lbbtnSET = Bind<QLabel>("lbbtnSET");
  CheckBox1 = Bind<QCheckBox>("CheckBox1");
  CheckBox2 = Bind<QCheckBox>("CheckBox2");
  RzGroupBox4 = Bind<QGroupBox>("RzGroupBox4");
  lbp1 = Bind<QLabel>("lbp1");
  lbp2 = Bind<QLabel>("lbp2");
  etPhone1 = Bind<QLineEdit>("etPhone1");
  etPhone2 = Bind<QLineEdit>("etPhone2");
  cb1 = Bind<QComboBox>("cb1");
  cb2 = Bind<QComboBox>("cb2");
  Panel1 = Bind<QGroupBox>("Panel1");
  num1rb1 = Bind<QRadioButton>("num1rb1");
  num1rb2 = Bind<QRadioButton>("num1rb2");
  rgBlock = Bind<QGroupBox>("rgBlock");
  rbBlock1 = Bind<QRadioButton>("rbBlock1");
  rbBlock2 = Bind<QRadioButton>("rbBlock2");
  rbBlock3 = Bind<QRadioButton>("rbBlock3");
  lbBlock1 = Bind<QLabel>("lbBlock1");
  lbBlock2 = Bind<QLabel>("lbBlock2");
  lbBlock3 = Bind<QLabel>("lbBlock3");
  gbDisound = Bind<QGroupBox>("gbDisound");
  lbDisound1 = Bind<QLabel>("lbDisound1");
  lbDisound2 = Bind<QLabel>("lbDisound2");
  lbDisound3 = Bind<QLabel>("lbDisound3");
  meDisound = Bind<TMaskEdit>("meDisound");
  RzGroupBox10 = Bind<QGroupBox>("RzGroupBox10");
  lbAn1 = Bind<QLabel>("lbAn1");
  lbAn2 = Bind<QLabel>("lbAn2");
  cbAn11 = Bind<QComboBox>("cbAn11");
  cbAn12 = Bind<QComboBox>("cbAn12");
  cbAn13 = Bind<QComboBox>("cbAn13");
  cbAn21 = Bind<QComboBox>("cbAn21");
  cbAn22 = Bind<QComboBox>("cbAn22");
  cbAn23 = Bind<QComboBox>("cbAn23");
  RzGroupBox5 = Bind<QGroupBox>("RzGroupBox5");
  lbGenTr = Bind<QLabel>("lbGenTr");
  cbGenTr = Bind<QComboBox>("cbGenTr");

  // The page's buttons are no field rows.
  btnSET = new QPushButton("SET", gbOut);
  btnSET->setObjectName("btnSET");
  btnAdd = new QPushButton("Добавить брелоки", RzGroupBox5);
  btnAdd->setObjectName("btnAdd");
  // Both fob buttons start hidden; ShowFobButtons and ApplyInputLayout decide when they appear.
  btnAdd->hide();
  btnDel = new QPushButton("Удалить брелоки", RzGroupBox5);
  btnDel->setObjectName("btnDel");
  btnDel->hide();
}

// The generic grid puts each field on a line of its own; the tables, the
// mode buttons and the paired lists are laid out here.
void TformEvents::ArrangeControls() {
  // Both event tables get the same four-column grid: trigger box and label, then restore box and
  // label, one row per input, with the two column captions spanning two columns each.
  for (auto [box, captionTrig, captionRest, trig, rest, lbTrig, lbRest] :
       {std::tuple{RzGroupBox1, lbSrab, lbVost, &cbHS, &cbHV, &lbHS, &lbHV},
        std::tuple{RzGroupBox2, lbSrab2, lbVost2, &cbFS, &cbFV, &lbFS, &lbFV}}) {
    QGridLayout* g = FreshGrid(box);
    g->addWidget(captionTrig, 0, 0, 1, 2);
    g->addWidget(captionRest, 0, 2, 1, 2);
    for (int i = 0; i < 7; ++i) {
      g->addWidget((*trig)[i], i + 1, 0);
      g->addWidget((*lbTrig)[i], i + 1, 1);
      g->addWidget((*rest)[i], i + 1, 2);
      g->addWidget((*lbRest)[i], i + 1, 3);
    }
    g->setColumnMinimumWidth(1, 90);
  }

  {
    QGridLayout* g = FreshGrid(RzGroupBox3);
    auto* modes = new QHBoxLayout();
    const auto buttons = ModeButtons();
    const std::array<QLabel*, 7> labels = {lbrb1, lbrb2, lbrb3, lbrb4, lbrb5, lbrb6, lbrb7};
    // The mode buttons and their labels alternate in one row, 10 pixels apart, pushed left by a
    // stretch.
    for (int i = 0; i < 7; ++i) {
      modes->addWidget(buttons[i]);
      modes->addWidget(labels[i]);
      modes->addSpacing(10);
    }
    modes->addStretch(1);
    g->addLayout(modes, 0, 0);
    auto* identTime = new QHBoxLayout();
    identTime->addWidget(lbIdentTime);
    identTime->addWidget(meIdentTime);
    identTime->addStretch(1);
    g->addLayout(identTime, 1, 0);
    g->addWidget(gbNot7Reg, 2, 0, Qt::AlignLeft);
    g->addWidget(gb6Reg, 3, 0, Qt::AlignLeft);
    g->addWidget(lb6Reg, 4, 0);
  }

  {
    QGridLayout* g = FreshGrid(gb6Reg);
    // Row 0 holds the column headers. Rows 1 to 6 hold each input's label, purpose list and delay,
    // matching the 1-based Reg6 arrays. The sabotage list and its delay sit on row 8, below the
    // Label23 caption on row 7.
    g->addWidget(Bind<QLabel>("lb6Input"), 0, 0);
    g->addWidget(Bind<QLabel>("lb6Purpose"), 0, 1);
    g->addWidget(Bind<QLabel>("lb6Delay"), 0, 2);
    for (int i = 1; i <= 6; ++i) {
      g->addWidget(Field(Reg6CB[i]->objectName().toUtf8().constData())->label, i, 0);
      g->addWidget(Reg6CB[i], i, 1);
      g->addWidget(Reg6ED[i], i, 2);
      FitWidth(Reg6ED[i], "0000");
    }
    g->addWidget(Bind<QLabel>("Label23"), 7, 0, 1, 3);
    g->addWidget(Reg6SAB, 8, 1);
    auto* sabotageDelay = new QHBoxLayout();
    sabotageDelay->addWidget(Bind<QLabel>("Label24"));
    sabotageDelay->addWidget(Reg6EDSAB);
    g->addLayout(sabotageDelay, 8, 2);
    FitWidth(Reg6EDSAB, "0000");
    g->setColumnStretch(3, 1);
  }

  {
    QGridLayout* g = FreshGrid(gbOut);
    g->addWidget(CheckBox1, 0, 0);
    g->addWidget(lbcb1, 0, 1);
    g->addWidget(CheckBox2, 1, 0);
    g->addWidget(lbcb2, 1, 1);
    g->addWidget(btnSET, 2, 0, 1, 2, Qt::AlignLeft);
    g->addWidget(lbbtnSET, 2, 2);
    g->setColumnStretch(2, 1);
  }

  {
    QGridLayout* g = FreshGrid(RzGroupBox4);
    g->addWidget(lbp1, 0, 0);
    g->addWidget(etPhone1, 0, 1);
    g->addWidget(cb1, 0, 2);
    g->addWidget(lbp2, 1, 0);
    g->addWidget(etPhone2, 1, 1);
    g->addWidget(cb2, 1, 2);
    g->addWidget(Panel1, 2, 0, 1, 3, Qt::AlignLeft);
    // Both phone edits take the width of a sample international number plus 16 pixels; the second
    // copies the first.
    etPhone1->setMinimumWidth(etPhone1->fontMetrics().horizontalAdvance("+7 000 000 00 00 00 0000") + 16);
    etPhone2->setMinimumWidth(etPhone1->minimumWidth());
    // Panel1 keeps its two logic radio buttons but gets a horizontal layout, and it is drawn flat.
    delete Panel1->layout();
    auto* logic = new QHBoxLayout(Panel1);
    logic->addWidget(num1rb1);
    logic->addWidget(num1rb2);
    Panel1->setFlat(true);
  }

  {
    QGridLayout* g = FreshGrid(gbDisound);
    g->addWidget(lbDisound1, 0, 0, 1, 3);
    g->addWidget(meDisound, 1, 0);
    g->addWidget(lbDisound2, 1, 1);
    g->addWidget(lbDisound3, 2, 0, 1, 3);
    g->setColumnStretch(2, 1);
  }

  {
    QGridLayout* g = FreshGrid(RzGroupBox10);
    g->addWidget(lbAn1, 0, 0);
    g->addWidget(cbAn11, 0, 1);
    g->addWidget(cbAn12, 0, 2);
    g->addWidget(cbAn13, 0, 3);
    g->addWidget(lbAn2, 1, 0);
    g->addWidget(cbAn21, 1, 1);
    g->addWidget(cbAn22, 1, 2);
    g->addWidget(cbAn23, 1, 3);
    int row = 2;
    // The three legend labels take rows 2 to 4 across all four columns.
    for (const char* legend : {"lbLegendADT", "lbLegendDRT", "lbLegendCDT"})
      g->addWidget(Bind<QLabel>(legend), row++, 0, 1, 4);
    for (QComboBox* c : {cbAn11, cbAn12, cbAn13, cbAn21, cbAn22, cbAn23})
      c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  }

  {
    QGridLayout* g = FreshGrid(RzGroupBox5);
    g->addWidget(lbGenTr, 0, 0);
    g->addWidget(cbGenTr, 0, 1, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDel);
    buttons->addStretch(1);
    g->addLayout(buttons, 1, 0, 1, 2);
  }

  // Every mask edit is capped at the width of five digits.
  for (TMaskEdit* e : {meIdentTime, meFeedTime, meIdent, me71, meDisound}) FitWidth(e, "00000");
  for (TMaskEdit* e : {meFeedPause, me72}) FitWidth(e, "00000");

  // The page: the two event tables side by side, the other groups below.
  delete Content()->layout();
  auto* top = new QVBoxLayout(Content());
  auto* tables = new QHBoxLayout();
  tables->addWidget(RzGroupBox1);
  tables->addWidget(RzGroupBox2);
  tables->addStretch(1);
  top->addLayout(tables);
  for (QWidget* box : std::initializer_list<QWidget*>{RzGroupBox3, gb7Reg, gbOut, RzGroupBox4, rgBlock, gbDisound,
                                                      RzGroupBox10, RzGroupBox5})
    top->addWidget(box, 0, Qt::AlignLeft);
  top->addStretch(1);

  // Every caption of the page fits on one line; groups take the width of
  // their lines.
  for (QLabel* l : Content()->findChildren<QLabel*>()) l->setWordWrap(false);
  // Lists change only when the user means it: a wheel turned over a list
  // that has no focus scrolls the page.
  for (QComboBox* c : Content()->findChildren<QComboBox*>()) {
    c->setFocusPolicy(Qt::StrongFocus);
    // StrongFocus keeps a wheel turn from giving the list focus. eventFilter then passes the wheel
    // to the scroll area while the list has no focus.
    c->installEventFilter(this);
  }

  // A click on the label of a check box or radio button acts on it.
  for (const TFieldBinding& f : Fields())
    if (f.label && (f.row->kind == TFieldKind::CheckBox || f.row->kind == TFieldKind::Radio)) {
      // FLabelFor pairs each label with its button for the click forwarding in eventFilter. Only
      // check box and radio rows are taken.
      FLabelFor.emplace_back(f.label, f.control);
      f.label->installEventFilter(this);
    }
}

void TformEvents::ConnectHandlers() {
  // Only a button turning on recalculates, so a mode switch runs the layout once and not again for
  // the button turning off. While FLoading is set, LoadSettings runs UpdateInputLayout itself
  // afterwards.
  for (QRadioButton* r : ModeButtons())
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on && !FLoading) UpdateInputLayout();
    });
  for (QComboBox* c : {cbAn11, cbAn12, cbAn13, cbAn21, cbAn22, cbAn23})
    connect(c, &QComboBox::activated, this, [this] { UpdateInputLayout(); });
  connect(cbGenTr, &QComboBox::activated, this, [this] { ShowFobButtons(); });
  // Only inputs 3 to 6 and the sabotage list get this handler; Reg6CB[1] and Reg6CB[2] have none.
  for (QComboBox* c : {Reg6CB[3], Reg6CB[4], Reg6CB[5], Reg6CB[6], Reg6SAB})
    connect(c, &QComboBox::activated, this, [this, c] { Mode6ListChange(c); });
  // The two pause fields show one panel value. The texts are taken as they
  // stand now: a change signal may carry a text that the field's rule has
  // replaced already.
  connect(me72, &QLineEdit::textChanged, this, [this] {
    // Comparing before setText stops the two handlers from echoing each other without end.
    if (meFeedPause->text() != me72->text()) meFeedPause->setText(me72->text());
  });
  connect(meFeedPause, &QLineEdit::textChanged, this, [this] {
    if (me72->text() != meFeedPause->text()) me72->setText(meFeedPause->text());
  });
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
  connect(btnSET, &QPushButton::clicked, this, [this] { btnSETClick(); });
}

bool TformEvents::eventFilter(QObject* watched, QEvent* event) {
  // A wheel over an unfocused list goes to the vertical scroll bar of ScrollBox1 and is consumed,
  // so the list's selection is left unchanged.
  if (event->type() == QEvent::Wheel)
    if (auto* c = qobject_cast<QComboBox*>(watched); c && !c->hasFocus()) {
      QCoreApplication::sendEvent(ScrollBox1->verticalScrollBar(), event);
      return true;
    }
  // A mouse release on a label in FLabelFor clicks its button if the button is enabled and not
  // hidden. The event is not consumed and still reaches TformIncl.
  if (event->type() == QEvent::MouseButtonRelease)
    for (const auto& [label, control] : FLabelFor)
      if (label == watched) {
        // The static_cast holds because FLabelFor only pairs labels with check box or radio
        // controls.
        auto* button = static_cast<QAbstractButton*>(control);
        if (button->isEnabled() && !button->isHidden()) button->click();
        break;
      }
  return TformIncl::eventFilter(watched, event);
}

// ---------------------------------------------------------------- texts

QString TformEvents::Text(const char* Id) const { return siLang1->Str(QString::fromLatin1(Id)); }

void TformEvents::UpdateStrings() {
  // Lists made of the page's texts follow the language without losing the
  // selection.
  FillAnalogItems(cbAn12->count() > 2);
  FillFobItems();
  const int mode = WorkMode();
  // In modes 4 and 5 the note names the input the motion sensor uses; every other mode clears it.
  Label11->setText(mode == 4 ? Text("strstr4") : mode == 5 ? Text("strstr5") : QString());
}

void TformEvents::FillAnalogItems(bool WithFrequency) {
  // The first column offers the two pulse items, and the later columns add a frequency item. For
  // the first analog input that item appears only with WithFrequency; the second input always has
  // it. For example, cbAn13 gets three items without it and four with it.
  const QStringList pulse = {Text("strADT"), Text("strDRT")};
  const QStringList average = {Text("strADT1S"), Text("strADT1M"), Text("strDRT")};
  SetListItems(cbAn11, pulse);
  SetListItems(cbAn21, pulse);
  SetListItems(cbAn12, WithFrequency ? pulse + QStringList{Text("strCDT")} : pulse);
  SetListItems(cbAn22, pulse + QStringList{Text("strCDT")});
  SetListItems(cbAn13, WithFrequency ? average + QStringList{Text("strCDT3")} : average);
  SetListItems(cbAn23, average + QStringList{Text("strCDT")});
}

void TformEvents::FillFobItems() {
  QStringList items;
  // Each entry of FGenTrItems becomes one item: 0 is "Off" and n is strenter n. A list index
  // therefore maps back to an input through FGenTrItems.
  for (int input : FGenTrItems)
    items << (input == 0 ? Text("strno_use") : Text(QString("strenter%1").arg(input).toLatin1().constData()));
  SetListItems(cbGenTr, items);
}

int TformEvents::GenTrIndexOf(const QString& Text) const {
  // Unknown text gives item 0, not -1.
  const int i = cbGenTr->findText(Text);
  return i < 0 ? 0 : i;
}

int TformEvents::GenTrInputAt(int Index) const {
  // An index outside the list, including -1 for no selection, gives input 0, the "Off" entry.
  return Index >= 0 && Index < static_cast<int>(FGenTrItems.size()) ? FGenTrItems[static_cast<size_t>(Index)] : 0;
}

// ---------------------------------------------------------------- page operations

void TformEvents::NormalizeAlarmPhone(QLineEdit* Edit, QComboBox* Combo) {
  // A phone field that is empty or holds only blanks resets its list to item 0 and gets a single
  // space as text.
  if (!Edit->text().trimmed().isEmpty()) return;
  Combo->setCurrentIndex(0);
  Edit->setText(" ");
}

void TformEvents::ResetHighlight() {
  TformIncl::ResetHighlight();
  NormalizeAlarmPhone(etPhone1, cb1);
  NormalizeAlarmPhone(etPhone2, cb2);
}

void TformEvents::LoadSettings(TIniFile& Ini) {
  {
    TScopedFlag loading(FLoading);
    // The lists whose items follow the work mode offer all of them again, as
    // on a new page, before the file's indexes go in: an index then reads the
    // same whatever mode the page showed. The stored mode's lists come after.
    FGenTrItems = kEveryFobInput;
    FillFobItems();
    FillAnalogItems(true);
    TformIncl::LoadSettings(Ini);
  }
  // The mode 6 table's delays follow its loaded lists in every mode, as a
  // choice in a list makes them.
  ApplyReg6Delays();
  // The key-fob choice was stored with the list of the stored mode.
  if (const int mode = WorkMode(); mode >= 1) {
    // FillFobItems keeps the loaded index when the mode's list still has it. For example, index 2
    // stays 2 in a list of three or more items and falls to 0 otherwise.
    FGenTrItems = EventsFobItems(mode);
    FillFobItems();
  }
  // A mode this panel (or no panel yet) does not offer falls back to mode 1.
  for (QRadioButton* r : {RadioButton4, RadioButton5, RadioButton6, RadioButton7})
    if (r->isHidden() && r->isChecked()) SetRadioChecked(RadioButton1, true);
  // Runs after FLoading is released, so the layout is computed once from all loaded values and the
  // final mode.
  UpdateInputLayout();
}

void TformEvents::LoadDefaults() {
  TformIncl::LoadDefaults();
  // Defaults hide the fob buttons before the layout decides whether they show.
  btnAdd->hide();
  btnDel->hide();
  UpdateInputLayout();
}

// ---------------------------------------------------------------- rows

void TformEvents::SetFlagRowEnabled(int Row, bool Enabled) {
  // Rows run 1 to 7, with row 7 at index 6 being the power row. Other numbers are ignored.
  if (Row < 1 || Row > 7) return;
  cbFS[Row - 1]->setEnabled(Enabled);
  cbFV[Row - 1]->setEnabled(Enabled);
}

void TformEvents::SetHistoryRowEnabled(int Row, bool Enabled) {
  if (Row < 1 || Row > 7) return;
  cbHS[Row - 1]->setEnabled(Enabled);
  cbHV[Row - 1]->setEnabled(Enabled);
}

void TformEvents::SetInputRowVisible(int Row, bool Visible) {
  // Only rows 2 to 6 are hidden this way: row 1 always shows, and row 7 belongs to
  // SetPowerRowVisible.
  if (Row < 2 || Row > 6) return;
  const size_t i = static_cast<size_t>(Row - 1);
  for (QWidget* w : std::initializer_list<QWidget*>{cbHS[i], cbHV[i], cbFS[i], cbFV[i], lbHS[i], lbHV[i], lbFS[i],
                                                    lbFV[i]})
    w->setVisible(Visible);
}

void TformEvents::SetPowerRowVisible(bool Visible) {
  for (QWidget* w : std::initializer_list<QWidget*>{cbHS[6], cbHV[6], cbFS[6], cbFV[6], lbHS[6], lbHV[6], lbFS[6],
                                                    lbFV[6]})
    w->setVisible(Visible);
}

int TformEvents::WorkMode() const {
  // Gives 1 to 7 for the first checked mode button, or 0 when none is checked.
  const auto buttons = ModeButtons();
  for (int i = 0; i < 7; ++i)
    if (buttons[i]->isChecked()) return i + 1;
  return 0;
}

QCheckBox* TformEvents::KeysTouchBox() const {
  // Null when there is no host or the host has no Keys page, so callers must check before use.
  return Host() && Host()->KeysPage() ? Host()->KeysPage()->cb : nullptr;
}

QLabel* TformEvents::KeysTouchLabel() const {
  return Host() && Host()->KeysPage() ? Host()->KeysPage()->lbcb : nullptr;
}

// ---------------------------------------------------------------- panel

void TformEvents::SetPanel(const TPanelIdentity& Panel) {
  FPanel = Panel;
  FPanelKnown = true;
}

bool TformEvents::Supports(const TFirmwareCondition& Condition) const {
  // Until a panel is set, every condition counts as met, so the page offers everything.
  return !FPanelKnown || Condition.Holds(FPanel);
}

void TformEvents::ApplyLineLayout(bool NewLine) {
  if (!NewLine) {
    // What only the new-line layout hides; the gates and the work mode decide the rest.
    for (QWidget* w : std::initializer_list<QWidget*>{RzGroupBox3, gbOut, RadioButton2, lbrb2}) w->show();
    SetPowerRowVisible(true);
    return;
  }
  // The new-line layout hides the groups that line lacks, leaves mode 1 as the only mode and
  // checks it, and hides input rows 2 to 6 and the power row.
  for (QWidget* w : std::initializer_list<QWidget*>{gbDisound, RzGroupBox5, RzGroupBox10, lb6Reg, gb6Reg,
                                                    lbIdentTime, meIdentTime, rgBlock, gbOut})
    w->hide();
  const std::array<QLabel*, 7> labels = {lbrb1, lbrb2, lbrb3, lbrb4, lbrb5, lbrb6, lbrb7};
  const auto buttons = ModeButtons();
  for (int i = 1; i < 7; ++i) {
    buttons[i]->hide();
    labels[i]->hide();
  }
  SetRadioChecked(RadioButton1, true);
  for (int row = 2; row <= 6; ++row) SetInputRowVisible(row, false);
  SetPowerRowVisible(false);
  RzGroupBox3->hide();
}

void TformEvents::FormShow() {
  if (!Host() || Host()->Creating() || !Host()->Session()) return;  // no panel: nothing to do
  if (Host()->Session()->GetNewLineFlag()) ApplyLineLayout(true);
}

void TformEvents::showEvent(QShowEvent* event) {
  TformIncl::showEvent(event);
  // Runs on every show, after the base class, so the new-line layout is applied again each time
  // the page appears.
  FormShow();
}

// ---------------------------------------------------------------- layout

int TformEvents::AnalogLayout() const {
  // Reports the visible column, checking the third first; 0 when all three are hidden.
  if (!cbAn13->isHidden()) return 3;
  if (!cbAn12->isHidden()) return 2;
  if (!cbAn11->isHidden()) return 1;
  return 0;
}

void TformEvents::SetAnalogLayout(int Layout) {
  // A layout that is already shown or outside 1 to 3 is ignored. Otherwise only the chosen pair
  // shows; layout 2, for example, shows cbAn12 and cbAn22 and hides the other four lists.
  if (Layout == AnalogLayout() || Layout < 1 || Layout > 3) return;
  const std::array<std::pair<QComboBox*, QComboBox*>, 3> pairs = {
      std::pair{cbAn11, cbAn21}, std::pair{cbAn12, cbAn22}, std::pair{cbAn13, cbAn23}};
  for (int i = 0; i < 3; ++i) {
    pairs[static_cast<size_t>(i)].first->setVisible(i + 1 == Layout);
    pairs[static_cast<size_t>(i)].second->setVisible(i + 1 == Layout);
  }
}

void TformEvents::SetIdentTimeVisible(bool Visible) {
  lbIdentTime->setVisible(Visible);
  meIdentTime->setVisible(Visible);
  SetEditLook(meIdentTime, Visible);
}

void TformEvents::SetOutput1Enabled(bool Enabled) {
  lbcb1->setEnabled(Enabled);
  CheckBox1->setEnabled(Enabled);
  // Disabling also clears the box, so it can't stay checked while it can't be changed.
  if (!Enabled) CheckBox1->setChecked(false);
}

void TformEvents::ShowFobButtons() {
  // The fob buttons show only for a chosen input (index above 0) in an enabled list, with a panel
  // that meets fw::kRtvModule or no panel set yet.
  const bool shown = cbGenTr->currentIndex() > 0 && cbGenTr->isEnabled() && Supports(fw::kRtvModule);
  btnAdd->setVisible(shown);
  btnDel->setVisible(shown);
}

void TformEvents::Mode6ListChange(QComboBox* Sender) {
  // While FReg6Updating is set, list changes made by code get no reaction.
  if (FReg6Updating || !Sender) return;
  for (int tag = 3; tag <= 6; ++tag)
    if (Sender == Reg6CB[static_cast<size_t>(tag)]) {
      // Purpose index 1 is discrete: it enables that input's delay and shows its event rows, and
      // any other purpose hides them.
      const bool discrete = Sender->currentIndex() == 1;
      Reg6ED[static_cast<size_t>(tag)]->setEnabled(discrete);
      SetInputRowVisible(tag, discrete);  // an input counting passengers has no event rows
      return;
    }
  if (Sender != Reg6SAB) return;
  const int k = Reg6SAB->currentIndex();
  // Sabotage index k from 1 to 4 names input k+2, so k=2 is input 4. It is accepted only for an
  // input whose purpose is index 0. Otherwise the host posts the refusal and the sabotage list
  // returns to 0.
  if (k >= 1 && k <= 4) {
    const int input = k + 2;
    if (Reg6CB[static_cast<size_t>(input)]->currentIndex() != 0) {
      if (Host()) Host()->PostMessage(QString::fromUtf8(kSabotageOnDiscrete));
      Reg6SAB->setCurrentIndex(0);
    } else {
      SetInputRowVisible(input, true);
    }
  }
  // Then each input from 3 to 6 that is neither discrete nor at k+2 loses its event rows.
  for (int j = 3; j <= 6; ++j)
    if (Reg6CB[static_cast<size_t>(j)]->currentIndex() != 1 && j != k + 2) SetInputRowVisible(j, false);
  // The sabotage delay can be edited only while a sabotage input is chosen.
  Reg6EDSAB->setEnabled(Reg6SAB->currentIndex() != 0);
}

// The mode 6 table's delays: one for every discrete input, and one for the
// sabotage input once it is chosen.
void TformEvents::ApplyReg6Delays() {
  for (int j = 3; j <= 6; ++j)
    Reg6ED[static_cast<size_t>(j)]->setEnabled(Reg6CB[static_cast<size_t>(j)]->currentIndex() == 1);
  Reg6EDSAB->setEnabled(Reg6SAB->currentIndex() > 0);
}

void TformEvents::UpdateInputLayout() {
  // A nested call returns at once, so one pass applies one computed layout even when the widgets
  // it changes emit signals.
  if (FLayoutBusy) return;
  TScopedFlag busy(FLayoutBusy);
  // Reads the widgets into a state, computes the layout from that state alone, and writes the
  // result back.
  ApplyInputLayout(EventsInputLayout(LayoutState()));
}

TEventsLayoutState TformEvents::LayoutState() const {
  TEventsLayoutState s;
  s.mode = WorkMode();
  // With no panel set, s.panel keeps its default.
  if (FPanelKnown) s.panel = FPanel;
  s.analogShown = !RzGroupBox10->isHidden();
  s.analogLayout = AnalogLayout();
  s.an1 = {cbAn11->currentIndex(), cbAn12->currentIndex(), cbAn13->currentIndex()};
  s.an2 = {cbAn21->currentIndex(), cbAn22->currentIndex(), cbAn23->currentIndex()};
  QCheckBox* keysBox = KeysTouchBox();
  s.keysTouch = keysBox && keysBox->isChecked();
  // Inputs 3 to 6 map to reg6Purpose[0] to reg6Purpose[3].
  for (size_t i = 0; i < 4; ++i) s.reg6Purpose[i] = Reg6CB[i + 3]->currentIndex();
  s.reg6Sabotage = Reg6SAB->currentIndex();
  s.fobItems = FGenTrItems;
  s.fobIndex = cbGenTr->currentIndex();
  return s;
}

void TformEvents::ApplyInputLayout(const TEventsLayout& Layout) {
  // Rows 1 to 7 always get their enabled state. Rows 2 to 6 change visibility only where the
  // layout gives a value; an empty optional leaves the row as it is.
  for (int row = 1; row <= 7; ++row) {
    SetFlagRowEnabled(row, Layout.flagRowEnabled[static_cast<size_t>(row - 1)]);
    SetHistoryRowEnabled(row, Layout.historyRowEnabled[static_cast<size_t>(row - 1)]);
  }
  for (int row = 2; row <= 6; ++row)
    if (const std::optional<bool> shown = Layout.inputRowShown[static_cast<size_t>(row - 1)])
      SetInputRowVisible(row, *shown);

  // These optionals work the same way: a value sets the widget, and no value keeps what earlier
  // code decided.
  if (Layout.motionShown) gbNot7Reg->setVisible(*Layout.motionShown);
  if (Layout.inversionShown) rgInvers->setVisible(*Layout.inversionShown);
  SetEnabled({lbFeedTime, meFeedTime, lbFeedPause, meFeedPause}, Layout.motionTimesEnabled);
  SetEnabled({lbIdent, meIdent, rgInvers, lbInvOff, lbInvOn}, Layout.motionIdentEnabled);
  SetEditLook(meFeedTime, Layout.motionTimesEnabled);
  SetEditLook(meFeedPause, Layout.motionTimesEnabled);
  SetEditLook(meIdent, Layout.motionIdentEnabled);
  Label11->setText(Layout.motionNote ? Text(Layout.motionNote) : QString());
  SetIdentTimeVisible(Layout.identTimeShown);
  rgBlock->setEnabled(Layout.blockingEnabled);
  gb6Reg->setVisible(Layout.mode6Shown);
  gb7Reg->setVisible(Layout.mode7Shown);
  SetOutput1Enabled(Layout.output1Enabled);
  if (Layout.dispatcherEnabled) SetEnabled({lbDisound1, lbDisound2, lbDisound3, meDisound}, *Layout.dispatcherEnabled);
  if (Layout.dispatcherShown) gbDisound->setVisible(*Layout.dispatcherShown);

  if (Layout.reg6DelayEnabled)
    for (size_t i = 0; i < 4; ++i) Reg6ED[i + 3]->setEnabled((*Layout.reg6DelayEnabled)[i]);
  if (Layout.reg6SabotageDelayEnabled) Reg6EDSAB->setEnabled(*Layout.reg6SabotageDelayEnabled);

  lbAn2->setVisible(Layout.analogInput2Shown);
  cbAn22->setVisible(Layout.an22Shown);
  cbAn23->setVisible(Layout.an23Shown);
  // cbAn12 moves to item 0 before its items are refilled, so the refill keeps that choice.
  if (Layout.an12ToFirst) cbAn12->setCurrentIndex(0);
  FillAnalogItems(Layout.analogFrequencyItems);

  // The touch box lives on the Keys page and is changed only when the host provides that page.
  if (QCheckBox* keysBox = KeysTouchBox()) {
    if (Layout.keysTouchCleared) keysBox->setChecked(false);
    keysBox->setEnabled(Layout.keysTouchEnabled);
  }
  if (QLabel* keysLabel = KeysTouchLabel()) keysLabel->setEnabled(Layout.keysTouchEnabled);

  if (const std::optional<TEventsFobLayout>& fob = Layout.fob) {
    // When the layout takes the fob list over, the list is cleared before refilling so no old
    // label or selection survives, and item 0 is chosen.
    if (fob->taken) {
      FGenTrItems = fob->items;
      cbGenTr->clear();
      FillFobItems();
      cbGenTr->setCurrentIndex(0);
    }
    SetEnabled({RzGroupBox5, lbGenTr, cbGenTr}, fob->usable);
    // The buttons stay hidden while the window holds the list disabled.
    const bool buttons = fob->buttons && cbGenTr->isEnabled();
    btnAdd->setVisible(buttons);
    btnDel->setVisible(buttons);
  }
}

// ---------------------------------------------------------------- buttons

void TformEvents::btnSETClick() {
  // Only hands the command to the host; with no host nothing happens.
  if (Host()) Host()->GiveCommand(kCmdApplyOutputs);
}

void TformEvents::btnAddClick() {
  // Starting fob learning is also left to the host's command handling.
  if (Host()) Host()->GiveCommand(kCmdStartFobLearning);
}

void TformEvents::btnDelClick() {
  // The delete question goes through the host's fob dialog, and only while the command loop runs.
  // The dialog gets the strmes2 text and the kDeleteAsked state before it is shown and raised.
  if (!Host() || !Host()->CommandLoopRuns() || !Host()->FobDialog()) return;
  TformRDlg* dlg = Host()->FobDialog();
  dlg->lbText->setText(Text("strmes2"));
  dlg->FState.store(TformRDlg::kDeleteAsked);
  dlg->show();
  dlg->raise();
}

// ---------------------------------------------------------------- snapshot

namespace {

TFlags7 Checked(const std::array<QCheckBox*, 7>& Boxes) {
  // Index i holds input row i+1.
  TFlags7 f{};
  for (size_t i = 0; i < 7; ++i) f[i] = Boxes[i]->isChecked();
  return f;
}

}  // namespace

TEventsSnapshot TformEvents::Snapshot() const {
  TEventsSnapshot s;
  // One value per field binding, in Fields() order, so the values line up with the rows.
  for (const TFieldBinding& f : Fields()) s.values.push_back(ControlValue(f));
  s.hs = Checked(cbHS);
  s.hv = Checked(cbHV);
  s.fs = Checked(cbFS);
  s.fv = Checked(cbFV);
  const auto buttons = ModeButtons();
  for (size_t i = 0; i < 7; ++i) s.modes[i] = buttons[i]->isChecked();
  // keysTouch keeps its default when the Keys page is missing, and keysShown records whether it
  // was there.
  if (QCheckBox* keys = KeysTouchBox()) s.keysTouch = keys->isChecked();
  s.keysShown = KeysTouchLabel() != nullptr;
  for (size_t i = 0; i < 4; ++i) {
    s.reg6.purpose[i] = Reg6CB[i + 3]->currentIndex();
    s.reg6.delay[i] = Reg6ED[i + 3]->text().toStdString();
  }
  s.reg6.sabotage = Reg6SAB->currentIndex();
  s.reg6.sabotageDelay = Reg6EDSAB->text().toStdString();
  s.alarm1 = cb1->currentIndex();
  s.alarm2 = cb2->currentIndex();
  s.andLogic = num1rb1->isChecked();
  // 0 when no blocking button is checked.
  s.block = rbBlock1->isChecked() ? 1 : rbBlock2->isChecked() ? 2 : rbBlock3->isChecked() ? 3 : 0;
  s.layout = AnalogLayout();
  s.an1 = {cbAn11->currentIndex(), cbAn12->currentIndex(), cbAn13->currentIndex()};
  s.an2 = {cbAn21->currentIndex(), cbAn22->currentIndex(), cbAn23->currentIndex()};
  s.period = cb73->currentIndex();
  s.onTime = cb74->currentIndex();
  // The fob choice is stored as an input number, not a list index; index 1 of the list {0, 3}, for
  // example, gives input 3.
  s.fobInput = GenTrInputAt(cbGenTr->currentIndex());
  return s;
}
