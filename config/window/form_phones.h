#pragma once
// TformPhones: the engineering numbers page: the ten engineering phone
// numbers, the switch that enables them, and the dispatcher link (off,
// permanently on, or on for a time). Its fields are the rows of PhonesFields();
// the numbers stand in the grid SG1 and in the settings section EnPhones.
#include <span>

#include <QString>
#include <QStringList>

#include "config/window/form_incl.h"
#include "config/session/page_rows.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class TFormTranslator;

class TformPhones : public TformIncl {
  Q_OBJECT
 public:
  static constexpr int kNumbers = PhoneRows::kNumbers;
  static constexpr int kNumberLength = 30; // characters that may be typed into a number

  explicit TformPhones(QWidget* owner = nullptr, TPageHost* host = nullptr);

  void ClearPage() override;
  void ResetHighlight() override;
  void LoadSettings(TIniFile& Ini) override;
  void SaveSettings(TIniFile& Ini) override;
  void LoadDefaults() override;

  // Header row, row numbers, and empty numbers.
  void InitPhoneGrid();
  // The dispatcher link controls follow the switch and the chosen mode.
  void UpdateDispatchControls();
  // Rewrites the header row in the active language.
  void UpdateStrings();
  Q_INVOKABLE void FormShow();

  // Number n (1 to 10) as the grid holds it.
  QString Number(int n) const;
  QStringList Numbers() const;
  void SetNumber(int n, const QString& text);
  // Colours the row number of number n with the result of its exchange.
  void HighlightNumber(int n, bool ok);
  QColor NumberLabelColor(int n) const;

  QGroupBox* RzGroupBox1;  // " Инженерные номера "
  QLabel* lbPhones;
  QCheckBox* cbPhones;
  QLabel* Label1;  // "Номера", heads the grid
  QTableWidget* SG1;  // column 0 the row number, column 1 the number; row 0 the header
  QGroupBox* RzRadioGroup1;  // "Диспетчерская связь"
  QRadioButton* rbDispOff;
  QRadioButton* rbDispOn;
  QRadioButton* rbDispOnTime;
  QLineEdit* etTime;  // the time of "Включена на время", 1 to 254
  TFormTranslator* siLang1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildGrid();
  void SetTimeEnabled(bool enabled);
};
