/*
 * Builds and runs the flags page. A disabled, transparent one-row table serves as the strip of
 * column headers, and a grid below it holds two rows of circles, one for triggered and one for
 * restored, with one column per flag item. The constructor binds the field controls, creates the
 * strip, the circles and the reset button, lays them out, and hooks the translator so that a
 * language change reloads the texts and re-arranges the columns. ArrangeColumns runs from
 * UpdateStrings and from every showEvent, and picks the shown columns from the session's new-line
 * flag and the Events page's work mode. The reset button hands kCmdResetFlags to the host's
 * command loop.
 */
#include "config/window/form_flags.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "config/session/controller.h"
#include "config/window/form_events.h"
#include "config/window/page_host.h"
#include "config/session/main_thread.h"
#include "config/window/page_controls.h"
#include "config/window/translation.h"

namespace {

// A flag circle: the width of a header column, the circle under the start of
// the column's text.
class TFlagCircle : public TShape {
 public:
  static constexpr int kDiameter = 20;
  explicit TFlagCircle(QWidget* Parent) : TShape(Parent) {
    // Each circle widget is a full header column wide, so the circles line up under the header
    // cells. The height is 24 pixels, which leaves 2 pixels above and below the 20-pixel circle.
    setFixedSize(TformFlags::kColumnWidth, kDiameter + 4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(BrushColor());
    // A box of 19 by 19 from (12.5, 2.5) keeps the circle's outline inside the 24-pixel-high
    // widget.
    p.drawEllipse(QRectF(12.5, 2.5, kDiameter - 1, kDiameter - 1));
  }
};

// A header cell: the page's font, the text 2 pixels in
// from the cell's corner, also while the strip is disabled.
class THeaderCell : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
    // The strip itself is transparent: the cells show what is behind it.
    const QWidget* grid = o.widget;
    // The font and text colour come from the grid's parent widget, falling back to the option's
    // palette. The Active colour group is used, so the text stays unchanged even though the
    // constructor disables the strip.
    const QWidget* page = grid ? grid->parentWidget() : nullptr;
    const QPalette pal = page ? page->palette() : o.palette;
    p->save();
    if (page) p->setFont(page->font());
    p->setPen(pal.color(QPalette::Active, QPalette::WindowText));
    p->drawText(o.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    p->restore();
  }
};

// The header texts strenter1..strenter7 and strpower added here are read back by UpdateStrings.
// The same table is handed to the TFormTranslator under the same page name.
TTranslationTable FlagsTable() {
  TTranslationTable t = TableFromFields("formFlags", {"Флаги", "Flags"}, FlagsFields());
  t.Caption("btnRST", "&Retry", "&Retry");
  for (int i = 1; i <= 7; ++i)
    t.Add(QString("strenter%1").arg(i), QString("Вход %1").arg(i), QString("Enter %1").arg(i));
  t.Add("strpower", "Питание", "Power");
  return t;
}
TTableRegistrar gFlagsTable("formFlags", &FlagsTable);

// Header column of each flag item: inputs 1 to 6, then the power (item 7) in
// the last column and input 7 (item 8) before it.
constexpr int kItemColumn[8] = {0, 1, 2, 3, 4, 5, 7, 6};

}  // namespace

