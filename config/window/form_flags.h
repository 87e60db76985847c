#pragma once
// TformFlags: the panel's event flags: for every input and the external power,
// whether its event was triggered and whether it was restored since the flags
// were last reset, as circles under a strip of column headers, and a button
// that resets the flags in the panel. The page is only read, never written.
#include <array>
#include <span>

#include "config/window/form_incl.h"
#include "config/session/page_rows.h"

class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TController;
class TFormTranslator;
class TShape;

class TformFlags : public TformIncl {
  Q_OBJECT
 public:
  static constexpr int kColumnWidth = 64;

  explicit TformFlags(QWidget* owner = nullptr, TPageHost* host = nullptr);

  void ClearPage() override;

  // Every circle white.
  void ClearShapes();
  // The header texts and the columns: one column for a new-line panel, else
  // inputs 1 to 6, input 7 when the Events page's work mode has it (5 or 7),
  // and the power.
  void ArrangeColumns();
  // Reloads the page texts for the active language, then arranges the columns.
  void UpdateStrings();
  // Gives the reset to the command loop (only while there is one).
  void btnRSTClick();

  QGroupBox* GroupBox1;       // "Флаги"
  QTableWidget* StringGrid1;  // the column headers: inputs 1 to 7, power
  // Circles of flag item k + 1 (item 7 is the power, item 8 input 7):
  // triggered (shs1..shs8) and restored (shv1..shv8). White: clear; lime: set.
  std::array<TShape*, 8> shs{}, shv{};
  QLabel* Label2;  // row of the triggering circles
  QLabel* Label1;  // row of the restore circles
  QLabel *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10;  // the notes
  QPushButton* btnRST;  // resets the flags
  QLabel* lbbtnRST;
  TFormTranslator* siLang1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Puts a circle under header column `Column`.
  void PlaceCircle(TShape* Circle, int Row, int Column);
  void FitHeader();

  QGridLayout* FCircles = nullptr;  // header strip and circles
  QString strenter[7];              // "Вход 1".."Вход 7"
  QString strpower;                 // "Питание"
};
