/*
 * Builds a settings page's controls from a table of TFieldRow entries and reads them back.
 * BuildFields walks the rows in order, creating group boxes and, for each field, its control,
 * optional labels and a second radio button, all placed on two-column grids. It then hands the
 * page the bindings and the widgets whose visibility or enabled state depends on a panel
 * condition, which ApplyFieldConditions applies later. TableFromFields derives the two-language
 * captions and combo items from the same rows.
 */
#include "config/window/page_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QValidator>
#include <QVBoxLayout>
#include <map>

#include "config/window/form_incl.h"
#include "config/window/page_controls.h"

namespace {

// Refuses typed or pasted text that would make the edit longer than its typing
// limit; shortening is always allowed, and text set by the program passes, so
// a longer value read from the panel or a file stays whole.
class TTypingLimit : public QValidator {
 public:
  TTypingLimit(QLineEdit* Edit, int Limit)
      : QValidator(Edit), FEdit(Edit), FLimit(Limit), FLastSize(Edit->text().size()) {
    // The edit already holds the candidate text while it is validated, so the
    // size before the change is kept here.
    connect(Edit, &QLineEdit::textChanged, this, [this](const QString& text) { FLastSize = text.size(); });
  }
  State validate(QString& Input, int&) const override {
    // setText validates too, with the modified flag cleared: a value set by the
    // program must pass, or the edit would take it for invalid input and
    // stop limiting what is typed after it.
    if (!FEdit->isModified()) return Acceptable;
    // Example: with a limit of 5 and "abcdefg" set from a file, typing a letter gives 8 > 5 and 8
    // > 7, so it is Invalid. Deleting a letter gives 6 <= 7, so it is Acceptable though still
    // above 5. A limit of 0 or less never refuses.
    if (FLimit > 0 && Input.size() > FLimit && Input.size() > FLastSize) return Invalid;
    return Acceptable;
  }
  int Limit() const { return FLimit; }
  void SetLimit(int Limit) { FLimit = Limit; }

