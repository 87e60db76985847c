#pragma once
// TformHistory: the History page. Shows the panel's event history 32 records
// at a time, newest first; pages back and forth through the ring, erases it,
// saves the table as text and opens a record's position on a web map. The
// reads themselves are the controller's (command loop).
#include <atomic>
#include <functional>

#include <QString>
#include <QUrl>

#include "config/window/form_incl.h"
#include "config/session/page_rows.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TFormTranslator;

class TformHistory : public TformIncl {
  Q_OBJECT
 public:
  explicit TformHistory(QWidget* owner = nullptr, TPageHost* host = nullptr);

  void ClearPage() override;  // empties the table only
  // Columns for the connected panel: one input column on a new-line panel,
  // six otherwise.
  Q_INVOKABLE void FormShow();
  void SetNewLineColumns(bool newLine);

  void OlderPageClick();
  void NewerPageClick();
  void EraseHistoryClick();   // after three confirmations
  void SyncReadPointClick();  // "+nspoint"
  void OpenMapClick();        // the selected record's position, by map link
  void BtnSaveClick();        // table as ";"-separated text

  // The table as text: the captions line, then one line per row.
  QStringList TableLines() const;
  // The selected row's position on a web map; empty when there is none.
  QUrl MapLink() const;

  QToolButton* RzToolButton1;  // "Назад": older page
  QToolButton* RzToolButton2;  // "Вперёд": newer page
  QToolButton* BtnSave;
  QToolButton* BtnInternet;
  QToolButton* RzToolButton3;  // "Стереть": erase
  QLineEdit* Edit1;            // "nspoint" value
  QPushButton* Button1;        // "+nspoint": write or read the value
  QLabel* lbRPoint;
  QLineEdit* etRPoint;         // read-from override: four hex digits
  QGroupBox* gb;
  QTreeWidget* lv1;            // the history table
  QCheckBox* cbFormat;         // coordinates as degrees, minutes, seconds
  // cbFormat's state for the command loop, which formats rows without
  // waiting for the window's thread.
  bool DmsFormat() const { return FDmsFormat.load(); }
  TFormTranslator* siLang1;

  // Tests replace the dialogs and the browser.
  std::function<QString()> FAskSaveFileName;
  std::function<bool(const QUrl&)> FOpenUrl;

 private:
  void UpdateStrings();
  void SetCommand(uint8_t code);
  bool FNewLineColumns = false;
  std::atomic<bool> FDmsFormat{false};
};
