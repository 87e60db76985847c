#include "config/window/f_param.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "config/window/translation.h"

namespace {

TTranslationTable ParamTable() {
  TTranslationTable t("fParam");
  t.Caption("fParam", "Настройка параметров", "Parameters setup")
      .Caption("Label24", "Выберите язык:", "Select language:")
      .Items("cbLanguage", {"Русский", "English"}, {"Russian", "English"})
      .Caption("Button1", "OK", "OK");
  AddSharedTexts(t, false);
  return t;
}
const TTableRegistrar kRegistrar("fParam", &ParamTable);

}  // namespace

TfParam::TfParam(QWidget* Parent) : QDialog(Parent) {
  setObjectName("fParam");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  Label24 = new QLabel(this);
  Label24->setObjectName("Label24");
  cbLanguage = new QComboBox(this);
  cbLanguage->setObjectName("cbLanguage");
  cbLanguage->addItems({QString(), QString()});
  Button1 = new QPushButton(this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label24);
  layout->addWidget(cbLanguage);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  layout->addLayout(buttons);

  // Only a choice of the user switches (not a selection set by code).
  connect(cbLanguage, &QComboBox::activated, this, [this] { cbLanguageChange(); });
  connect(Button1, &QPushButton::clicked, this, [this] { OKClick(); });

  siLang1 = new TFormTranslator(this, "fParam", &ParamTable);
  siLang1->Apply();
  connect(siLang1, &TFormTranslator::ChangeLanguage, this, [this] { UpdateStrings(); });
  UpdateStrings();
}

void TfParam::UpdateStrings() {
  // The shared message texts, as this dialog's table holds them (the language
  // file may have changed them); each language's set is replaced as a whole,
  // so a worker thread never sees one half replaced.
  ReloadSharedTexts();
  FitToContents();
}

void TfParam::FitToContents() {
  // A fixed size that holds the controls and the whole title beside the title
  // bar's icon and buttons (about one bar height each), in the title's bold face.
  QFont titleFont = font();
  titleFont.setBold(true);
  const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 4 * titleBar;
  const QSize contents = layout()->sizeHint();
  setFixedSize(std::max(contents.width(), titleWidth), contents.height());
}

void TfParam::cbLanguageChange() {
  const int n = cbLanguage->currentIndex() + 1;
  if (n < 1) return;
  try {
    TLangDispatcher::Instance().SetActiveLanguage(n);
  } catch (...) {
    return;  // a failed switch keeps the stored language
  }
  emit LanguageSelected(n);
}
