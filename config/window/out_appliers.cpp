/*
 * Turns queued output elements into changes on the window's Qt objects. DrainOutQueue pops
 * elements one at a time and passes each to ApplyOutElement, which casts it by its kind and hands
 * it to one applier. Each applier chooses its action from the target's runtime Qt class and reads
 * the element's text as a number, a Boolean (OutTextToBool), a colour (StringToColor) or a command
 * word. A failed conversion throws and costs only that element. The box shown for kind 9 can be
 * swapped through one function-local hook.
 */
#include "config/window/out_appliers.h"

#include <stdexcept>
#include <utility>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "config/window/page_controls.h"

namespace {

// The text is trimmed first, so " 12 " gives 12. An empty or non-numeric text throws
// invalid_argument, which DrainOutQueue catches, dropping just that element.
int ToInt(const QString& Text) {
  bool ok = false;
  const int v = Text.trimmed().toInt(&ok);
  if (!ok) throw std::invalid_argument("'" + Text.toStdString() + "' is not a valid integer value");
  return v;
}

// A plain-text memo takes the line as it is. A rich-text edit gets it HTML-escaped, so "<b>" shows
// literally instead of being read as markup. Any other widget is ignored.
void AppendLine(QWidget* Memo, const QString& Text) {
  if (auto* p = qobject_cast<QPlainTextEdit*>(Memo))
    p->appendPlainText(Text);
  else if (auto* t = qobject_cast<QTextEdit*>(Memo))
    t->append(Text.toHtmlEscaped());
}

// Both the Base and Window roles are set, so edits and other widgets alike change colour.
// autoFillBackground makes widgets that do not paint their own background show the palette colour.
void SetBackground(QWidget* W, const QColor& C) {
  QPalette p = W->palette();
  p.setColor(QPalette::Base, C);
  p.setColor(QPalette::Window, C);
  W->setPalette(p);
  W->setAutoFillBackground(true);
}

// The hook is a function-local static that starts empty, and ApplyOutElement reads empty as "use
// the standard box".
std::function<void(const QString&)>& MessageBoxFn() {
  static std::function<void(const QString&)> fn;
  return fn;
}

}  // namespace

void ApplyMemoLine(const TMemoOut& E) {
  if (E.FMemo && E.FShow) AppendLine(E.FMemo, E.FText);
}

void ApplyControlValue(QObject* Control, const QString& Text) {
  if (!Control) return;
  // For an action, "CLICK" in any letter case triggers it. Every other text sets its enabled
  // state, so "-1" enables it and "0" disables it.
  if (auto* a = qobject_cast<QAction*>(Control)) {  // a toolbar button kept as an action
    if (Text.compare(QLatin1String("CLICK"), Qt::CaseInsensitive) == 0)
      a->trigger();
    else
      a->setEnabled(OutTextToBool(Text));
    return;
  }
  auto* w = qobject_cast<QWidget*>(Control);
  if (!w) return;
  // The order of the casts matters: QRadioButton and QCheckBox derive from QAbstractButton and
  // must be tested before it, and TMaskEdit falls into the QLineEdit branch. A shape reads its
  // text as a colour, so "clRed" and "$000000FF" both paint it red.
  if (auto* s = qobject_cast<TShape*>(w)) {
    s->SetBrushColor(StringToColor(Text));
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(Text);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    c->setCurrentIndex(ToInt(Text));
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(Text);
  } else if (auto* sp = qobject_cast<QSpinBox*>(w)) {
    sp->setValue(ToInt(Text));
  } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
    // The button goes through SetRadioChecked, so "0" can clear even the checked button of an
    // exclusive group.
    SetRadioChecked(r, OutTextToBool(Text));
  } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
    cb->setChecked(OutTextToBool(Text));
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (Text.compare(QLatin1String("CLICK"), Qt::CaseInsensitive) == 0)
      b->click();
    else if (Text == QLatin1String("VisibleTrue") || Text == QLatin1String("VisibleFalse"))
      b->setVisible(Text == QLatin1String("VisibleTrue"));  // a page's button shown or hidden, never disabled
    else
      b->setEnabled(OutTextToBool(Text));
  } else if (auto* pb = qobject_cast<QProgressBar*>(w)) {
    pb->setValue(ToInt(Text));
  } else if (w->isWindow()) {
    if (Text == QLatin1String("Show")) {
      // The form's own show handler runs first, when it has one.
      const QMetaObject* mo = w->metaObject();
      // The index check means FormShow is invoked only when the form declares it as a slot or
      // invokable; other forms are simply shown.
      if (mo->indexOfMethod("FormShow()") >= 0) QMetaObject::invokeMethod(w, "FormShow");
      w->show();
    } else if (Text == QLatin1String("ShowDlg")) {
      w->show();
    } else if (Text == QLatin1String("HideDlg")) {
      w->hide();
    }
  } else if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) {
    AppendLine(w, Text);
  } else if (Text == QLatin1String("VisibleTrue")) {
    w->setVisible(true);
  } else if (Text == QLatin1String("VisibleFalse")) {
    w->setVisible(false);
  } else {
    w->setEnabled(OutTextToBool(Text));
  }
}

