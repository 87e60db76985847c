/*
 * Builds the History page: a toolbar of paging, save, map and erase buttons, a hidden read-point
 * row, the record table and a box for the coordinate format. Paging, erasing and the read-point
 * button only give commands to the host's command loop, and only while it runs. The header
 * captions come from the translation table; they drop the extra input columns when FormShow finds
 * a new-line panel connected. Saving writes the table as semicolon-separated lines in code page
 * 1251. The map link is built from the raw record held in the table's last column.
 */
#include "config/window/form_history.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "config/session/controller.h"
#include "config/window/page_host.h"
#include "config/session/history_rows.h"
#include "config/session/main_thread.h"
#include "config/window/translation.h"
#include "link/history_record.h"
#include "platform/codepage.h"

namespace {

// Column captions, one per line, split on '\n' by UpdateStrings; the Russian and English lists
// hold the same 19 entries in the same order.
const char* const kColumnsRu =
    "RID\nТип\nДата\nШирота\nДолгота\nСкорость\nАн.1\nАн.2\nБорт напр.\nВх1\nВх2\nВх3\nВх4\nВх5\nВх6\n"
    "Питание\nКлюч\nКС\nЗапись";
const char* const kColumnsEn =
    "RID\nType\nDate\nLatitude\nLongitude\nSpeed\nAn.1\nAn.2\nOnboard voltage\nInp1\nInp2\nInp3\nInp4\nInp5\n"
    "Inp6\nPower supply\nMT Key\nCS\nRecord";
// The input columns 2 to 6 that a new-line panel does not have.
constexpr int kFirstRemovedColumn = 10;
// The difference between the two column counts; these columns are removed as one block starting at
// index 10, the second input column.
constexpr int kRemovedColumns = kHistoryColumns - kHistoryColumnsNewLine;

// Messages that are not control captions, strmes1 to strmes5 and strColumns, are added as plain
// strings and read through siLang1->Str.
TTranslationTable HistoryTable() {
  TTranslationTable t("formHistory");
  t.Caption("formHistory", "История", "History");
  t.Caption("gb", "История", "History");
  t.Caption("RzToolButton1", "Назад", "Back").Hint("RzToolButton1", "Назад", "Back");
  t.Caption("RzToolButton2", "Вперёд", "Next").Hint("RzToolButton2", "Вперёд", "Next");
  t.Caption("RzToolButton3", "Стереть", "Erase").Hint("RzToolButton3", "Стереть", "Erase");
  t.Caption("BtnSave", "Save", "Save").Hint("BtnSave", "Сохранить", "Save");
  t.Caption("BtnInternet", "Internet", "Internet").Hint("BtnInternet", "Internet", "Internet");
  t.Caption("Button1", "+nspoint", "+nspoint");
  t.Caption("lbRPoint", "Читать историю с:", "Read history from:");
  t.Caption("cbFormat", "Формат координат", "Coordinates format");
  t.Add("strmes1", "Формат координат", "Coordinates format");
  t.Add("strmes2", "Вы уверены, что хотите стереть историю?", "Are you sure you want to erase history?");
  t.Add("strmes3", "Её невозможно будет восстановить!", "It cannot be restored!");
  t.Add("strmes4", "Процесс очистки займет продолжительное время. Вы уверены?", "Sure?");
  t.Add("strmes5", "Не удалось открыть карту. Её адрес:", "The map could not be opened. Its address:");
  t.Add("strColumns", kColumnsRu, kColumnsEn);
  return t;
}
TTableRegistrar gHistoryTable("formHistory", &HistoryTable);

// Hex digits only, in upper case: what the read point and the override hold.
QString HexRule(const QString& text) {
  // Example: "1a-g2" gives "1A2": the digits pass, 'a' becomes 'A', and '-' and 'g' are dropped
  // because 'G' lies past 'F'.
  QString out;
  for (QChar c : text)
    if (c.isDigit() || (c.toUpper() >= 'A' && c.toUpper() <= 'F')) out += c.toUpper();
  return out;
}

QToolButton* ToolButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(QString::fromUtf8(caption));
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// Decimal degrees of a ddmm.mmmmm value.
double Degrees(double value, int sign) {
  // Example: 5545.5 gives d = 55 and 45.5 minutes, so 55 + 45.5 / 60 = 55.758333, which is then
  // multiplied by the sign.
  const double d = std::trunc(value / 100);
  return sign * (d + (value - d * 100) / 60);
}

}  // namespace

