#include "config/window/form_incl.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <QCursor>
#include <QMenu>

#include "config/window/page_host.h"
#include "config/window/page_controls.h"
#include "platform/ini_file.h"

TformIncl::TformIncl(const QString& FormName, QWidget* Parent, TPageHost* Host) : QWidget(Parent), FHost(Host) {
  setObjectName(FormName);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setWidgetResizable(true);
  FContent = new QWidget;
  ScrollBox1->setWidget(FContent);
  layout->addWidget(ScrollBox1);
}

const TFieldBinding* TformIncl::Field(const char* ControlName) const {
  for (const TFieldBinding& f : FFields)
    if (qstrcmp(f.row->control, ControlName) == 0) return &f;
  return nullptr;
}

void TformIncl::SetHelpContext(QWidget* Control, int Context) {
  Control->setProperty("helpContext", Context);
  Control->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Control, &QWidget::customContextMenuRequested, this, [this, Control](const QPoint&) {
    if (FHost) FHost->PopupHelp(Control->property("helpContext").toInt(), QCursor::pos());
  });
}

void TformIncl::ClearPage() { ClearFormControls(this); }
void TformIncl::ResetHighlight() { ResetFieldHighlight(this); }
void TformIncl::LoadSettings(TIniFile& Ini) { LoadFormControls(Ini, this); }
void TformIncl::SaveSettings(TIniFile& Ini) { SaveFormControls(Ini, this); }
void TformIncl::LoadDefaults() { RestoreFormDefaults(this); }

namespace {

// The control classes the walkers know, in the order they are tested.
enum class TKind {
  Other,
  Label,
  Edit,
  MaskEdit,
  SpinEdit,
  CheckBox,
  RadioButton,
  RzRadioButton,
  SpeedButton,
  ComboBox,
  ComboBoxEx,
};

TKind KindOf(QObject* o) {
  if (qobject_cast<QLabel*>(o)) return TKind::Label;
  if (qobject_cast<TMaskEdit*>(o)) return TKind::MaskEdit;
  if (qobject_cast<QLineEdit*>(o)) return TKind::Edit;
  if (qobject_cast<QSpinBox*>(o)) return TKind::SpinEdit;
  if (qobject_cast<QCheckBox*>(o)) return TKind::CheckBox;
  if (qobject_cast<TRzRadioButton*>(o)) return TKind::RzRadioButton;
  if (qobject_cast<QRadioButton*>(o)) return TKind::RadioButton;
  if (qobject_cast<TSpeedButton*>(o)) return TKind::SpeedButton;
  if (qobject_cast<TComboBoxEx*>(o)) return TKind::ComboBoxEx;
  if (qobject_cast<QComboBox*>(o)) return TKind::ComboBox;
  return TKind::Other;
}

// Widgets whose children are their own inner parts, never page controls.
bool IsComposite(QWidget* w) {
  return qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
         qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) ||
         (qobject_cast<QAbstractScrollArea*>(w) && !qobject_cast<QScrollArea*>(w));
}

void Collect(QObject* Parent, QList<QObject*>& Out) {
  for (QObject* child : Parent->children()) {
    if (!child->isWidgetType()) continue;
    auto* w = static_cast<QWidget*>(child);
    if (w->isWindow()) continue;  // a dialog owned by the page is not one of its fields
    const QString name = w->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) Out.append(w);
    if (IsComposite(w)) continue;
    if (auto* sa = qobject_cast<QScrollArea*>(w)) {
      Collect(sa->viewport(), Out);  // the content widget, not the scroll bars
      continue;
    }
    Collect(w, Out);
  }
}

std::string Key(QObject* o) { return o->objectName().toStdString(); }
std::string Section(QWidget* Form) { return Form->objectName().toStdString(); }

void PlainStyle(QWidget* w) {
  QFont f = w->font();
  if (!f.bold() && !f.italic() && !f.underline() && !f.strikeOut()) return;
  f.setBold(false);
  f.setItalic(false);
  f.setUnderline(false);
  f.setStrikeOut(false);
  w->setFont(f);
}

