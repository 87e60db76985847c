/*
 * Builds the connect progress dialog: a raised caption panel above a sunken bold status panel,
 * with a hidden accept button and a cancel button centred below them. Its captions come from the
 * translation table registered under the dialog's name. Every cancel path goes through the
 * overridden reject, so the stored cancel action runs before the dialog closes.
 */
#include "config/window/dlg_splash.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "config/window/translation.h"

namespace {

TTranslationTable SplashTable() {
  TTranslationTable t("dlgSplash");
  t.Caption("dlgSplash", "Подключение", "Connection")
      .Caption("Panel1", "Состояние подключения", "Connection status")
      .Caption("Button1", "Button1", "Button1")
      .Caption("CancelBtn", "Отмена", "Cancel");
  return t;
}
const TTableRegistrar kRegistrar("dlgSplash", &SplashTable);

}  // namespace

TdlgSplash::TdlgSplash(QWidget* Parent) : QDialog(Parent) {
  setObjectName("dlgSplash");
  Panel1 = new QLabel(this);
  Panel1->setObjectName("Panel1");
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Raised);
  Panel2 = new QLabel(this);
  Panel2->setObjectName("Panel2");
  Panel2->setAlignment(Qt::AlignCenter);
  Panel2->setFrameShape(QFrame::Panel);
  Panel2->setFrameShadow(QFrame::Sunken);
  // With the fixed-size layout below, the dialog follows its status text's width; this floor keeps
  // it at least 320 pixels wide when the text is short.
  Panel2->setMinimumWidth(320);
  QFont bold = Panel2->font();
  bold.setBold(true);
  Panel2->setFont(bold);
  Button1 = new QPushButton(this);
  Button1->setObjectName("Button1");
  Button1->hide();
  CancelBtn = new QPushButton(this);
  CancelBtn->setObjectName("CancelBtn");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addWidget(Panel2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(CancelBtn);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  // Goes through CancelBtnClick and then reject, so the cancel action runs on this path too.
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

  siLang1 = new TFormTranslator(this, "dlgSplash", &SplashTable);
  siLang1->Apply();
}

void TdlgSplash::CancelBtnClick() { reject(); }

void TdlgSplash::reject() {
  // An unset action is skipped, so the dialog still closes with Cancel.
  if (FCancelAction) FCancelAction();
  QDialog::reject();
}
