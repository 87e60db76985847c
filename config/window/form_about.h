#pragma once
// TFormAbout: the About box with the maker's address and contacts.
#include <QDialog>
#include <QLabel>
#include <QPushButton>

class TFormTranslator;

class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAbout(QWidget* Parent = nullptr);
  void OKClick() { accept(); }

  QLabel* Image1;
  QLabel* LinkLabel;   // opens the maker's web address
  QLabel* Label1;      // name, city, telephone numbers
  QPushButton* Button1;
  TFormTranslator* siLang1;
};