void WindowTextColour(QLabel* l) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QApplication::palette(l).color(QPalette::WindowText));
  l->setPalette(p);
}

// A hint read as a Boolean: "true"/"false" in any case, or a number (non-zero true).
bool HintBool(const QString& Hint, bool& Value) {
  const QString t = Hint.trimmed();
  bool ok = false;
  const qlonglong n = t.toLongLong(&ok);
  if (ok) {
    Value = n != 0;
    return true;
  }
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
    Value = true;
    return true;
  }
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
    Value = false;
    return true;
  }
  return false;
}

bool HintInt(const QString& Hint, int& Value) {
  bool ok = false;
  Value = Hint.trimmed().toInt(&ok);
  return ok;
}

// An index outside the list (a damaged or foreign settings file) selects the
// first item, so that no list ever sends a value it does not offer.
void SetComboIndex(QComboBox* c, int Index) {
  if (Index >= 0 && Index < c->count())
    c->setCurrentIndex(Index);
  else if (c->count() > 0)
    c->setCurrentIndex(0);
}

}  // namespace

QList<QObject*> FormControls(QWidget* Form) {
  QList<QObject*> out;
  Collect(Form, out);
  return out;
}

void SaveFormControls(TIniFile& Ini, QWidget* Form) {
  const std::string sec = Section(Form);
  for (QObject* o : FormControls(Form)) {
    switch (KindOf(o)) {
      case TKind::Edit:
      case TKind::MaskEdit:
        Ini.WriteString(sec, Key(o), static_cast<QLineEdit*>(o)->text().toStdString());
        break;
      case TKind::SpinEdit:
        Ini.WriteString(sec, Key(o), static_cast<QSpinBox*>(o)->cleanText().toStdString());
        break;
      case TKind::CheckBox:
      case TKind::RadioButton:
      case TKind::RzRadioButton:
      case TKind::SpeedButton:
        Ini.WriteBool(sec, Key(o), static_cast<QAbstractButton*>(o)->isChecked());
        break;
      case TKind::ComboBox:
        Ini.WriteInteger(sec, Key(o), static_cast<QComboBox*>(o)->currentIndex());
        break;
      default:
        break;
    }
  }
}

void LoadFormControls(TIniFile& Ini, QWidget* Form) {
  const std::string sec = Section(Form);
  for (QObject* o : FormControls(Form)) {
    const std::string key = Key(o);
    switch (KindOf(o)) {
      case TKind::Edit:
        if (Ini.ValueExists(sec, key))
          static_cast<QLineEdit*>(o)->setText(QString::fromStdString(Ini.ReadString(sec, key, "")));
        break;
      case TKind::MaskEdit:
        static_cast<QLineEdit*>(o)->setText(
            QString::fromStdString(Ini.ReadString(sec, key, HintOf(o).toStdString())));
        break;
      case TKind::SpinEdit: {
        const QString v = QString::fromStdString(Ini.ReadString(sec, key, ""));
        bool ok = false;
        const int n = v.trimmed().toInt(&ok);
        if (!v.isEmpty() && ok) static_cast<QSpinBox*>(o)->setValue(n);
        break;
      }
      case TKind::CheckBox:
        static_cast<QCheckBox*>(o)->setChecked(Ini.ReadBool(sec, key, false));
        break;
      case TKind::RadioButton:
      case TKind::RzRadioButton: {
        auto* r = static_cast<QRadioButton*>(o);
        SetRadioChecked(r, Ini.ReadBool(sec, key, r->isChecked()));
        break;
      }
      case TKind::SpeedButton: {
        auto* b = static_cast<QAbstractButton*>(o);
        if (Ini.ValueExists(sec, key)) b->setChecked(Ini.ReadBool(sec, key, b->isChecked()));
        break;
      }
      case TKind::ComboBox:
      case TKind::ComboBoxEx: {
        auto* c = static_cast<QComboBox*>(o);
        if (Ini.ValueExists(sec, key)) SetComboIndex(c, Ini.ReadInteger(sec, key, c->currentIndex()));
        break;
      }
      default:
        break;
    }
  }
}

