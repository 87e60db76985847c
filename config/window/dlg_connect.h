#pragma once
// TdlgConnect: asks for the serial port and the connection kind (programming
// cable, or a GSM modem that dials the panel) and remembers the choices in
// section [Connect] of current.ini. One dialog per connect.
//
// The port list comes from the system's serial ports; a USB-to-serial bridge of
// the programming cable (Silicon Labs) is preselected. A device path may also be
// typed into ComPorts, since pseudo-terminals and by-id links are not listed.
#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "platform/serial_ports.h"  // TPortFacts

class TIniFile;
class TPageHost;
class TFormTranslator;

struct TPortEntry {
  QString Name;         // shown and opened: "ttyUSB0" (or a path)
  bool Flagged = false; // the programming cable's bridge: preselected
};

// True for the programming cable's bridge: "SILAB" in the upper-cased driver
// texts (manufacturer, description), or the maker's USB vendor id.
bool IsCableBridge(const TPortFacts& Port);

// The ports of the system (SystemPortFacts), flagged by IsCableBridge.
std::vector<TPortEntry> SystemSerialPorts();

class TdlgConnect : public QDialog {
  Q_OBJECT
 public:
  using TPortLister = std::function<std::vector<TPortEntry>()>;
  // Host opens its help menu for a field's help (nullptr: only the signal).
  explicit TdlgConnect(QWidget* Parent = nullptr, TPortLister Lister = SystemSerialPorts, TPageHost* Host = nullptr);

  // The ports, unsorted, each with its flag.
  std::vector<TPortEntry> FillPortList() const;
  // Refills ComPorts (sorted by name) and selects the first flagged port, or the
  // first port when none is flagged.
  void UpdateCOMListBtnClick();
  void LoadSettings(TIniFile& Ini);  // section [Connect], then LineKindClick
  void SaveSettings(TIniFile& Ini);
  // Enables the controls of the chosen connection kind.
  void LineKindClick();
  // Puts a new number at the top of the number list (at most 10 kept).
  void OKBtnClick();
  // A labelled field's right click: the main window's help context := the
  // field's, and the window's help pop-up menu opens at GlobalPos.
  void cbPhonesContextPopup(int Context, const QPoint& GlobalPos);

  // What the window reads after OK.
  QString PortText() const;   // the whole ComPorts text
  std::string PortName() const;  // ComPorts text up to the first ":"
  bool ModemMode() const;     // rb2 checked
  QString PhoneNumber() const;
  bool WaitRegistration() const;  // cbRegWait
  bool WaitReady() const;         // CheckBox1

  QLabel* Label1;
  QComboBox* ComPorts;
  QToolButton* UpdateCOMListBtn;
  QLabel* Label5;
  QLineEdit* MKeyEdit;
  QLabel* Label3;
  QRadioButton* rb1;
  QCheckBox* CheckBox1;
  QRadioButton* rb2;
  QLabel* Label2;
  QComboBox* cbPhones;
  QLabel* Label4;
  QCheckBox* cbRegWait;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  TFormTranslator* siLang1;

 signals:
  // A labelled field's help was asked for (right click): its help context.
  void HelpContextRequested(int Context, const QPoint& GlobalPos);

 private:
  TPortLister FLister;
  TPageHost* FHost;
};
