#include "config/window/terminal_form.h"

#include <QHBoxLayout>

TTerminalForm::TTerminalForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("TerminalForm");
  setWindowTitle("Скрытый терминал (недокументированная фича)");
  Command = new QLineEdit(this);
  Command->setObjectName("Command");
  SendButton = new QPushButton("Послать", this);
  SendButton->setObjectName("SendButton");
  SendButton->setAutoDefault(true);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Command, 1);
  layout->addWidget(SendButton);
  resize(520, 60);
  // Enter in the edit sends, as the default button would.
  connect(Command, &QLineEdit::returnPressed, this, [this] { SendButtonClick(); });
  connect(SendButton, &QPushButton::clicked, this, [this] { SendButtonClick(); });
}

void TTerminalForm::SendButtonClick() {
  // The window stays live while the line waits for its turn and its reply;
  // one line at a time.
  if (!FSender || FSending) return;
  FSending = true;
  SendButton->setEnabled(false);
  struct TDone {
    TTerminalForm* Form;
    ~TDone() {
      Form->FSending = false;
      Form->SendButton->setEnabled(true);
    }
  } done{this};
  FSender(Command->text().toStdString());
}
