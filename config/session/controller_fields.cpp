// TController: reading and writing a settings page's field rows on the
// command loop.
#include "config/session/controller.h"
#include "config/session/field_rows.h"
#include "config/session/session_window.h"
#include "config/session/ui_sync.h"
#include "link/dev_korvant.h"
#include "platform/language.h"

namespace {

// The memo line of a field whose value could not be sent.
QString NotWrittenLine(const QString& Title, const std::string& Why) {
  const QString why = QString::fromStdString(Why);
  if (ActiveLanguage() == TLanguage::English)
    return QString("Field \"%1\" not written: invalid value %2").arg(Title, why);
  return QString("Поле \"%1\" не записано: недопустимое значение %2").arg(Title, why);
}

// The name a field row counts by when it fails: the label that shows its
// result (a radio pair's first), else its control.
QString FailureKey(const TFieldBinding& Field) {
  return QString::fromLatin1(Field.row->label ? Field.row->label : Field.row->control);
}

}  // namespace

TControlAddress TFieldContext::At(const char* Control) const { return {field.page, Control}; }

void TController::HighlightField(const TFieldBinding& Field, bool Ok) {
  if (Field.row->label) FWindow->PostFieldResult(TControlAddress{Field.page, Field.row->label}, Ok);
  if (Field.row->label2) FWindow->PostFieldResult(TControlAddress{Field.page, Field.row->label2}, Ok);
  if (!Ok) CountFailedField(Field.page, FailureKey(Field));
}

void TController::PostFieldValue(const TFieldBinding& Field, const TFieldValue& Value) {
  const TControlAddress control{Field.page, Field.row->control};
  const auto Bool = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
  switch (Field.row->kind) {
    case TFieldKind::CheckBox:
    case TFieldKind::Radio:
      FWindow->PostControlText(control, Bool(Value.flag));
      break;
    case TFieldKind::RadioPair:
      FWindow->PostControlText(control, Bool(Value.flag));
      FWindow->PostControlText({Field.page, Field.row->control2}, Bool(!Value.flag));
      break;
    case TFieldKind::Combo:
      FWindow->PostControlText(control, QString::number(Value.index));
      break;
    case TFieldKind::Edit:
    case TFieldKind::MaskEdit:
    case TFieldKind::SpinEdit:
      FWindow->PostControlText(control, Value.text);
      break;
    default:
      break;
  }
}

void TController::FieldNotWritten(const TFieldBinding& Field, const std::string& Why) {
  QString title;
  UiSync::Call([&] { title = FWindow->FieldTitle(Field); });
  FWindow->PostMemo(NotWrittenLine(title, Why));
  CountFailedField(Field.page, FailureKey(Field));
}

void TController::FieldNotWritten(const QString& Title, const std::string& Why, const char* Label) {
  FWindow->PostMemo(NotWrittenLine(Title, Why));
  CountFailedField(QString(), Label ? QString::fromLatin1(Label) : Title);
}

bool TController::ReadField(const TFieldBinding& Field) {
  const TFieldRow& row = *Field.row;
  if (!row.panel.read) return false;
  TFieldValue v;
  const bool ok = row.panel.read(*FDevice, v);
  HighlightField(Field, ok);
  if (ok) PostFieldValue(Field, v);
  return ok;
}

bool TController::WriteField(const TFieldBinding& Field, const TFieldValue& Value) {
  const TFieldRow& row = *Field.row;
  if (!row.panel.write) return false;
  bool ok = false;
  try {
    ok = row.panel.write(*FDevice, Value);
  } catch (const TFieldValueError& e) {
    // Nothing was sent for this field; the rest of the page goes on.
    FieldNotWritten(Field, e.what());
  }
  HighlightField(Field, ok);
  return ok;
}

void TController::ReadFields(TformIncl& Page) {
  const TPanelIdentity id = Identity();
  const TFieldValue none;
  for (const TFieldBinding& f : FWindow->PageFields(Page)) {
    const TFieldRow& row = *f.row;
    if (!row.when.Holds(id)) continue;
    if (row.read) {
      TFieldContext ctx{*this, f, none};
      if (!row.read(ctx)) break;
      continue;
    }
    ReadField(f);
  }
}

void TController::WriteFields(TformIncl& Page) {
  // The values on the page when the write starts, taken on the window's thread.
  std::vector<TFieldValue> values;
  UiSync::Call([&] { values = FWindow->FieldValues(Page); });
  const TPanelIdentity id = Identity();
  const auto& fields = FWindow->PageFields(Page);
  for (size_t i = 0; i < fields.size(); ++i) {
    const TFieldBinding& f = fields[i];
    const TFieldRow& row = *f.row;
    if (!row.when.Holds(id)) continue;
    if (row.write) {
      TFieldContext ctx{*this, f, values[i]};
      if (!row.write(ctx)) {
        // The page is refused: none of its fields that follow is written.
        for (size_t j = i + 1; j < fields.size(); ++j) {
          const TFieldRow& rest = *fields[j].row;
          if (rest.when.Holds(id) && (rest.write || rest.panel.write))
            CountFailedField(fields[j].page, FailureKey(fields[j]));
        }
        break;
      }
      continue;
    }
    WriteField(f, values[i]);
  }
}
