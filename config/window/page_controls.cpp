/*
 * Paints TShape as an outlined filled rectangle, keeps a control's default-value hint in a dynamic
 * "Hint" property, and sets radio buttons, including unchecking one in an exclusive set.
 */
#include "config/window/page_controls.h"

#include <QButtonGroup>
#include <QPainter>
#include <QVariant>

void TShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Qt::black);
  p.setBrush(FBrush);
  // The rectangle is shrunk by one pixel so the black outline stays inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SetHint(QObject* Control, const QString& Hint) { Control->setProperty("Hint", Hint); }

QString HintOf(const QObject* Control) { return Control->property("Hint").toString(); }

void SetRadioChecked(QRadioButton* Button, bool Checked) {
  if (Checked || !Button->isChecked()) {
    Button->setChecked(Checked);
    return;
  }
  // Qt refuses to uncheck the checked button of an exclusive set.
  QButtonGroup* group = Button->group();
  const bool groupExclusive = group && group->exclusive();
  // Both kinds of exclusivity are switched off only around the uncheck, then restored to their
  // previous settings.
  if (groupExclusive) group->setExclusive(false);
  const bool exclusive = Button->autoExclusive();
  Button->setAutoExclusive(false);
  Button->setChecked(false);
  Button->setAutoExclusive(exclusive);
  if (groupExclusive) group->setExclusive(true);
}