 private:
  QLineEdit* FEdit;
  int FLimit;
  qsizetype FLastSize;
};

void LatinDigitKeyFilter(QObject*, QChar& Key) {
  const ushort c = Key.unicode();
  // Plain ASCII letters, digits and code 8 pass; any other character is turned into QChar(0).
  if (c == 8 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return;
  Key = QChar(0);
}

QString Q(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// A default read as a Boolean: "true" in any case, or a number other than 0.
bool IsTrue(const QString& Text) {
  bool ok = false;
  // Examples: "2" and " TRUE " are true; "0", "" and "yes" are false.
  const int n = Text.trimmed().toInt(&ok);
  return ok ? n != 0 : Text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QStringList ItemsOf(const TFieldRow& Row, int Lang) {
  // A generator, when set, wins. Otherwise language 0 takes the ru list and any other language the
  // en list, falling back to ru when en is missing; the text splits at '\n'.
  if (Row.makeItems) return Row.makeItems(Lang);
  const char* text = Lang == 0 ? Row.items.ru : Row.items.en;
  if (!text) text = Row.items.ru;
  return text ? Q(text).split('\n') : QStringList();
}

QLabel* MakeLabel(QWidget* Parent, const char* Name, const char* Caption) {
  auto* l = new QLabel(Q(Caption), Parent);
  l->setObjectName(Name);
  l->setWordWrap(true);
  return l;
}

// The rule of an edit runs on every change of its text, whoever made it.
void AttachRule(QLineEdit* Edit, QString (*Normalize)(const QString&)) {
  // The edit is the connection's context, so the rule dies with the edit. setText fires
  // textChanged again, so the rule reruns on its own result and stops once that result comes back
  // unchanged.
  QObject::connect(Edit, &QLineEdit::textChanged, Edit, [Edit, Normalize](const QString& text) {
    const QString fixed = Normalize(text);
    if (fixed != text) Edit->setText(fixed);
  });
}

void AttachKeys(QLineEdit* Edit, TKeyRule Keys) {
  switch (Keys) {
    case TKeyRule::Digits: TInputController::AttachDigitFilter(Edit); break;
    case TKeyRule::Hex: TInputController::AttachHexFilter(Edit); break;
    case TKeyRule::LatinDigits: TInputController::AttachKeyFilter(Edit, &LatinDigitKeyFilter); break;
    case TKeyRule::Any: break;
  }
}

QWidget* MakeControl(QWidget* Parent, const TFieldRow& Row) {
  const QString name = Q(Row.control);
  const QString hint = Q(Row.hint);
  const QString initial = Row.initial ? Q(Row.initial) : hint;
  switch (Row.kind) {
    case TFieldKind::Edit:
    case TFieldKind::MaskEdit: {
      QLineEdit* e = Row.kind == TFieldKind::MaskEdit ? new TMaskEdit(Parent) : new QLineEdit(Parent);
      e->setObjectName(name);
      if (Row.inputMask) e->setInputMask(Q(Row.inputMask));
      if (Row.maxLength > 0) SetTypingLimit(e, Row.maxLength);
      AttachKeys(e, Row.keys);
      if (Row.normalize) AttachRule(e, Row.normalize);
      if (Row.hint) SetHint(e, hint);
      e->setText(initial);
      // The rule also holds for the form's own value.
      if (Row.normalize) e->setText(Row.normalize(e->text()));
      return e;
    }
    case TFieldKind::CheckBox: {
      auto* c = new QCheckBox(Parent);
      c->setObjectName(name);
      // When the row has a separate label, the caption goes on that label and the button itself
      // stays without text.
      if (!Row.label) c->setText(Q(Row.caption.ru));
      if (Row.hint) SetHint(c, hint);
      c->setChecked(IsTrue(initial));
      return c;
    }
    case TFieldKind::Radio:
    case TFieldKind::RadioPair: {
      auto* r = new QRadioButton(Parent);
      r->setObjectName(name);
      if (!Row.label) r->setText(Q(Row.caption.ru));
      if (Row.hint) SetHint(r, hint);
      r->setChecked(IsTrue(initial));
      return r;
    }
    case TFieldKind::Combo: {
      auto* c = new QComboBox(Parent);
      c->setObjectName(name);
      c->addItems(ItemsOf(Row, 0));
      // Wide enough for its items in the language shown, also after a switch.
      c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      if (Row.hint) SetHint(c, hint);
      bool ok = false;
      const int index = initial.toInt(&ok);
      // With 3 items, "1" selects item 1, while "5" or a non-number falls back to 0. An empty list
      // gets -1.
      c->setCurrentIndex(ok && index < c->count() ? index : (c->count() ? 0 : -1));
      return c;
    }
    case TFieldKind::SpinEdit: {
      auto* s = new QSpinBox(Parent);
      s->setObjectName(name);
      s->setRange(Row.minimum, Row.maximum);
      if (Row.hint) SetHint(s, hint);
      s->setValue(initial.toInt());
      return s;
    }
    case TFieldKind::Label: {
      return MakeLabel(Parent, Row.control, Row.caption.ru);
    }
    case TFieldKind::Group:
    case TFieldKind::None:
      break;
  }
  return nullptr;
}

QGridLayout* GridOf(QWidget* Container) {
  if (auto* g = qobject_cast<QGridLayout*>(Container->layout())) return g;
  return nullptr;
}

// Adds a new row at the bottom of the grid. With both widgets, the label goes to column 0 and the
// control to column 1, left-aligned. A single widget spans Span columns from column 0, and two
// nulls add nothing.
void Place(QGridLayout* Grid, QWidget* Left, QWidget* Right, int Span = 1) {
  const int r = Grid->rowCount();
  if (Left && Right) {
    Grid->addWidget(Left, r, 0);
    Grid->addWidget(Right, r, 1, Qt::AlignLeft);
  } else if (QWidget* only = Left ? Left : Right) {
    Grid->addWidget(only, r, 0, 1, Span);
  }
}

// A radio button stands right before its label, across the whole row.
void PlaceButtonFirst(QGridLayout* Grid, QWidget* Button, QWidget* Label) {
  auto* line = new QHBoxLayout();
  line->addWidget(Button);
  if (Label) line->addWidget(Label, 1);
  else line->addStretch(1);
  Grid->addLayout(line, Grid->rowCount(), 0, 1, 2);
}

bool ButtonFirst(TFieldKind Kind) { return Kind == TFieldKind::Radio || Kind == TFieldKind::RadioPair; }

}  // namespace

void SetTypingLimit(QLineEdit* Edit, int MaxLength) {
  // An edit that already has a TTypingLimit only gets its limit changed, so repeated calls never
  // stack validators. validator() returns a const pointer, hence the const_cast.
  if (auto* v = dynamic_cast<TTypingLimit*>(const_cast<QValidator*>(Edit->validator()))) {
    v->SetLimit(MaxLength);
    return;
  }
  Edit->setValidator(new TTypingLimit(Edit, MaxLength));
}

int TypingLimit(const QLineEdit* Edit) {
  if (auto* v = dynamic_cast<const TTypingLimit*>(Edit->validator())) return v->Limit();
  return 0;
}

void BuildFields(TformIncl& Page, std::span<const TFieldRow> Rows) {
  QWidget* content = Page.Content();
  // The vertical layout with one two-column grid is created only on the first call. Later calls
  // find that grid again as the first grid layout inside the top layout.
  if (!content->layout()) {
    auto* top = new QVBoxLayout(content);
    auto* grid = new QGridLayout();
    grid->setColumnStretch(0, 1);
    top->addLayout(grid);
  }
  auto* top = qobject_cast<QBoxLayout*>(content->layout());
  QGridLayout* pageGrid = nullptr;
  for (int i = 0; top && i < top->count(); ++i)
    if ((pageGrid = qobject_cast<QGridLayout*>(top->itemAt(i)->layout()))) break;

  std::map<std::string, QWidget*> groups;
  std::map<std::string, const TFieldRow*> groupRows;
  std::vector<TFieldBinding> bindings;
  std::vector<TGatedWidgets> gated;
  for (const TFieldRow& row : Rows) {
    QWidget* parent = content;
    QGridLayout* grid = pageGrid;
    // A group must appear in Rows before any row that names it, or logic_error is thrown. Its
    // members take the group box as parent and use the box's own grid.
    if (row.group) {
      auto it = groups.find(row.group);
      if (it == groups.end()) throw std::logic_error(std::string("no group ") + row.group + " before " + row.control);
      parent = it->second;
      grid = GridOf(parent);
    }
    if (row.kind == TFieldKind::Group) {
      auto* box = new QGroupBox(Q(row.caption.ru), parent);
      box->setObjectName(row.control);
      auto* g = new QGridLayout(box);
      g->setColumnStretch(0, 1);
      // A nested group takes a full row of its parent group's grid; a top-level group is appended
      // to the vertical layout below the page grid.
      if (row.group)
        Place(grid, box, nullptr, 2);
      else
        top->addWidget(box);
      box->setVisible(!row.hidden);
      box->setEnabled(!row.disabled);
      // Pointers into Rows are kept here and in the bindings, so the rows must outlive the page's
      // use of them.
      groups[row.control] = box;
      groupRows[row.control] = &row;
      if (!row.when.IsAlways()) gated.push_back({&row, {box}});
      continue;
    }
    TFieldBinding b;
    b.row = &row;
    b.page = Page.objectName();
    b.control = MakeControl(parent, row);
    if (row.label) b.label = MakeLabel(parent, row.label, row.caption.ru);
    if (row.kind == TFieldKind::RadioPair) {
      auto* r2 = new QRadioButton(parent);
      r2->setObjectName(row.control2);
      if (row.hint2) SetHint(r2, Q(row.hint2));
      // The second button starts with the opposite state, so exactly one of the pair is checked.
      r2->setChecked(!static_cast<QRadioButton*>(b.control)->isChecked());
      b.control2 = r2;
    }
    if (row.label2) b.label2 = MakeLabel(parent, row.label2, row.caption2.ru);

    // Radio kinds put the button before its label on a full row; other kinds put the label to the
    // left of the control. A second label without a second button gets its own full row.
    if (ButtonFirst(row.kind)) {
      PlaceButtonFirst(grid, b.control, b.label);
      if (b.control2) PlaceButtonFirst(grid, b.control2, b.label2);
      else if (b.label2) Place(grid, b.label2, nullptr, 2);
    } else if (b.control || b.label) {
      Place(grid, b.label, b.control);
      if (b.label2) Place(grid, b.label2, nullptr, 2);
    }
    for (QWidget* w : {b.control, b.control2, static_cast<QWidget*>(b.label), static_cast<QWidget*>(b.label2)}) {
      if (!w) continue;
      if (row.hidden) w->setVisible(false);
      if (row.disabled) w->setEnabled(false);
      if (row.help) Page.SetHelpContext(w, row.help);
    }
    // A gated field is shown with its group when the group has its condition.
    const bool withGroup = row.group && groupRows[row.group]->when == row.when;
    // A field gets its own gate entry only when it stands outside a group or its condition differs
    // from its group's; otherwise the box already carries the effect.
    if (!row.when.IsAlways() && !withGroup) {
      TGatedWidgets g{&row, {}};
      // With the Enabled effect only the controls are gated, so labels stay readable; every other
      // effect also applies to the labels.
      const bool labelsToo = row.gate != TGateEffect::Enabled;
      for (QWidget* w : {b.control, b.control2, labelsToo ? static_cast<QWidget*>(b.label) : nullptr,
                         labelsToo ? static_cast<QWidget*>(b.label2) : nullptr})
        if (w) g.widgets.push_back(w);
      if (!g.widgets.empty()) gated.push_back(std::move(g));
    }
    bindings.push_back(b);
  }
  if (top) top->addStretch(1);
  Page.SetFields(std::move(bindings));
  Page.SetGated(std::move(gated));
}

void ApplyGateEffect(QWidget* Widget, TGateEffect Effect, bool Holds) {
  switch (Effect) {
    // Visible and Enabled follow the condition both ways. HideWhenNot only hides and ShowWhen only
    // shows, leaving the other direction to other code. For example, ShowWhen with a false
    // condition changes nothing.
    case TGateEffect::Visible: Widget->setVisible(Holds); break;
    case TGateEffect::Enabled: Widget->setEnabled(Holds); break;
    case TGateEffect::HideWhenNot: if (!Holds) Widget->setVisible(false); break;
    case TGateEffect::ShowWhen: if (Holds) Widget->setVisible(true); break;
    case TGateEffect::None: break;
  }
}

void ApplyFieldConditions(std::span<const TGatedWidgets> Gated, const TPanelIdentity& Panel) {
  for (const TGatedWidgets& g : Gated) {
    const bool holds = g.row->when.Holds(Panel);
    for (QWidget* w : g.widgets) ApplyGateEffect(w, g.row->gate, holds);
  }
}

TTranslationTable TableFromFields(const char* FormName, TBilingual PageCaption,
                                  std::span<const TFieldRow> Rows) {
  TTranslationTable t(FormName);
  if (PageCaption.ru) t.Caption(FormName, Q(PageCaption.ru), Q(PageCaption.en));
  auto caption = [&](const char* name, const TBilingual& text) {
    if (name && text.ru) t.Caption(name, Q(text.ru), text.en ? Q(text.en) : Q(text.ru));
  };
  for (const TFieldRow& row : Rows) {
    // A row with a label has its caption keyed by the label; otherwise the caption is keyed by the
    // control itself, except for None rows.
    if (row.label) caption(row.label, row.caption);
    else if (row.kind != TFieldKind::None) caption(row.control, row.caption);
    caption(row.label2, row.caption2);
    // A list whose items the page fills itself has none here: an empty entry
    // would replace its items by one blank item at every language switch.
    if (row.kind == TFieldKind::Combo && (row.items.ru || row.makeItems))
      t.Items(row.control, ItemsOf(row, 0), ItemsOf(row, 1));
  }
  return t;
}

TFieldValue ControlValue(const TFieldBinding& Field) {
  TFieldValue v;
  QWidget* c = Field.control;
  // The casts run in this order. QSpinBox gives cleanText, without prefix or suffix; check boxes
  // and radio buttons fill flag; combo boxes fill index. Any other control, such as a label,
  // leaves the value at its defaults.
  if (auto* e = qobject_cast<QLineEdit*>(c)) v.text = e->text();
  else if (auto* s = qobject_cast<QSpinBox*>(c)) v.text = s->cleanText();
  else if (auto* b = qobject_cast<QAbstractButton*>(c)) v.flag = b->isChecked();
  else if (auto* cb = qobject_cast<QComboBox*>(c)) v.index = cb->currentIndex();
  return v;
}

QString FieldTitle(const TFieldBinding& Field) {
  if (Field.label && !Field.label->text().isEmpty()) return Field.label->text();
  return Q(Field.row->control);
}
