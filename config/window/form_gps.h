#pragma once
// TformGPS: the GPS page. The panel's receiver settings (restart of the
// receiver after a time without a position fix, time from the server over
// GPRS), and the groups of a GLONASS/GPS receiver module fitted to some
// panels: how the module is set up at start, which receiver it uses, GPS
// access (the panel passes the line through to the receiver) and the
// receiver's own parameters, exchanged as binary packets (gps_packets.h).
// The module groups are hidden in the form; the feature gates only ever hide
// them further.
#include <atomic>
#include <span>

#include "config/window/form_incl.h"
#include "config/session/page_rows.h"
#include "config/session/gps_packets.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TFormTranslator;

class TformGPS : public TformIncl {
  Q_OBJECT
 public:
  explicit TformGPS(QWidget* owner = nullptr, TPageHost* host = nullptr);

  void LoadSettings(TIniFile& Ini) override;

  // Hides the module groups for a connected new-line panel.
  Q_INVOKABLE void FormShow();
  // lbTsource and cbTsource shown or hidden together.
  void ShowTimeSource(bool Visible);
  // What GPS access looks like on the page: the parameter group enabled and
  // RzButton1 down exactly while access is on.
  void ShowGpsAccess(bool On);
  // The receiver parameters as the spin edits and boxes hold them.
  GpsPacket::TReceiverSettings ReceiverSettings() const;

  // Window's handlers.
  void NoFixRestartClick();
  void ReceiverModeClick();   // any of the three receiver-mode buttons
  void SwitchTimeChange();
  void ModuleSetupChange();
  void GpsAccessClick();      // GPS access on or off (command 37)
  void ReadReceiverClick();   // read the receiver's parameters (command 36)
  void WriteReceiverClick();  // write the receiver's parameters

  QGroupBox* RzGroupBox1;  // "Настройка GPS приемника"
  QCheckBox* CheckBox1;    // restart the receiver after a time without fix
  QLabel* lbTunfix;
  QComboBox* cbTunfix;     // time without fix (always disabled)
  QRadioButton* rbGSt;     // GLONASS set up with the standard settings
  QLabel* lbGSt;
  QRadioButton* rbGNst;    // GLONASS left alone, access to the receiver
  QLabel* lbGNst;
  QLabel* lbTsource;
  QCheckBox* cbTsource;    // time from the server over GPRS
  QGroupBox* RzGroupBox2;  // "Настройка приемника Геос" (never used)
  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* Button1;
  QGroupBox* RzGroupBox5;  // receiver mode of the G1-G1 module
  QRadioButton* g11;       // GLONASS receiver
  QLabel* Label2;
  QRadioButton* g12;       // GPS receiver
  QLabel* Label3;
  QRadioButton* g13;       // automatic
  QLabel* Label4;
  QLabel* Label5;
  QComboBox* cbTunfix2;    // switch receivers after this time without fix
  QGroupBox* RzGroupBox6;  // "Глонасс приемник"
  QComboBox* ComboBox1;    // module set-up: default or changed settings
  QPushButton* RzButton1;  // GPS access switch; stays down while access is on
  QGroupBox* RzGroupBox3;  // the receiver's parameters
  QCheckBox* CheckBox4;    // extrapolation on
  QCheckBox* CheckBox3;    // dynamic filter used
  QLabel* Label8;
  QSpinBox* SpinEdit2;     // extrapolation time, s
  QLabel* Label6;
  QSpinBox* SpinEdit3;     // GDOP mask
  QLabel* Label7;
  QSpinBox* SpinEdit1;     // elevation mask, degrees
  QPushButton* RzButton2;  // read the parameters
  QPushButton* RzButton3;  // write the parameters
  QProgressBar* ProgressBar1;
  TFormTranslator* siLang1;

  // The setting SourceTimeVisible of current.ini, read when the page is created.
  bool FSourceTimeVisible = false;
  // GPS access was switched on and not yet off, over the whole run (a later
  // session's first switch then switches it off). Written by the command loop.
  std::atomic<bool> GpsAccessOn{false};

 protected:
  void showEvent(QShowEvent* event) override;
};
