#include "transfer/window/form_connect.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/serial_ports.h"
#include "transfer/core/kortrans_settings.h"

std::vector<std::string> ListComPorts() {
  std::vector<std::string> names;
  for (const TPortFacts& port : SystemPortFacts()) names.push_back(port.PortName.toStdString());
  std::sort(names.begin(), names.end());
  return names;
}

TFormConnect::TFormConnect(QWidget* parent) : QDialog(parent) {
  setObjectName("FormConnect");
  setWindowTitle("");
  auto* title = new QLabel("Подключение к Korvant", this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* picture = new QLabel(this);
  picture->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
  ComPorts = new QComboBox(this);
  ComPorts->setObjectName("ComPorts");
  ComPorts->setEditable(true);
  ComPorts->setInsertPolicy(QComboBox::NoInsert);
  ComPorts->setMinimumWidth(180);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* head = new QHBoxLayout;
  head->addWidget(picture);
  head->addWidget(title, 1);
  auto* port = new QHBoxLayout;
  port->addWidget(new QLabel("Com-порт", this));
  port->addWidget(ComPorts, 1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(head);
  all->addLayout(port);
  all->addWidget(buttons);
}

void TFormConnect::LoadPort(const TIniFile& ini) {
  ComPorts->setEditText(QString::fromStdString(ReadComPort(ini)));
}

// The text as it stands, OK or Cancel; reading the file back drops blanks
// around a value anyway.
void TFormConnect::SavePort(TIniFile& ini) const {
  WriteComPort(ini, ComPorts->currentText().toStdString());
}

// Blanks around a device name are never part of it; the first start proposes a
// lone blank, which a port typed into the field would otherwise keep in front.
std::string TFormConnect::PortName() const {
  return ComPorts->currentText().trimmed().toStdString();
}
