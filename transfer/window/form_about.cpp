/*
 * Builds the About dialog: a standard information icon beside the program name and version, and an
 * OK button that accepts the dialog. Every widget and layout ends up owned by the dialog, so Qt
 * deletes them with it.
 */
#include "transfer/window/form_about.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("FormAbout");
  setWindowTitle("О программе");
  auto* picture = new QLabel(this);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
  auto* text = new QLabel(
      "Программа перекачивания истории Korvant в БД MySQL\nверсия 1.0.007", this);
  auto* Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(picture);
  // Stretch 1 gives the spare width to the text rather than the icon.
  row->addWidget(text, 1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(row);
  all->addWidget(Button1, 0, Qt::AlignRight);
}