void ClearFormControls(QWidget* Form) {
  // Clearing resets every highlight and then empties the values read from the panel.
  ResetFieldHighlight(Form);
  for (QObject* o : FormControls(Form)) {
    switch (KindOf(o)) {
      case TKind::Edit:
        static_cast<QLineEdit*>(o)->clear();
        break;
      case TKind::MaskEdit:
        static_cast<QLineEdit*>(o)->setText(HintOf(o));
        break;
      case TKind::CheckBox:
        static_cast<QCheckBox*>(o)->setChecked(false);
        break;
      default:
        break;
    }
  }
}

void ResetFieldHighlight(QWidget* Form) {
  for (QObject* o : FormControls(Form)) {
    auto* w = static_cast<QWidget*>(o);
    switch (KindOf(o)) {
      case TKind::Label:
        WindowTextColour(static_cast<QLabel*>(o));
        PlainStyle(w);
        break;
      case TKind::Edit:
      case TKind::SpinEdit:
      case TKind::CheckBox:
      case TKind::RadioButton:
        PlainStyle(w);
        break;
      default:
        break;
    }
  }
}

void RestoreFormDefaults(QWidget* Form) {
  for (QObject* o : FormControls(Form)) {
    const QString hint = HintOf(o);
    switch (KindOf(o)) {
      case TKind::Edit:
      case TKind::MaskEdit:
        static_cast<QLineEdit*>(o)->setText(hint);
        break;
      case TKind::SpinEdit: {
        int n = 0;
        if (HintInt(hint, n)) static_cast<QSpinBox*>(o)->setValue(n);
        break;
      }
      case TKind::CheckBox: {
        bool b = false;
        if (HintBool(hint, b)) static_cast<QCheckBox*>(o)->setChecked(b);
        break;
      }
      case TKind::RadioButton:
      case TKind::RzRadioButton: {
        bool b = false;
        if (HintBool(hint, b)) SetRadioChecked(static_cast<QRadioButton*>(o), b);
        break;
      }
      case TKind::ComboBox: {
        int n = 0;
        if (HintInt(hint, n)) SetComboIndex(static_cast<QComboBox*>(o), n);
        break;
      }
      default:
        break;
    }
  }
}

// ---- TInputController ----

void TInputController::DigitKeyFilter(QObject*, QChar& Key) {
  const ushort c = Key.unicode();
  if (c == 8 || (c >= '0' && c <= '9')) return;
  Key = QChar(0);
}

void TInputController::HexKeyFilter(QObject*, QChar& Key) {
  const ushort c = Key.unicode();
  if (c == 8 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) return;
  Key = QChar(0);
}

void TInputController::ClampEdit(QObject* Control, int Minimum, int Maximum, int Fallback) {
  auto* e = qobject_cast<QLineEdit*>(Control);
  if (!e || qobject_cast<TMaskEdit*>(Control)) return;
  bool ok = false;
  int v = e->text().trimmed().toInt(&ok);
  if (!ok) v = Fallback;
  if (v < Minimum) v = Minimum;
  if (v > Maximum) v = Maximum;
  e->setText(QString::number(v));
}

