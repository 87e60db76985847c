/*
 * Builds the HEX file dialog of the update from a file and the table model behind its grid. The
 * browse button takes a path from the FChooseFile hook or a file dialog, puts it in etPath and
 * passes it to LoadFile. LoadFile clears the previous image, reads the file whole and runs
 * ParseIntelHex on it. A parsed image is kept in FImage and the model points at it, so the grid
 * shows its rows. Any failure leaves FValid false and the grid empty, and Refuse shows a message
 * from the translated table, which is registered at load and also used by the dialog's translator.
 */
#include "config/window/form_update_hex_file.h"

#include <algorithm>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "config/window/translation.h"

TformUpdateInsertion* formUpdateInsertion = nullptr;

namespace {

// The dialog's strings in Russian and English; the ids whose text holds %1 get the failing line
// number in RefusalText.
TTranslationTable UpdateInsertionTable() {
  TTranslationTable t("formUpdateInsertion");
  t.Caption("formUpdateInsertion", "Обновление версии прошивки", "Firmware version update")
      .Caption("RzGroupBox1", "Выберите файл с прошивкой", "Select firmware file")
      .Caption("Label1", "Путь к файлу:", "Path to file:")
      .Add("openHexTitle", "Открыть", "Open")
      .Add("strRefused", "Файл не принят, ничего не будет отправлено в панель:",
           "The file is refused, nothing will be sent to the panel:")
      .Add("strUnreadable", "файл не читается.", "the file cannot be read.")
      .Add("strSyntax", "строка %1 не является записью HEX.", "line %1 is not a HEX record.")
      .Add("strChecksum", "неверная контрольная сумма в строке %1.", "wrong checksum in line %1.")
      .Add("strRecordType", "неизвестный тип записи в строке %1.", "unknown record type in line %1.")
      .Add("strGap", "пропуск в адресах перед строкой %1.", "a gap in the addresses before line %1.")
      .Add("strNoData", "в файле нет данных прошивки.", "the file holds no firmware data.")
      .Add("strNoGrid", "Файл не прочитан: выберите его кнопкой обзора.",
           "No file has been read: choose it with the browse button.")
      .Add("strNoEnd", "нет записи конца файла после строки %1 (файл обрезан).",
           "no end-of-file record after line %1 (the file is cut off).");
  return t;
}
const TTableRegistrar kRegistrar("formUpdateInsertion", &UpdateInsertionTable);

// Upper-case hex padded with zeros to the width: Hex(10, 2) gives "0A", Hex(17, 4) gives "0011".
QString Hex(unsigned v, int digits) { return QString("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

// ---------------------------------------------------------------- grid

void THexGridModel::SetImage(const THexImage* image) {
  // The reset makes the view ask rowCount and every cell again. The model does not own the image,
  // so the pointer must stay valid while it is set; the dialog only passes its own FImage or
  // nullptr.
  beginResetModel();
  FImage = image;
  endResetModel();
}

int THexGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // One heading row plus one row per image row, never fewer than 9: no image gives 9 rows, 20
  // image rows give 21.
  const int rows = FImage ? static_cast<int>(FImage->rows.size()) : 0;
  return std::max(9, rows + 1);
}

int THexGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 17; }

QString THexGridModel::Cell(int column, int row) const {
  // Row 0 is the heading: column c shows c - 1 in two digits, so columns 1 to 16 read "00" to
  // "0F", and column 0 stays blank.
  if (row == 0) return column == 0 ? QString() : Hex(static_cast<unsigned>(column - 1), 2);
  const size_t n = static_cast<size_t>(row - 1);
  // Rows past the image are blank, except that an empty grid still shows address "0000" in row 1.
  if (!FImage || n >= FImage->rows.size()) return column == 0 && row == 1 ? Hex(0, 4) : QString();
  // Grid row 18 is image row n = 17, so column 0 shows "0011" and column c shows byte c - 1 of
  // that row.
  return column == 0 ? Hex(static_cast<unsigned>(n), 4) : Hex(FImage->rows[n][static_cast<size_t>(column - 1)], 2);
}

QVariant THexGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return Cell(index.column(), index.row());
  // The first row and column are the grid's fixed ones.
  if (role == Qt::BackgroundRole && (index.row() == 0 || index.column() == 0))
    return QApplication::palette().button();
  if (role == Qt::TextAlignmentRole) return Qt::AlignCenter;
  return {};
}

// ---------------------------------------------------------------- dialog

