#pragma once
// TformCommon: the Common settings page (object number, shift thresholds,
// record interval, route smoothing, power saving, supply voltage, source of
// the position data). Its fields are the rows of CommonFields().
#include <span>

#include <QString>

#include "config/window/form_incl.h"
#include "config/session/page_rows.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TMaskEdit;
class TFormTranslator;

class TformCommon : public TformIncl {
  Q_OBJECT
 public:
  explicit TformCommon(QWidget* owner = nullptr, TPageHost* host = nullptr);

  void ResetHighlight() override;

  // Hides the supply voltage and GLONASS module groups for a new-line panel.
  Q_INVOKABLE void FormShow();

  QLabel* lbetObjNum;
  QLineEdit* etObjNum;
  QLabel* lbetLat;
  QLineEdit* etLat;
  QLabel* lbetLon;
  QLineEdit* etLon;
  QLabel* lbPI;
  QLineEdit* etPI;
  QLabel* lsgl;
  QCheckBox* csgl;
  QGroupBox* RzGroupBox2;  // "Энергосбережение"
  QLabel* lbcb;
  QCheckBox* cb;
  QLabel* lbmodff;
  QCheckBox* cbmodff;
  QLabel* lbGPST;
  QLineEdit* etGPST;
  QLabel* lbSafemodon;
  TMaskEdit* meSafemodon;
  QGroupBox* RzGroupBox3;  // supply voltage
  QRadioButton* rb12;
  QLabel* lb12;
  QRadioButton* rb24;
  QLabel* lb24;
  QGroupBox* RzGroupBox4;  // external GLONASS module
  QRadioButton* rbGlo1;
  QLabel* lbGlo1;
  QRadioButton* rbGlo2;
  QLabel* lbGlo2;
  TFormTranslator* siLang1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
};
