#pragma once
// TformUpdateInsertion: the HEX file dialog of the firmware update from a
// file. The browse button reads the chosen file whole (intel_hex.h) and shows
// its rows in the grid: 16 bytes a row, the row's address in the first column.
// A file that does not pass the checks is refused with a message naming the
// line; the grid is then empty and nothing can be sent from it. The grid keeps
// the last file read until another is chosen; only the browse button fills it.
#include <cstdint>
#include <functional>
#include <vector>

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>

#include "config/session/intel_hex.h"

class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TFormTranslator;

// The grid's contents: row 0 holds the byte offsets "00".."0F" in columns 1 to
// 16; row r holds the image's row r - 1, its address (page digit and three row
// digits) in column 0. At least 9 rows (row 0 and 8 data rows).
class THexGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetImage(const THexImage* image);  // nullptr: empty grid
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QString Cell(int column, int row) const;  // as the grid shows it

 private:
  const THexImage* FImage = nullptr;
};

class TformUpdateInsertion : public QDialog {
  Q_OBJECT
 public:
  explicit TformUpdateInsertion(QWidget* parent = nullptr);
  ~TformUpdateInsertion() override;

  QGroupBox* RzGroupBox1;
  QLabel* Label1;
  QLineEdit* etPath;
  QPushButton* RzBitBtn1;  // opens the file dialog (openHex)
  QTableView* sgHex;
  THexGridModel* FGrid;
  QDialogButtonBox* RzDialogButtons1;  // OK, Cancel, Help
  TFormTranslator* siLang1;

  // Browse: choose a file and read it into the grid.
  void ChooseFileClick();
  // Reads `path` whole; on a refusal the grid is emptied and the message shown.
  bool LoadFile(const QString& path);

  // The image the grid holds (valid only after a file passed the checks).
  bool ImageValid() const { return FValid; }
  const THexImage& Image() const { return FImage; }
  int GridRowCount() const { return FGrid->rowCount(); }
  // The grid's data rows as the update sends them: the file's rows, then the
  // empty rows of a grid that holds fewer than 8 (they add no bytes to a block).
  std::vector<std::vector<uint8_t>> GridRows() const;
  // Why the last file was refused (empty when it was taken).
  const QString& Refusal() const { return FRefusal; }

  // ---- tests ----
  // Stands in for the open dialog: the chosen file, or empty for Cancel.
  std::function<QString()> FChooseFile;
  // Shows a refusal (empty: a modal warning box).
  std::function<void(const QString&)> FMessageBox;

 private:
  QString RefusalText(const THexParseResult& r) const;
  void Refuse(const QString& text);

  THexImage FImage;
  bool FValid = false;
  QString FRefusal;
};

extern TformUpdateInsertion* formUpdateInsertion;