namespace {

// Applies a key filter to what goes into an edit. Typed characters pass
// through the filter one by one; shortcuts (Ctrl or Meta held: select all,
// copy, cut, paste, undo) and the window's keys pass untouched; text pasted by
// any means (keys, context menu, a drop, the middle button) goes into the edit
// with the characters the filter refuses left out.
class TKeyFilter : public QObject {
 public:
  using TFilter = void (*)(QObject*, QChar&);
  TKeyFilter(QLineEdit* Edit, TFilter Filter) : QObject(Edit), FEdit(Edit), FFilter(Filter) {}

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::KeyPress: return KeyPress(Watched, static_cast<QKeyEvent*>(Event));
      case QEvent::ContextMenu: return ContextMenu(static_cast<QContextMenuEvent*>(Event));
      case QEvent::Drop: return Drop(static_cast<QDropEvent*>(Event));
      case QEvent::MouseButtonRelease: return MiddleClick(static_cast<QMouseEvent*>(Event));
      default: return false;
    }
  }

 private:
  bool KeyPress(QObject* Watched, QKeyEvent* KeyEvent) {
    if (KeyEvent->matches(QKeySequence::Paste)) {
      Paste(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
      return true;
    }
    if (KeyEvent->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;  // a shortcut
    // Tab, Enter and Escape belong to the window (focus, default and cancel
    // buttons), never to the edit's text; Delete edits without typing a
    // character, even where the system gives it one.
    switch (KeyEvent->key()) {
      case Qt::Key_Delete:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
        return false;
      default:
        break;
    }
    const QString text = KeyEvent->text();
    if (text.isEmpty()) return false;  // keys that type nothing
    QChar key = text.at(0);
    // Editing shortcuts (Ctrl+A, Ctrl+C, Ctrl+V, ...) carry a control
    // character: they type nothing and stay the edit's.
    if (key.unicode() < 0x20 && key.unicode() != 8) return false;
    FFilter(Watched, key);
    return key.unicode() == 0;  // swallowed
  }

  // The characters of Text that the filter lets through.
  QString Passed(const QString& Text) const {
    QString kept;
    for (QChar c : Text) {
      FFilter(FEdit, c);
      if (c.unicode() != 0) kept += c;
    }
    return kept;
  }

  // Pastes as the edit would (replacing the selection, one undo step).
  void Paste(const QString& Text) {
    if (!FEdit->isReadOnly()) FEdit->insert(Passed(Text));
  }

  bool ContextMenu(QContextMenuEvent* MenuEvent) {
    if (FEdit->contextMenuPolicy() != Qt::DefaultContextMenu) return false;  // the page's own menu
    QMenu* menu = FEdit->createStandardContextMenu();
    if (!menu) return false;
    if (QAction* paste = PasteAction(menu)) {
      QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
      QPointer<TKeyFilter> self(this);
      connect(paste, &QAction::triggered, this, [self] {
        if (self) self->Paste(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
      });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(MenuEvent->globalPos());
    return true;
  }

  // The Paste item of the edit's standard menu: named "edit-paste" by newer Qt
  // versions, else known by the caption Qt gives it (translated alike).
  static QAction* PasteAction(QMenu* Menu) {
    if (auto* named = Menu->findChild<QAction*>("edit-paste")) return named;
    const QString caption = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* a : Menu->actions())
      if (a->text().section('\t', 0, 0) == caption) return a;
    return nullptr;
  }

  // Inserts Text at Pos unless all of it passes (then the edit does it itself).
  bool InsertAt(const QPoint& Pos, const QString& Text) {
    const QString kept = Passed(Text);
    if (kept == Text || FEdit->isReadOnly()) return false;
    FEdit->deselect();
    FEdit->setCursorPosition(FEdit->cursorPositionAt(Pos));
    FEdit->insert(kept);
    return true;
  }

  bool Drop(QDropEvent* DropEvent) {
    // Moving the edit's own text within it brings nothing new.
    if (DropEvent->source() == FEdit || !DropEvent->mimeData()->hasText()) return false;
    if (!InsertAt(DropEvent->position().toPoint(), DropEvent->mimeData()->text())) return false;
    DropEvent->acceptProposedAction();
    return true;
  }

  bool MiddleClick(QMouseEvent* MouseEvent) {
    if (MouseEvent->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection())
      return false;
    return InsertAt(MouseEvent->position().toPoint(),
                    QGuiApplication::clipboard()->text(QClipboard::Selection));
  }

  QLineEdit* FEdit;
  TFilter FFilter;
};

}  // namespace

void TInputController::AttachDigitFilter(QLineEdit* Edit) { AttachKeyFilter(Edit, &TInputController::DigitKeyFilter); }

void TInputController::AttachHexFilter(QLineEdit* Edit) { AttachKeyFilter(Edit, &TInputController::HexKeyFilter); }

void TInputController::AttachKeyFilter(QLineEdit* Edit, void (*Filter)(QObject*, QChar&)) {
  Edit->installEventFilter(new TKeyFilter(Edit, Filter));
}
