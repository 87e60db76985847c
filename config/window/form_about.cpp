/*
 * Builds the About dialog: a painted banner, a rich-text link label that opens in the system
 * browser, a contact label and an OK button, kept at a fixed size. The captions come from a
 * translation table registered under the dialog's name and applied once the widgets exist. The
 * link caption is the same in both languages, so switching language leaves it unchanged.
 */
#include "config/window/form_about.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "config/window/translation.h"

namespace {

const char* const kWebAddress = "https://korvant.example/";

TTranslationTable AboutTable() {
  // Both %1 take the same string, so the visible text and the link target are always identical.
  const QString link =
      QString("<a href=\"%1\">%1</a>").arg(QString::fromLatin1(kWebAddress));
  TTranslationTable t("FormAbout");
  t.Caption("FormAbout", "О программе", "About")
      .Caption("LinkLabel", link, link)
      .Caption("Label1",
               "Разработчик: Корвант\nг. Москва\nТел.: +7 (495) 000-00-00, +7 (495) 000-00-01",
               "Developer: Korvant\nMoscow\nPhone: +7 (495) 000-00-00, +7 (495) 000-00-01")
      .Caption("Button1", "OK", "OK");
  return t;
}
const TTableRegistrar kRegistrar("FormAbout", &AboutTable);

// Paints the banner on each call: a 360 by 64 pixmap filled with one colour, with a centred white
// 20-point bold caption.
QPixmap Banner() {
  QPixmap pm(360, 64);
  pm.fill(QColor(0x1F, 0x3A, 0x68));
  QPainter p(&pm);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPointSize(20);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, "Korvant-2");
  return pm;
}

}  // namespace

TFormAbout::TFormAbout(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FormAbout");
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(Banner());
  LinkLabel = new QLabel(this);
  LinkLabel->setObjectName("LinkLabel");
  LinkLabel->setTextFormat(Qt::RichText);
  LinkLabel->setOpenExternalLinks(true);
  LinkLabel->setAlignment(Qt::AlignCenter);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Button1 = new QPushButton(this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Image1);
  layout->addWidget(LinkLabel);
  layout->addWidget(Label1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // SetFixedSize gives the dialog its layout's size hint and stops the user from resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(Button1, &QPushButton::clicked, this, [this] { OKClick(); });

  // The table's keys match the object names set above.
  siLang1 = new TFormTranslator(this, "FormAbout", &AboutTable);
  siLang1->Apply();
}
