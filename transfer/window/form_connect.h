#pragma once
// The COM port dialog of Kortrans: one combo box of ports (free text allowed),
// OK and Cancel. The port chosen last is kept in Kortrans.ini.
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class TIniFile;

// Serial ports of this computer, by name ("ttyS0", "ttyUSB0"), sorted as text.
std::vector<std::string> ListComPorts();

class TFormConnect : public QDialog {
 public:
  explicit TFormConnect(QWidget* parent = nullptr);

  void LoadPort(const TIniFile& ini);
  void SavePort(TIniFile& ini) const;  // the combo's text as it stands
  std::string PortName() const;         // the port to open: the text without blanks around it

  QComboBox* ComPorts;
};
