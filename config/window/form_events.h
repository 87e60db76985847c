#pragma once
// TformEvents: the events and outputs page: which input events go into the
// history and set flags, the work mode 1 to 7 and what each mode brings, the
// alarm phones, the analog inputs, output 1 in the dispatcher link, the manual
// outputs and the key fobs of the radio module.
//
// Its controls are the rows of EventsFields(); what depends on the work mode,
// the analog sensors and the panel's line format is the page's own layout code
// (UpdateInputLayout, SetAnalogLayout, ApplyLineLayout), kept in this file; the
// rules UpdateInputLayout applies are EventsInputLayout (events_layout.h).
// The exchange with the panel is in events_exchange.cpp, the outputs and key
// fobs in outputs_fobs.cpp.
#include <array>
#include <span>
#include <vector>

#include <QString>

#include "config/session/firmware_condition.h"
#include "config/window/form_incl.h"
#include "config/session/page_rows.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TMaskEdit;
class TFormTranslator;

struct TEventsLayout;
struct TEventsLayoutState;
struct TEventsSnapshot;
class TformEvents : public TformIncl {
  Q_OBJECT
 public:
  explicit TformEvents(QWidget* owner = nullptr, TPageHost* host = nullptr);

  // ---- page operations ----
  void ResetHighlight() override;            // and the alarm phones normalised
  void LoadSettings(TIniFile& Ini) override; // hidden modes fall back to mode 1
  void LoadDefaults() override;

  // ---- what other code calls ----
  // The two check boxes of one input (1..7) in the flag table / the history table.
  void SetFlagRowEnabled(int Row, bool Enabled);
  void SetHistoryRowEnabled(int Row, bool Enabled);
  // The checked work mode 1..7, 0 when none is checked.
  int WorkMode() const;
  // The analog input layout shown: 1, 2 or 3 (0: none).
  int AnalogLayout() const;
  // What a write of the page sends, as the page holds it now.
  TEventsSnapshot Snapshot() const;
  // Shows the pair of analog mode lists of layout 1, 2 or 3; another value changes nothing.
  void SetAnalogLayout(int Layout);
  // Applies the rules of the work mode, the analog sensors and the panel line.
  void UpdateInputLayout();
  // The panel the gates last ran for: the page shows nothing that panel does
  // not support. Until the first connection the page assumes no limits.
  void SetPanel(const TPanelIdentity& Panel);
  // The new-line layout (only input 1 of each event table, no mode, analog,
  // key-fob, output, blocking or dispatcher groups) for a new-line panel; the
  // full layout back for any other.
  void ApplyLineLayout(bool NewLine);
  // The mode 6 table rule for one of its lists (Reg6CB3..Reg6CB6, Reg6SAB).
  void Mode6ListChange(QComboBox* Sender);
  // Index of the key-fob list item that reads Text, 0 when there is none.
  int GenTrIndexOf(const QString& Text) const;
  // Input 1..6 the key-fob list item at Index names, 0 for "Отключено".
  int GenTrInputAt(int Index) const;
  // Input rows 2..6 of both tables: labels and check boxes.
  void SetInputRowVisible(int Row, bool Visible);
  // The Keys page's Touch Memory box and its label (nullptr without that page).
  QCheckBox* KeysTouchBox() const;
  QLabel* KeysTouchLabel() const;
  // The page's own texts in the active language.
  QString Text(const char* Id) const;

  // Shows the page's new-line layout when a new-line panel is connected.
  Q_INVOKABLE void FormShow();

  // While set, the mode 6 table rule does nothing (the read fills the table).
  bool FReg6Updating = false;

  // ---- controls ----
  // Event tables, index 0 = input 1 .. index 6 = power: history triggering and
  // restore (cbHS, cbHV), flag triggering and restore (cbFS, cbFV), and the
  // labels beside them.
  std::array<QCheckBox*, 7> cbHS{}, cbHV{}, cbFS{}, cbFV{};
  std::array<QLabel*, 7> lbHS{}, lbHV{}, lbFS{}, lbFV{};
  QGroupBox *RzGroupBox1, *RzGroupBox2;  // history and flag event tables
  QLabel *lbSrab, *lbVost, *lbSrab2, *lbVost2;  // column captions: triggering, restore

