/*
 * Builds the key entry dialog: an edit that takes only hexadecimal input, is shown in upper case
 * and is limited to kKeyLength characters, a read button, and OK/Cancel. Its captions come from
 * the formDKeys translation table registered here. OK checks the length before accepting, and the
 * read button only forwards to OnReadKey, which the owner sets. Messages go through FShowBox.
 * UpdateStrings reloads the two message fragments at construction and on every language change, so
 * OKBtnClick always uses the active language.
 */
#include "config/window/form_dkeys.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/window/form_incl.h"
#include "config/window/translation.h"

namespace {

// The caption keys are the object names set in the constructor; the two Add entries are plain
// strings read back through Str in UpdateStrings.
TTranslationTable DKeysTable() {
  TTranslationTable t("formDKeys");
  t.Caption("formDKeys", "Ключ", "Key")
      .Caption("GroupBox1", "Ключ №", "Key №")
      .Caption("Label1", "Ключ", "Key")
      .Caption("Button1", "Считать", "Read")
      .Caption("OKBtn", "OK", "OK")
      .Caption("CancelBtn", "Cancel", "Cancel")
      .Add("strmes1", "Длина ключа должна быть равна", "Key length should be equal to")
      .Add("strmes2", "символам", "symbols");
  return t;
}
const TTableRegistrar kRegistrar("formDKeys", &DKeysTable);

}  // namespace

TformDKeys::TformDKeys(QWidget* Parent) : QDialog(Parent) {
  setObjectName("formDKeys");
  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName("GroupBox1");
  Label1 = new QLabel(GroupBox1);
  Label1->setObjectName("Label1");
  etKey = new QLineEdit(GroupBox1);
  etKey->setObjectName("etKey");
  SetTypingLimit(etKey, kKeyLength);
  TInputController::AttachHexFilter(etKey);
  // Shown in upper case, whoever set the text.
  connect(etKey, &QLineEdit::textChanged, etKey, [this](const QString& text) {
    const QString upper = text.toUpper();
    // Returning when the text is already upper case ends the loop, since setText below emits
    // textChanged again.
    if (upper == text) return;
    // The cursor is saved because setText moves it to the end. Upper-casing hex digits keeps the
    // length, so the old position stays valid.
    const int cursor = etKey->cursorPosition();
    etKey->setText(upper);
    etKey->setCursorPosition(cursor);
  });
  // Sixteen digits fit without scrolling.
  etKey->setMinimumWidth(etKey->fontMetrics().horizontalAdvance(QString(kKeyLength + 2, 'W')));
  Button1 = new QPushButton(GroupBox1);
  Button1->setObjectName("Button1");
  // OK is the only default button, so Enter in the edit goes to OK and not to the read button.
  Button1->setAutoDefault(false);
  OKBtn = new QPushButton(this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);

  auto* fields = new QGridLayout(GroupBox1);
  fields->addWidget(Label1, 0, 0);
  fields->addWidget(etKey, 0, 1);
  fields->addWidget(Button1, 0, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border

  // This default shows the message over the dialog with the dialog's own title.
  FShowBox = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button1, &QPushButton::clicked, this, [this] { ReadKeyClick(); });

  siLang1 = new TFormTranslator(this, "formDKeys", &DKeysTable);
  siLang1->Apply();
  connect(siLang1, &TFormTranslator::ChangeLanguage, this, [this] { UpdateStrings(); });
  // Called once here so strmes1 and strmes2 are filled before any language change signal arrives.
  UpdateStrings();
}

void TformDKeys::UpdateStrings() {
  strmes1 = siLang1->Str("strmes1");
  strmes2 = siLang1->Str("strmes2");
}

void TformDKeys::OKBtnClick() {
  // A code set by the program is never cut, so a longer one is refused too.
  if (etKey->text().size() != kKeyLength) {
    // With a key length of 16, the message reads strmes1, then "16", then strmes2, joined by
    // spaces, in the active language.
    FShowBox(strmes1 + " " + QString::number(kKeyLength) + " " + strmes2);
    return;
  }
  accept();
}

void TformDKeys::ReadKeyClick() {
  // With no OnReadKey set, the button does nothing.
  if (OnReadKey) OnReadKey();
}
