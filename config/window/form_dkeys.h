#pragma once
// TformDKeys: the key entry dialog of the Keys page. One Touch Memory key code
// of 16 hexadecimal digits, typed, or read from the key presented to the
// panel's reader (the code comes back through the output queue while the
// dialog is open).
#include <functional>

#include <QDialog>
#include <QString>

#include "config/session/page_rows.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFormTranslator;

class TformDKeys : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kKeyLength = KeyRows::kKeyLength;

  explicit TformDKeys(QWidget* Parent = nullptr);

  // OK: closes only with a code of exactly kKeyLength characters.
  void OKBtnClick();
  // "Считать": asks the panel for the presented key (OnReadKey).
  void ReadKeyClick();
  // Reloads the dialog's named texts for the active language.
  void UpdateStrings();

  QGroupBox* GroupBox1;  // "Ключ №"
  QLabel* Label1;        // label of etKey
  QLineEdit* etKey;      // the key code, upper case
  QPushButton* Button1;  // "Считать"
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  TFormTranslator* siLang1;
  QString strmes1;  // "Длина ключа должна быть равна"
  QString strmes2;  // "символам"

  // What "Считать" does (the Keys page hands the request to the command loop).
  std::function<void()> OnReadKey;
  // Shows a message over the dialog; tests replace it.
  std::function<void(const QString&)> FShowBox;
};