void ApplyComponentState(QObject* Component, const QString& Text) {
  if (!Component) return;
  const bool on = OutTextToBool(Text);
  if (auto* t = qobject_cast<QTimer*>(Component)) {
    // Enabling a running timer leaves its interval's count as it is.
    if (!on)
      t->stop();
    else if (!t->isActive())
      t->start();
  } else if (auto* tv = qobject_cast<QTreeView*>(Component)) {
    tv->setEnabled(on);
  } else if (auto* a = qobject_cast<QAction*>(Component)) {
    a->setEnabled(on);
  } else if (auto* m = qobject_cast<QMenu*>(Component)) {
    // A submenu: its action in the menu bar carries the state.
    m->menuAction()->setEnabled(on);
    m->setEnabled(on);
  }
}

void ApplyFullListItem(const TFullListOut& E) {
  // A finder, when set, wins over the stored pointer. A target that is gone or is not a
  // QTreeWidget skips the element. Caption "A" with sub-items {"1","2"} fills three columns, and
  // the tree takes ownership of the new item.
  auto* list = qobject_cast<QTreeWidget*>(E.FFind ? E.FFind() : E.FList.data());
  if (!list) return;
  QStringList columns;
  columns << E.FCaption << E.FSubItems;
  list->addTopLevelItem(new QTreeWidgetItem(columns));
}

void ApplyStatusText(const TStatusOut& E) {
  if (auto* l = qobject_cast<QLabel*>(E.FPanel.data())) l->setText(E.FText);
}

void ApplyControlColor(QObject* Control, const QString& ColorText) {
  auto* w = qobject_cast<QWidget*>(Control);
  if (!w) return;
  // TMaskEdit is tested first because it is also a QLineEdit and would otherwise take the
  // background branch. Labels get the colour on their text; other widgets get nothing.
  if (qobject_cast<TMaskEdit*>(w)) return;  // only plain edits are coloured
  if (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) ||
      qobject_cast<QRadioButton*>(w) || qobject_cast<QSpinBox*>(w)) {
    SetBackground(w, StringToColor(ColorText));
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, StringToColor(ColorText));
    l->setPalette(p);
  }
}

void ApplyGridCell(const TOutStringGrid& E) {
  auto* grid = qobject_cast<QTableWidget*>(E.FFind ? E.FFind() : E.FGrid.data());
  if (!grid) return;
  // A row or column out of range throws out_of_range, so the drain drops the element; no row or
  // column is added.
  if (E.FRow < 0 || E.FRow >= grid->rowCount() || E.FCol < 0 || E.FCol >= grid->columnCount())
    throw std::out_of_range("grid index out of range");
  // An existing item only has its text replaced, which keeps its flags and formatting. An empty
  // cell receives a new item owned by the grid.
  if (QTableWidgetItem* item = grid->item(E.FRow, E.FCol))
    item->setText(E.FText);
  else
    grid->setItem(E.FRow, E.FCol, new QTableWidgetItem(E.FText));
}

void ApplyOutElement(uint8_t Kind, TOutElement& Element) {
  // Each static_cast relies on the kind matching the element class. The element classes set their
  // own kind in their constructors, except TControlOut, which is given 2 or 11.
  switch (Kind) {
    case okMemo:
      ApplyMemoLine(static_cast<TMemoOut&>(Element));
      break;
    case okControl: {
      auto& e = static_cast<TControlOut&>(Element);
      ApplyControlValue(e.Target(), e.FText);
      break;
    }
    case okComponent: {
      auto& e = static_cast<TCompOut&>(Element);
      ApplyComponentState(e.FComponent.data(), e.FText);
      break;
    }
    case okFullList:
      ApplyFullListItem(static_cast<TFullListOut&>(Element));
      break;
    case okMessage: {
      const QString text = static_cast<TMsgOut&>(Element).FText;
      // The standard box runs its own event loop, so a drain started from inside it returns at
      // once because of DrainOutQueue's guard.
      if (MessageBoxFn())
        MessageBoxFn()(text);
      else
        QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(),
                                 text);
      break;
    }
    case okStatus:
      ApplyStatusText(static_cast<TStatusOut&>(Element));
      break;
    case okColor: {
      auto& e = static_cast<TControlOut&>(Element);
      ApplyControlColor(e.Target(), e.FText);
      break;
    }
    case okGridCell:
      ApplyGridCell(static_cast<TOutStringGrid&>(Element));
      break;
    default:
      break;  // unknown kinds are taken out and ignored
  }
}

int DrainOutQueue(TOutArray& Queue) {
  // This is a per-thread re-entry guard. A click handler or a modal box can spin the event loop
  // and fire another drain while this one is mid-element. That nested call returns 0, and the
  // outer loop later picks up whatever was added meanwhile.
  static thread_local bool draining = false;
  if (draining) return 0;
  draining = true;
  int taken = 0;
  try {
    while (Queue.PeekKind() != okNone) {
      TOutElement* element = nullptr;
      const uint8_t kind = Queue.Pop(element);
      if (!element) break;
      ++taken;
      try {
        ApplyOutElement(kind, *element);
      } catch (...) {
        // A text the control cannot take: that element is dropped.
      }
    }
  } catch (...) {
    // An exception escaping the inner catch (from the queue itself) still clears the guard;
    // otherwise every later drain on this thread would return 0 at once.
    draining = false;
    throw;
  }
  draining = false;
  return taken;
}

void SetOutMessageBox(std::function<void(const QString&)> Show) {
  MessageBoxFn() = std::move(Show);
}
