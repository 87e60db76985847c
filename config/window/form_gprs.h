#pragma once
// TformGPRS: the GPRS settings page: how the panel reaches its monitoring
// server (GPRS on or off, dial number, access point, user name and password,
// server address and port, the identification password, the modem reboot time)
// and an alternative set of the same settings with the DNS servers of both
// sets. Its fields are the rows of GprsFields().
#include <atomic>
#include <span>

#include <QString>

#include "config/window/form_incl.h"
#include "config/session/page_rows.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFormTranslator;

class TformGPRS : public TformIncl {
  Q_OBJECT
 public:
  explicit TformGPRS(QWidget* owner = nullptr, TPageHost* host = nullptr);

  // The base load, then the first item of cbMRst stands for 10 minutes.
  void LoadSettings(TIniFile& Ini) override;

  // "Дублировать": the main set into the alternative set, whatever the
  // targets' typing limits.
  void DuplicateSetClick();
  // The refusal of a write whose identification password is too short; the
  // box is owned by the main window and the caller waits until it is closed.
  void ShowPasswordError();
  // The typing limit of etIp1: 30 characters for panels that know the DNS
  // servers; otherwise 15, and a longer text is cut to 15 (the older panels
  // hold no more).
  void SetAlternativeIpLimit(bool wide);

  // Minutes of cbMRst's first item: 0 when the page is created, 10 once its
  // settings were loaded. Read by the command loop.
  std::atomic<int> FMRstBase{0};

  QGroupBox* GroupBox3;  // the main set, "GPRS"
  QLabel* lbcb;
  QCheckBox* cbGPRS;
  QLabel* lbTr;
  QCheckBox* cbTr;
  QLabel* lbetGPRSphone;
  QLineEdit* etGPRSphone;
  QLabel* lbetAccessPoint;
  QLineEdit* etAccessPoint;
  QLabel* lbetLoginGPRS;
  QLineEdit* etLoginGPRS;
  QLabel* lbetPswdGPRS;
  QLineEdit* etPswdGPRS;
  QLabel* lbetIp;
  QLineEdit* etIp;
  QLabel* lbetPort;
  QLineEdit* etPort;
  QLabel* lbetPswd;
  QLineEdit* etPswd;
  QLabel* lbMRst;
  QComboBox* cbMRst;
  QLabel* lbDNSAl11;
  QLineEdit* etDNSAl11;
  QLabel* lbDNSAl12;
  QLineEdit* etDNSAl12;
  QGroupBox* GroupBox1;  // "Альтернативные настройки"
  QLabel* lbetGPRSphone1;
  QLineEdit* etGPRSphone1;
  QLabel* lbetAccessPoint1;
  QLineEdit* etAccessPoint1;
  QLabel* lbetLoginGPRS1;
  QLineEdit* etLoginGPRS1;
  QLabel* lbetPswdGPRS1;
  QLineEdit* etPswdGPRS1;
  QLabel* lbetIp1;
  QLineEdit* etIp1;
  QLabel* lbetPort1;
  QLineEdit* etPort1;
  QLabel* lbDNSAl21;
  QLineEdit* etDNSAl21;
  QLabel* lbDNSAl22;
  QLineEdit* etDNSAl22;
  QPushButton* Button1;  // "Дублировать"
  TFormTranslator* siLang1;

 private:
  void etPswdChange();
};
