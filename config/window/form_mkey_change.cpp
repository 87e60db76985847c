/*
 * Asks for the current and the new master key in two masked fields and, on OK, hands both as
 * standard strings to the sender given at construction. While the sender runs, the dialog marks
 * itself busy, disables its inputs and refuses reject, so neither a second click nor Escape gets
 * through. A box then reports the result.
 */
#include "config/window/form_mkey_change.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

TformMKeyChange::TformMKeyChange(QWidget* Parent, TSender Sender)
    : QDialog(Parent), FSender(std::move(Sender)) {
  setObjectName("formMKeyChange");
  setWindowTitle("Изменение мастер ключа");
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Label1 = new QLabel("Текущее значение", Bevel1);
  Label1->setObjectName("Label1");
  CurMKey = new QLineEdit(Bevel1);
  CurMKey->setObjectName("CurMKey");
  CurMKey->setMaxLength(4);
  Label2 = new QLabel("Новое значение", Bevel1);
  Label2->setObjectName("Label2");
  NewMKey = new QLineEdit(Bevel1);
  NewMKey->setObjectName("NewMKey");
  NewMKey->setMaxLength(4);
  // The keys are secrets: not shown while typed.
  CurMKey->setEchoMode(QLineEdit::Password);
  NewMKey->setEchoMode(QLineEdit::Password);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Отмена", this);
  CancelBtn->setObjectName("CancelBtn");

  auto* fields = new QGridLayout(Bevel1);
  fields->addWidget(Label1, 0, 0);
  fields->addWidget(CurMKey, 0, 1);
  fields->addWidget(Label2, 1, 0);
  fields->addWidget(NewMKey, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Bevel1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  FShowBox = [this](const QString& Text, bool Error) {
    if (Error)
      QMessageBox::critical(this, windowTitle(), Text);
    else
      QMessageBox::information(this, windowTitle(), Text);
  };
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TformMKeyChange::reject() {
  // Escape, Cancel and the close button all come here, and while FSending is set they do nothing.
  if (!FSending) QDialog::reject();
}

void TformMKeyChange::OKBtnClick() {
  if (FSending) return;  // the change is under way
  const QString current = CurMKey->text();
  const QString next = NewMKey->text();
  // Each field takes at most four characters, so the sum is 8 only when both are full: 4 + 4
  // passes, while 4 + 3 is rejected.
  if (current.size() + next.size() != 8) {
    FShowBox("Неверная длина!!!", true);
  } else {
    // The window stays live while the line goes out; the dialog takes no
    // second click and does not close before the answer.
    const auto busy = [this](bool on) {
      FSending = on;
      for (QWidget* w : std::initializer_list<QWidget*>{OKBtn, CancelBtn, CurMKey, NewMKey}) w->setEnabled(!on);
    };
    busy(true);
    bool ok = false;
    try {
      // An empty sender short-circuits to false, and any exception counts as failure, so
      // busy(false) below is always reached.
      ok = FSender && FSender(current.toStdString(), next.toStdString());
    } catch (...) {
      ok = false;
    }
    busy(false);
    if (ok)
      FShowBox("Мастер ключ успешно изменен", false);
    else
      FShowBox("Новое значение мастер ключа сохранить не удалось", true);
  }
  // Reached on every path once FShowBox has returned, so the dialog ends whatever the outcome.
  accept();
}
