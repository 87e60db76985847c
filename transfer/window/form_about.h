#pragma once
// About box of Kortrans.
#include <QDialog>

class TFormAbout : public QDialog {
 public:
  explicit TFormAbout(QWidget* parent = nullptr);
};