  QGroupBox* RzGroupBox3;  // "Режимы"
  // Work mode buttons RadioButton1..RadioButton7 ("Режим 1".."Режим 7") and their labels.
  QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4, *RadioButton5, *RadioButton6,
      *RadioButton7;
  QLabel *lbrb1, *lbrb2, *lbrb3, *lbrb4, *lbrb5, *lbrb6, *lbrb7;
  QLabel* lbIdentTime;
  TMaskEdit* meIdentTime;
  QLabel* lb6Reg;  // passenger-flow note, never shown
  QGroupBox* gbNot7Reg;  // motion sensor of modes 4 and 5
  QLabel *lbFeedTime, *lbFeedPause, *lbIdent;
  TMaskEdit *meFeedTime, *meFeedPause, *meIdent;
  QGroupBox* rgInvers;  // output 1 inversion
  QRadioButton *rbInvOff, *rbInvOn;
  QLabel *lbInvOff, *lbInvOn;
  QLabel* Label11;  // which input the motion sensor is on
  QGroupBox* gb6Reg;  // mode 6 input table
  // Mode 6 table, index = input 1..6 (index 0 unused): purpose and delay.
  std::array<QComboBox*, 7> Reg6CB{};
  std::array<QLineEdit*, 7> Reg6ED{};
  QComboBox* Reg6SAB;  // sabotage input
  QLineEdit* Reg6EDSAB;
  QGroupBox* gb7Reg;  // motion sensor of mode 7
  QLabel *lb71, *lb72, *lb73, *lb74;
  TMaskEdit *me71, *me72;
  QComboBox *cb73, *cb74;
  QGroupBox* gbOut;  // manual outputs
  QLabel *lbcb1, *lbcb2, *lbbtnSET;
  QCheckBox *CheckBox1, *CheckBox2;
  QPushButton* btnSET;
  QGroupBox* RzGroupBox4;  // alarm phones
  QLabel *lbp1, *lbp2;
  QLineEdit *etPhone1, *etPhone2;
  QComboBox *cb1, *cb2;  // how an alarm reaches phone 1 / 2
  QGroupBox* Panel1;     // how the two phones combine
  QRadioButton *num1rb1, *num1rb2;  // AND, OR
  QGroupBox* rgBlock;  // blocking by output 1
  QRadioButton *rbBlock1, *rbBlock2, *rbBlock3;  // block, unblock, automatic
  QLabel *lbBlock1, *lbBlock2, *lbBlock3;
  QGroupBox* gbDisound;  // output 1 in the dispatcher link
  QLabel *lbDisound1, *lbDisound2, *lbDisound3;
  TMaskEdit* meDisound;
  QGroupBox* RzGroupBox10;  // analog input modes
  QLabel *lbAn1, *lbAn2;
  // Analog mode lists: cbAn<input><layout>.
  QComboBox *cbAn11, *cbAn12, *cbAn13, *cbAn21, *cbAn22, *cbAn23;
  QGroupBox* RzGroupBox5;  // key fobs of the radio module
  QLabel* lbGenTr;
  QComboBox* cbGenTr;
  QPushButton *btnAdd, *btnDel;
  TFormTranslator* siLang1;

  std::array<QRadioButton*, 7> ModeButtons() const {
    return {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5, RadioButton6, RadioButton7};
  }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BindControls();
  void ArrangeControls();
  void ConnectHandlers();
  void UpdateStrings();
  bool Supports(const TFirmwareCondition& Condition) const;
  void FillAnalogItems(bool WithFrequency);
  void FillFobItems();
  void ShowFobButtons();
  TEventsLayoutState LayoutState() const;
  void ApplyInputLayout(const TEventsLayout& Layout);
  void SetIdentTimeVisible(bool Visible);
  void SetOutput1Enabled(bool Enabled);
  void SetPowerRowVisible(bool Visible);
  void NormalizeAlarmPhone(QLineEdit* Edit, QComboBox* Combo);
  void ApplyReg6Delays();
  void btnAddClick();
  void btnDelClick();
  void btnSETClick();

  std::vector<int> FGenTrItems;  // inputs the key-fob list offers now (0: "Отключено")
  TPanelIdentity FPanel;
  bool FPanelKnown = false;
  bool FLayoutBusy = false;   // UpdateInputLayout runs
  bool FLoading = false;      // settings are being loaded: the layout follows once at the end
  std::vector<std::pair<QLabel*, QWidget*>> FLabelFor;  // a click on the label acts on its control
};