TformUpdateInsertion::TformUpdateInsertion(QWidget* parent) : QDialog(parent) {
  // The global points at the newest dialog; the destructor clears it only while it still points
  // here.
  formUpdateInsertion = this;
  setObjectName("formUpdateInsertion");
  RzGroupBox1 = new QGroupBox(this);
  RzGroupBox1->setObjectName("RzGroupBox1");
  Label1 = new QLabel(RzGroupBox1);
  Label1->setObjectName("Label1");
  etPath = new QLineEdit(RzGroupBox1);
  etPath->setObjectName("etPath");
  RzBitBtn1 = new QPushButton(RzGroupBox1);
  RzBitBtn1->setObjectName("RzBitBtn1");
  RzBitBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  auto* fileRow = new QHBoxLayout(RzGroupBox1);
  fileRow->addWidget(Label1);
  fileRow->addWidget(etPath, 1);
  fileRow->addWidget(RzBitBtn1);

  sgHex = new QTableView(this);
  sgHex->setObjectName("sgHex");
  FGrid = new THexGridModel(sgHex);
  sgHex->setModel(FGrid);
  sgHex->horizontalHeader()->hide();
  sgHex->verticalHeader()->hide();
  // Columns as wide as their widest text (the address's four hex digits, a
  // byte's two) in the grid's font, rows as high as a line of it; 35 and 17
  // pixels at the least.
  const QFontMetrics metrics(sgHex->font());
  int digit = 0;
  for (QChar c : QStringLiteral("0123456789ABCDEF")) digit = std::max(digit, metrics.horizontalAdvance(c));
  // For example, a focus-frame margin of 1 gives 2 * (1 + 1) + 3 = 7 pixels. With 8-pixel digits a
  // byte column is max(35, 23) = 35 wide.
  const int margin = 2 * (sgHex->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, sgHex) + 1) + 3;
  const int byteWidth = std::max(35, 2 * digit + margin);
  const int rowHeight = std::max(17, metrics.height() + 2);
  sgHex->horizontalHeader()->setMinimumSectionSize(1);
  sgHex->horizontalHeader()->setDefaultSectionSize(byteWidth);
  // The address column needs four digits: 4 * 8 + 7 = 39 pixels in that example.
  sgHex->setColumnWidth(0, std::max(byteWidth, 4 * digit + margin));
  sgHex->verticalHeader()->setMinimumSectionSize(1);
  sgHex->verticalHeader()->setDefaultSectionSize(rowHeight);
  sgHex->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgHex->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgHex->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  const int frame = 2 * sgHex->frameWidth();
  // The minimum width fits the address column, 16 byte columns, the frame and the always-shown
  // scroll bar. The height fits 9 rows, the model's least row count.
  sgHex->setMinimumSize(sgHex->columnWidth(0) + 16 * byteWidth + frame +
                            sgHex->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sgHex),
                        9 * rowHeight + frame);

  RzDialogButtons1 = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  RzDialogButtons1->setObjectName("RzDialogButtons1");
  connect(RzDialogButtons1, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(RzDialogButtons1, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(RzBitBtn1, &QPushButton::clicked, this, [this] { ChooseFileClick(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RzGroupBox1);
  layout->addWidget(sgHex, 1);
  layout->addWidget(RzDialogButtons1);

  siLang1 = new TFormTranslator(this, "formUpdateInsertion", &UpdateInsertionTable);
  siLang1->Apply();
}

TformUpdateInsertion::~TformUpdateInsertion() {
  if (formUpdateInsertion == this) formUpdateInsertion = nullptr;
}

std::vector<std::vector<uint8_t>> TformUpdateInsertion::GridRows() const {
  std::vector<std::vector<uint8_t>> rows;
  for (const THexRow& row : FImage.rows) rows.emplace_back(row.begin(), row.end());
  // GridRowCount() - 1 is at least 8. A 3-row file gets 5 empty rows added; a file with 8 or more
  // rows keeps exactly its own rows.
  rows.resize(static_cast<size_t>(GridRowCount() - 1));
  return rows;
}

void TformUpdateInsertion::ChooseFileClick() {
  QString path;
  // The test hook replaces the file dialog.
  if (FChooseFile) {
    path = FChooseFile();
  } else {
    QFileDialog openHex(this, siLang1->Str("openHexTitle"), QDir::homePath(), "HEX FILES (*.hex)");
    openHex.setObjectName("openHex");
    openHex.setFileMode(QFileDialog::ExistingFile);
    openHex.setOption(QFileDialog::ReadOnly, false);
    openHex.setSizeGripEnabled(true);
    openHex.selectFile("*.hex");
    if (openHex.exec() == QDialog::Accepted && !openHex.selectedFiles().isEmpty())
      path = openHex.selectedFiles().front();
  }
  // Cancel leaves etPath, the grid and the image already read as they were.
  if (path.isEmpty()) return;
  QCoreApplication::processEvents();
  etPath->setText(path);
  LoadFile(path);
}

bool TformUpdateInsertion::LoadFile(const QString& path) {
  // Everything is cleared first, so a refusal at any later step leaves no image and an empty grid.
  // The grid lets go of FImage before its rows are cleared.
  FValid = false;
  FImage.rows.clear();
  FGrid->SetImage(nullptr);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Refuse(siLang1->Str("strUnreadable"));
    return false;
  }
  const QByteArray text = file.readAll();
  // A read that opened but then failed is refused the same way as a file that would not open.
  if (file.error() != QFileDevice::NoError) {
    Refuse(siLang1->Str("strUnreadable"));
    return false;
  }
  THexParseResult result = ParseIntelHex(std::string_view(text.constData(), static_cast<size_t>(text.size())));
  if (!result.Ok()) {
    Refuse(RefusalText(result));
    return false;
  }
  // The grid is pointed at the member, not at the parse result, so the pointer stays valid after
  // this call returns.
  FImage = std::move(result.image);
  FValid = true;
  // FRefusal is cleared only here, so it holds the last reason until a file is taken.
  FRefusal.clear();
  FGrid->SetImage(&FImage);
  return true;
}

QString TformUpdateInsertion::RefusalText(const THexParseResult& r) const {
  // Syntax errors and any error not listed below fall back to strSyntax.
  const char* id = "strSyntax";
  switch (r.error) {
    case THexError::kChecksum: id = "strChecksum"; break;
    case THexError::kRecordType: id = "strRecordType"; break;
    case THexError::kGap: id = "strGap"; break;
    case THexError::kNoData: id = "strNoData"; break;
    case THexError::kNoEnd: id = "strNoEnd"; break;
    default: break;
  }
  QString text = siLang1->Str(id);
  if (text.contains("%1")) text = text.arg(r.line);
  return text;
}

void TformUpdateInsertion::Refuse(const QString& text) {
  // The refusal is the fixed lead text plus the reason, kept for Refusal() and shown through the
  // test hook when one is set.
  FRefusal = siLang1->Str("strRefused") + " " + text;
  if (FMessageBox)
    FMessageBox(FRefusal);
  else
    QMessageBox::warning(this, windowTitle(), FRefusal);
}