TformFlags::TformFlags(QWidget* owner, TPageHost* host) : TformIncl("formFlags", owner, host) {
  setWindowTitle("Флаги");
  BuildFields(*this, FlagsFields());
  GroupBox1 = Bind<QGroupBox>("GroupBox1");
  Label2 = Bind<QLabel>("Label2");
  Label1 = Bind<QLabel>("Label1");
  Label4 = Bind<QLabel>("Label4");
  Label5 = Bind<QLabel>("Label5");
  Label6 = Bind<QLabel>("Label6");
  Label7 = Bind<QLabel>("Label7");
  Label8 = Bind<QLabel>("Label8");
  Label9 = Bind<QLabel>("Label9");
  Label10 = Bind<QLabel>("Label10");
  lbbtnRST = Bind<QLabel>("lbbtnRST");

  // Eight columns: inputs 1 to 7 and the power, each kColumnWidth wide.
  StringGrid1 = new QTableWidget(1, 8, GroupBox1);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setShowGrid(false);
  StringGrid1->setFrameShape(QFrame::NoFrame);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setItemDelegate(new THeaderCell(StringGrid1));
  StringGrid1->setFocusPolicy(Qt::NoFocus);
  StringGrid1->setStyleSheet("QTableWidget { background: transparent; }");
  StringGrid1->viewport()->setAutoFillBackground(false);
  for (int c = 0; c < 8; ++c) {
    StringGrid1->setColumnWidth(c, kColumnWidth);
    StringGrid1->setItem(0, c, new QTableWidgetItem);
  }
  StringGrid1->setRowHeight(0, fontMetrics().height() + 6);
  StringGrid1->setFixedHeight(StringGrid1->rowHeight(0));
  // Disabled, so the strip takes no clicks or selection. THeaderCell still paints its text in the
  // active colour.
  StringGrid1->setEnabled(false);
  for (size_t k = 0; k < 8; ++k) {
    shs[k] = new TFlagCircle(GroupBox1);
    shs[k]->setObjectName(QString("shs%1").arg(k + 1));
    shv[k] = new TFlagCircle(GroupBox1);
    shv[k]->setObjectName(QString("shv%1").arg(k + 1));
  }
  btnRST = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), "&Retry", GroupBox1);
  btnRST->setObjectName("btnRST");
  connect(btnRST, &QPushButton::clicked, this, [this] { btnRSTClick(); });

  // The group's own layout: the header strip over the two rows of circles,
  // the notes, then the reset button.
  delete GroupBox1->layout();
  auto* box = new QVBoxLayout(GroupBox1);
  FCircles = new QGridLayout;
  FCircles->setHorizontalSpacing(0);
  // The strip starts at grid column 1 because column 0 holds the row captions. This is why
  // PlaceCircle adds 1 to the header column.
  FCircles->addWidget(StringGrid1, 0, 1, 1, 8, Qt::AlignLeft);
  for (QLabel* l : {Label2, Label1}) {
    l->setWordWrap(false);
    l->setContentsMargins(0, 0, 12, 0);
  }
  FCircles->addWidget(Label2, 1, 0);
  FCircles->addWidget(Label1, 2, 0);
  for (size_t k = 0; k < 8; ++k) {
    // kItemColumn maps a flag item to its header column. For example, k = 6 (the power) goes under
    // column 7, the last header cell, and k = 7 (input 7) goes under column 6.
    PlaceCircle(shs[k], 1, kItemColumn[k]);
    PlaceCircle(shv[k], 2, kItemColumn[k]);
  }
  // The stretch on the column after the last circle keeps the columns packed to the left.
  FCircles->setColumnStretch(9, 1);
  box->addLayout(FCircles);
  box->addSpacing(12);
  box->addWidget(Label4);
  for (QLabel* l : {Label5, Label7, Label6, Label8, Label9, Label10}) box->addWidget(l);
  for (QLabel* l : {Label7, Label6, Label9, Label10}) l->setContentsMargins(24, 0, 0, 0);
  box->addSpacing(12);
  auto* reset = new QHBoxLayout;
  reset->addWidget(btnRST);
  reset->addWidget(lbbtnRST, 1);
  box->addLayout(reset);

  siLang1 = new TFormTranslator(this, "formFlags", &FlagsTable);
  siLang1->Apply();
  connect(siLang1, &TFormTranslator::ChangeLanguage, this, [this] { UpdateStrings(); });
  UpdateStrings();
}

