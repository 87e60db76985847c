#pragma once
// TformEvents: the events and outputs page: which input events go into the
// history and set flags, the work mode 1 to 7 and what each mode brings, the
// alarm phones, the analog inputs and the outputs.
#include <array>
#include <span>

#include "config/form_incl.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class TFormTranslator;

// The Events page's rows, in the order they are built.
std::span<const TFieldRow> EventsFields();

class TformEvents : public TformIncl {
  Q_OBJECT
 public:
  explicit TformEvents(QWidget* owner = nullptr);

  // The two check boxes of one input (1..7) in the flag table / the history table.
  void SetFlagRowEnabled(int Row, bool Enabled);
  void SetHistoryRowEnabled(int Row, bool Enabled);
  // The checked work mode 1..7, 0 when none is checked.
  int WorkMode() const;

  // Work mode buttons RadioButton1..RadioButton7 ("Режим 1".."Режим 7") and their labels.
  QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4, *RadioButton5, *RadioButton6,
      *RadioButton7;
  QLabel *lbrb1, *lbrb2, *lbrb3, *lbrb4, *lbrb5, *lbrb6, *lbrb7;
  // Event tables, index 0 = input 1 .. index 6 = power: history triggering and
  // restore (cbHS, cbHV), flag triggering and restore (cbFS, cbFV).
  std::array<QCheckBox*, 7> cbHS{}, cbHV{}, cbFS{}, cbFV{};
  TFormTranslator* siLang1;

  std::array<QRadioButton*, 7> ModeButtons() const {
    return {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5, RadioButton6, RadioButton7};
  }
};