TformHistory::TformHistory(QWidget* owner, TPageHost* host) : TformIncl("formHistory", owner, host) {
  setWindowTitle("История");
  QWidget* c = Content();
  auto* top = new QVBoxLayout(c);
  auto* bar = new QHBoxLayout();
  top->addLayout(bar);
  RzToolButton1 = ToolButton(c, "RzToolButton1", "Назад");
  RzToolButton2 = ToolButton(c, "RzToolButton2", "Вперёд");
  BtnSave = ToolButton(c, "BtnSave", "Save");
  BtnInternet = ToolButton(c, "BtnInternet", "Internet");
  RzToolButton3 = ToolButton(c, "RzToolButton3", "Стереть");
  Edit1 = new QLineEdit(c);
  Edit1->setObjectName("Edit1");
  Button1 = new QPushButton("+nspoint", c);
  Button1->setObjectName("Button1");
  lbRPoint = new QLabel("Читать историю с:", c);
  lbRPoint->setObjectName("lbRPoint");
  etRPoint = new QLineEdit(c);
  etRPoint->setObjectName("etRPoint");
  bar->addWidget(RzToolButton1);
  bar->addWidget(RzToolButton2);
  bar->addSpacing(16);
  bar->addWidget(BtnSave);
  bar->addWidget(BtnInternet);
  bar->addSpacing(16);
  bar->addWidget(RzToolButton3);
  bar->addSpacing(16);
  bar->addWidget(Edit1);
  bar->addWidget(Button1);
  bar->addSpacing(16);
  bar->addWidget(lbRPoint);
  bar->addWidget(etRPoint);
  bar->addStretch(1);
  for (QLineEdit* e : {Edit1, etRPoint}) {
    e->setMaximumWidth(60);
    TInputController::AttachHexFilter(e);
    // Cleans whatever reaches the text, for example lower-case letters; the setText call emits
    // textChanged again, and that second pass finds the text already fixed and stops.
    connect(e, &QLineEdit::textChanged, e, [e](const QString& text) {
      const QString fixed = HexRule(text);
      if (fixed != text) e->setText(fixed);
    });
  }
  SetTypingLimit(Edit1, 4);
  SetTypingLimit(etRPoint, 4);
  etRPoint->setText("12CE");
  // The whole read-point row starts hidden with its button disabled, and nothing on this page
  // shows or enables it.
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Button1, lbRPoint, etRPoint}) w->setVisible(false);
  Button1->setEnabled(false);

  gb = new QGroupBox("История", c);
  gb->setObjectName("gb");
  auto* gl = new QVBoxLayout(gb);
  lv1 = new QTreeWidget(gb);
  lv1->setObjectName("lv1");
  lv1->setRootIsDecorated(false);
  lv1->setUniformRowHeights(true);
  lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv1->setSelectionMode(QAbstractItemView::SingleSelection);
  lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv1->header()->setSectionsClickable(false);
  // A page is 32 rows: the columns follow what they hold and their captions,
  // measured once after each change (the header's own fitting measures every
  // row again at each change, which a page of rows pays for several times).
  lv1->header()->setSectionResizeMode(QHeaderView::Fixed);  // by the program only, as before
  // A single-shot timer with zero interval: each model signal restarts it, so every change made
  // before control returns to the event loop ends in one fitting pass over all columns.
  auto* fitColumns = new QTimer(this);
  fitColumns->setSingleShot(true);
  fitColumns->setInterval(0);
  connect(fitColumns, &QTimer::timeout, this, [this] {
    for (int c = 0; c < lv1->columnCount(); ++c) lv1->resizeColumnToContents(c);
  });
  const auto fitLater = [fitColumns] { fitColumns->start(); };
  QAbstractItemModel* model = lv1->model();
  connect(model, &QAbstractItemModel::rowsInserted, fitColumns, fitLater);
  connect(model, &QAbstractItemModel::modelReset, fitColumns, fitLater);
  connect(model, &QAbstractItemModel::columnsInserted, fitColumns, fitLater);
  connect(model, &QAbstractItemModel::columnsRemoved, fitColumns, fitLater);
  connect(model, &QAbstractItemModel::headerDataChanged, fitColumns, fitLater);
  // Queues a first pass for the table as built here.
  fitColumns->start();
  lv1->setAlternatingRowColors(false);
  gl->addWidget(lv1);
  top->addWidget(gb, 1);

  cbFormat = new QCheckBox(c);
  cbFormat->setObjectName("cbFormat");
  top->addWidget(cbFormat);

  connect(cbFormat, &QCheckBox::toggled, this, [this](bool on) { FDmsFormat.store(on); });
  connect(RzToolButton1, &QToolButton::clicked, this, [this] { OlderPageClick(); });
  connect(RzToolButton2, &QToolButton::clicked, this, [this] { NewerPageClick(); });
  connect(RzToolButton3, &QToolButton::clicked, this, [this] { EraseHistoryClick(); });
  connect(BtnSave, &QToolButton::clicked, this, [this] { BtnSaveClick(); });
  connect(BtnInternet, &QToolButton::clicked, this, [this] { OpenMapClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { SyncReadPointClick(); });
  connect(lv1, &QTreeWidget::itemDoubleClicked, this, [this] { OpenMapClick(); });

  SetFields({TFieldBinding{.row = &HistoryFields()[0], .page = objectName(), .control = lv1}});
  siLang1 = new TFormTranslator(this, "formHistory", &HistoryTable);
  connect(siLang1, &TFormTranslator::ChangeLanguage, this, [this] { UpdateStrings(); });
  siLang1->Apply();
  // Called directly as well as on ChangeLanguage, so the columns and captions exist before any
  // language change.
  UpdateStrings();
  // Only at creation the box shows the pattern of the coordinates.
  cbFormat->setText(siLang1->Str("strmes1") + " XX " + QString::fromUtf8("°") + " XX " + "'" + " XX.XX " + "\"" +
                    " X");
}

