#pragma once
// Control classes of the settings pages that Qt has no exact counterpart for.
// The walkers of form_incl.h and the output queue's appliers tell them apart
// from the plain Qt classes:
//   plain edit     QLineEdit          mask edit          TMaskEdit
//   spin edit      QSpinBox           check box          QCheckBox
//   radio button   QRadioButton       toolkit radio      TRzRadioButton
//   combo box      QComboBox          extended combo     TComboBoxEx
//   speed button   TSpeedButton       shape              TShape
// A control's default value is its hint (SetHint / HintOf): a text for edits,
// "true"/"false" for check boxes and radio buttons, an item index for combo boxes.
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

// An edit with an input mask; its text keeps the mask's literal characters.
class TMaskEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TMaskEdit(QWidget* Parent = nullptr) : QLineEdit(Parent) {}
};

// A combo box whose index is read from settings files but never written.
class TComboBoxEx : public QComboBox {
  Q_OBJECT
 public:
  explicit TComboBoxEx(QWidget* Parent = nullptr) : QComboBox(Parent) {}
};

// A radio button that clearing and highlight reset leave alone.
class TRzRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit TRzRadioButton(QWidget* Parent = nullptr) : QRadioButton(Parent) {}
};

// A button that stays down (checked) until pressed again.
class TSpeedButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TSpeedButton(QWidget* Parent = nullptr) : QToolButton(Parent) {
    setCheckable(true);
  }
};

// A filled rectangle used as a coloured indicator.
class TShape : public QWidget {
  Q_OBJECT
 public:
  explicit TShape(QWidget* Parent = nullptr) : QWidget(Parent) {}
  QColor BrushColor() const { return FBrush; }
  void SetBrushColor(const QColor& C) { FBrush = C; update(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor FBrush = Qt::white;
};

// The default-value hint of a control (kept apart from its tool tip).
void SetHint(QObject* Control, const QString& Hint);
QString HintOf(const QObject* Control);

// Sets a radio button's state the way the pages expect: unchecking works even for
// the checked button of an exclusive group.
void SetRadioChecked(QRadioButton* Button, bool Checked);