void TformFlags::PlaceCircle(TShape* Circle, int Row, int Column) {
  // ArrangeColumns moves the power circles on every call. Removing the circle first means
  // re-placing it never leaves it in two grid cells.
  FCircles->removeWidget(Circle);
  FCircles->addWidget(Circle, Row, Column + 1);
}

void TformFlags::UpdateStrings() {
  for (int i = 0; i < 7; ++i) strenter[i] = siLang1->Str(QString("strenter%1").arg(i + 1));
  strpower = siLang1->Str("strpower");
  ArrangeColumns();
}

void TformFlags::ArrangeColumns() {
  // Every call rewrites all eight header texts, because a previous call may have put strpower into
  // column 6.
  for (int c = 0; c < 7; ++c) StringGrid1->item(0, c)->setText(strenter[c]);
  StringGrid1->item(0, 7)->setText(strpower);

  // A new-line panel has input 1 and the power only, and shows input 1 alone.
  if (Host() && Host()->Session() && Host()->Session()->GetNewLineFlag()) {
    // For a new-line panel, only header column 0 and the circles of item 1 are left visible.
    for (int c = 1; c < 8; ++c) StringGrid1->setColumnHidden(c, true);
    for (size_t k = 1; k < 8; ++k) {
      shs[k]->hide();
      shv[k]->hide();
    }
    Label7->hide();
    Label9->hide();
    FitHeader();
    return;
  }
  // Whatever an earlier new-line panel took away comes back.
  for (int c = 0; c < 7; ++c) StringGrid1->setColumnHidden(c, false);
  for (size_t k = 0; k < 7; ++k) {
    shs[k]->show();
    shv[k]->show();
  }
  Label7->show();
  Label9->show();

  const TformEvents* events = Host() ? Host()->EventsPage() : nullptr;
  // Input 7 exists only in work modes 5 and 7. Without an Events page it counts as absent.
  const bool input7 = events && (events->RadioButton5->isChecked() || events->RadioButton7->isChecked());
  shs[7]->setVisible(input7);
  shv[7]->setVisible(input7);
  // Without input 7 the power stands in its column.
  PlaceCircle(shs[6], 1, input7 ? 7 : 6);
  PlaceCircle(shv[6], 2, input7 ? 7 : 6);
  if (!input7) StringGrid1->item(0, 6)->setText(strpower);
  StringGrid1->setColumnHidden(7, !input7);
  FitHeader();
}

void TformFlags::FitHeader() {
  // The strip's width is the sum of its visible columns. For example, 7 shown columns × 64 gives
  // 448 pixels, so the strip never reaches past the last shown circle.
  int width = 0;
  for (int c = 0; c < StringGrid1->columnCount(); ++c)
    if (!StringGrid1->isColumnHidden(c)) width += StringGrid1->columnWidth(c);
  StringGrid1->setFixedWidth(width);
}

void TformFlags::ClearShapes() {
  for (size_t k = 0; k < 8; ++k) {
    shs[k]->SetBrushColor(Qt::white);
    shv[k]->SetBrushColor(Qt::white);
  }
}

void TformFlags::ClearPage() {
  // The base page is cleared first, then every circle is turned white.
  TformIncl::ClearPage();
  ClearShapes();
}

void TformFlags::btnRSTClick() {
  // Without a running command loop the click does nothing, and the label keeps its colour.
  if (!Host() || !Host()->CommandLoopRuns()) return;
  // The label shows this reset's result once the panel has answered.
  QPalette p = lbbtnRST->palette();
  // The label's text colour goes back to the application default before the command is given.
  p.setColor(QPalette::WindowText, QApplication::palette(lbbtnRST).color(QPalette::WindowText));
  lbbtnRST->setPalette(p);
  Host()->GiveCommand(kCmdResetFlags);
}

void TformFlags::showEvent(QShowEvent* event) {
  TformIncl::showEvent(event);
  // The columns are re-arranged on every show, since the Events page's work mode or the panel may
  // have changed while this page was hidden.
  ArrangeColumns();
}