void TformHistory::UpdateStrings() {
  QStringList columns = siLang1->Str("strColumns").split('\n');
  while (columns.size() < kHistoryColumns) columns << QString();
  if (FNewLineColumns) columns.erase(columns.begin() + kFirstRemovedColumn,
                                     columns.begin() + kFirstRemovedColumn + kRemovedColumns);
  lv1->setColumnCount(static_cast<int>(columns.size()));
  lv1->setHeaderLabels(columns);
}

void TformHistory::ClearPage() { lv1->clear(); }

void TformHistory::SetNewLineColumns(bool newLine) {
  // The same column set is kept as it is, rows included.
  if (newLine == FNewLineColumns) return;
  // Rows of the other column set would stand in the wrong columns.
  lv1->clear();
  FNewLineColumns = newLine;
  UpdateStrings();
}

void TformHistory::FormShow() {
  // Without a host, while pages are still being created, or with no session, the columns stay as
  // they are.
  if (!Host() || Host()->Creating() || !Host()->Session()) return;
  SetNewLineColumns(Host()->Session()->GetNewLineFlag());
}

void TformHistory::SetCommand(uint8_t code) {
  if (Host()) Host()->GiveCommand(code);
}

void TformHistory::OlderPageClick() {
  if (!Host() || !Host()->CommandLoopRuns()) return;
  // The old page is cleared only when the command can be given, just before it goes out.
  lv1->clear();
  SetCommand(kCmdHistoryOlder);
}

void TformHistory::NewerPageClick() {
  if (!Host() || !Host()->CommandLoopRuns()) return;
  lv1->clear();
  SetCommand(kCmdHistoryNewer);
}

void TformHistory::EraseHistoryClick() {
  if (!Host() || !Host()->CommandLoopRuns()) return;
  // The three dialogs must get Yes, then Ok, then Yes; any other answer, closing a box included,
  // gives no command.
  if (QMessageBox::question(this, QString(), siLang1->Str("strmes2"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
    return;
  if (QMessageBox::warning(this, QString(), siLang1->Str("strmes3"), QMessageBox::Ok | QMessageBox::Cancel) !=
      QMessageBox::Ok)
    return;
  if (QMessageBox::question(this, QString(), siLang1->Str("strmes4"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
    return;
  SetCommand(kCmdClearHistory);
}

void TformHistory::SyncReadPointClick() {
  if (!Host() || !Host()->CommandLoopRuns()) return;
  SetCommand(kCmdSyncReadPoint);
}

QUrl TformHistory::MapLink() const {
  // No link is built while cbFormat is unchecked or while no row is selected.
  if (!cbFormat->isChecked()) return {};
  const QTreeWidgetItem* item = lv1->currentItem();
  if (!item || !item->isSelected()) return {};
  // The position is taken from the record itself, in decimal degrees.
  const std::string record = item->text(lv1->columnCount() - 1).toStdString();
  THistoryRecord rec;
  // Records of 54 characters or more go to ParseRecord52 and shorter ones to ParseRecord48; a
  // failed parse, or a record equal to the empty record of its family, gives no link.
  const bool ok = record.size() >= 54 ? ParseRecord52(record, rec) : ParseRecord48(record, rec);
  if (!ok || record == EmptyRecord(record.size() >= 54 ? kLayout52Family : 0)) return {};
  const QString lat = QString::number(Degrees(rec.Latitude, rec.LatitudeSign), 'f', 6);
  const QString lon = QString::number(Degrees(rec.Longitude, rec.LongitudeSign), 'f', 6);
  // Six decimals each; %1 and %2 appear twice, once for the marker and once for the map's centre
  // at zoom 16.
  return QUrl(QString("https://www.openstreetmap.org/?mlat=%1&mlon=%2#map=16/%1/%2").arg(lat, lon));
}

void TformHistory::OpenMapClick() {
  const QUrl url = MapLink();
  if (url.isEmpty()) return;
  // The test hook, when set, replaces the desktop opener; a failure shows the message together
  // with the full address.
  const bool opened = FOpenUrl ? FOpenUrl(url) : QDesktopServices::openUrl(url);
  if (!opened) QMessageBox::warning(this, QString(), siLang1->Str("strmes5") + "\n" + url.toString());
}

QStringList TformHistory::TableLines() const {
  QStringList lines;
  QStringList captions;
  // Captions come from the header item, so they match the column set in use.
  for (int c = 0; c < lv1->columnCount(); ++c) captions << lv1->headerItem()->text(c);
  lines << captions.join(';');
  for (int i = 0; i < lv1->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lv1->topLevelItem(i);
    QString line = item->text(0);
    for (int c = 1; c < item->columnCount(); ++c) line += ";" + item->text(c);
    lines << line;
  }
  return lines;
}

void TformHistory::BtnSaveClick() {
  // The test hook, when set, replaces the dialog; an empty path, as when the dialog is cancelled,
  // writes nothing.
  const QString path = FAskSaveFileName ? FAskSaveFileName() : QFileDialog::getSaveFileName(this);
  if (path.isEmpty()) return;
  // Every line ends in CRLF, the last one too, and the text is converted from UTF-8 to code page
  // 1251 before writing.
  const std::string bytes = Utf8ToCp1251((TableLines().join("\r\n") + "\r\n").toStdString());
  QFile file(path);
  // A failed open, or a write that returns fewer bytes than were given, shows the file's error
  // string.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    QMessageBox::critical(this, QString(), file.errorString());
    return;
  }
}
