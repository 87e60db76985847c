#pragma once
// The settings pages' fields as data: what a field row says and how its value
// travels to and from the panel. The session reads and writes a page's rows
// in order (TController::ReadFields / WriteFields); the window builds the
// widgets from them (page_fields.h). A row names the control and its label
// (the names are also the settings keys and the translation identifiers), the
// kind of control, its captions in both languages, its default (the control's
// hint), its input rule, its help context, the firmware condition under which
// it is read and written, and how its value travels: a pair of command-set
// operations with the conversion between the control's value and the panel's,
// or hooks for what no conversion covers.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "config/session/firmware_condition.h"

class QLabel;
class QWidget;
class TController;
class TDevKorvant;

enum class TFieldKind : uint8_t {
  Group,      // a group box with a grid of its own; holds the rows that name it
  Edit,       // a plain edit (QLineEdit)
  MaskEdit,   // an edit with an input mask (TMaskEdit)
  CheckBox,   // QCheckBox
  Radio,      // a single radio button
  RadioPair,  // two radio buttons: the first shows the value, the second its opposite
  Combo,      // a drop-down list
  SpinEdit,   // QSpinBox
  Label,      // a text of its own (a note), nothing to exchange
  None,       // no control: the row is only its hooks
};

// Short names of the kinds for the pages' row tables (`using namespace fieldkind;`).
namespace fieldkind {
inline constexpr TFieldKind kGroup = TFieldKind::Group;
inline constexpr TFieldKind kEdit = TFieldKind::Edit;
inline constexpr TFieldKind kMask = TFieldKind::MaskEdit;
inline constexpr TFieldKind kCheck = TFieldKind::CheckBox;
inline constexpr TFieldKind kRadio = TFieldKind::Radio;
inline constexpr TFieldKind kCombo = TFieldKind::Combo;
inline constexpr TFieldKind kSpin = TFieldKind::SpinEdit;
inline constexpr TFieldKind kLabel = TFieldKind::Label;
}  // namespace fieldkind

// Keys a field lets through when typed.
enum class TKeyRule : uint8_t {
  Any,
  Digits,       // 0-9
  Hex,          // 0-9, A-F, a-f
  LatinDigits,  // A-Z, a-z, 0-9
};

// A control's value as the window holds it.
struct TFieldValue {
  QString text;      // edits and spin edits
  bool flag = false; // check boxes, radio buttons, the first button of a pair
  int index = -1;    // drop-down lists
};

// The value a control holds cannot be sent (empty, not a number, out of the
// word's range). The field's write fails; the rest of the page goes on.
class TFieldValueError : public std::runtime_error {
 public:
  explicit TFieldValueError(const std::string& what) : std::runtime_error(what) {}
};

// How a field's value travels between its control and the panel.
struct TPanelAccess {
  // Fills the value from the panel; false when the exchange failed or the
  // reply did not decode.
  bool (*read)(TDevKorvant&, TFieldValue&) = nullptr;
  // Sends the value; false when the panel refused it. Throws TFieldValueError
  // when the value cannot be sent.
  bool (*write)(TDevKorvant&, const TFieldValue&) = nullptr;
};

struct TFieldBinding;
struct TControlAddress;

// What a hook row's code gets: the controller (device, window, identity), the
// row's controls and, in a write, the value its control held when the write
// started. The row's page is reached through the window, by name (At).
struct TFieldContext {
  TController& controller;
  const TFieldBinding& field;
  const TFieldValue& value;
  // A control of the row's page by name.
  TControlAddress At(const char* control) const;
};
// A row's own read or write; false stops the page's remaining rows.
using TFieldHook = bool (*)(TFieldContext&);

// A text in both languages.
struct TBilingual {
  const char* ru = nullptr;
  const char* en = nullptr;
};

struct TFieldRow {
  const char* control = nullptr;   // objectName: settings key and translation identifier
  TFieldKind kind = TFieldKind::None;
  const char* group = nullptr;     // the Group row it is placed in; nullptr: the page itself
  const char* label = nullptr;     // the label coloured with the field's result
  TBilingual caption{};            // the label's caption, or the control's own when there is no label
  const char* control2 = nullptr;  // RadioPair: the second button
  const char* label2 = nullptr;    // a second label, coloured with the same result
  TBilingual caption2{};
  TBilingual items{};              // Combo: the items, one per line
  QStringList (*makeItems)(int lang) = nullptr;  // Combo: items made by code (lang 0 Russian, 1 English)
  const char* hint = nullptr;      // default value: a text, "true"/"false" or an item index
  const char* hint2 = nullptr;     // RadioPair: the second button's default
  const char* initial = nullptr;   // the form's value when it differs from the default
  int maxLength = 0;               // Edit: the most characters that may be typed (a value set by the program is never cut)
  const char* inputMask = nullptr; // MaskEdit
  int minimum = 0, maximum = 0;    // SpinEdit range
  TKeyRule keys = TKeyRule::Any;
  QString (*normalize)(const QString&) = nullptr;  // the field's rule, run on every change of its text
  int help = 0;                    // help context of the label and the control
  bool hidden = false;             // invisible in the form
  bool disabled = false;           // disabled in the form
  TFirmwareCondition when{};       // the panels whose field this is: read and written only for them
  // What `when` does to the row's controls and labels (a group: its box) at
  // each connection. A field whose group has the same condition goes with its
  // group; Enabled acts on the controls alone.
  TGateEffect gate = TGateEffect::Visible;
  TPanelAccess panel{};            // the generic exchange
  TFieldHook read = nullptr;       // the row's own read (instead of `panel`)
  TFieldHook write = nullptr;      // the row's own write
};

// A row with the widgets built for it (all owned by the page).
struct TFieldBinding {
  const TFieldRow* row = nullptr;
  QString page;  // the page's object name: the session reaches the row's controls by it
  QWidget* control = nullptr;
  QWidget* control2 = nullptr;
  QLabel* label = nullptr;
  QLabel* label2 = nullptr;
};

// The widgets a row's firmware condition acts on: a group box, or a field's
// controls and labels.
struct TGatedWidgets {
  const TFieldRow* row = nullptr;
  std::vector<QWidget*> widgets;
};

// ---- conversions between a control's value and the panel's ----
namespace field {

// The text as a decimal number within [Min, Max]; TFieldValueError otherwise.
int32_t IntOf(const QString& Text, int32_t Min, int32_t Max);

// A number shown as decimal text in an edit; the panel word takes Min..Max.
template <bool (TDevKorvant::*Read)(int32_t&), bool (TDevKorvant::*Write)(int32_t), int32_t Min, int32_t Max>
constexpr TPanelAccess Number() {
  return {[](TDevKorvant& d, TFieldValue& v) {
            int32_t n = 0;
            if (!(d.*Read)(n)) return false;
            v.text = QString::number(n);
            return true;
          },
          [](TDevKorvant& d, const TFieldValue& v) { return (d.*Write)(IntOf(v.text, Min, Max)); }};
}

// A flag shown by a check box or by the first button of a radio pair.
template <bool (TDevKorvant::*Read)(bool&), bool (TDevKorvant::*Write)(bool)>
constexpr TPanelAccess Flag() {
  return {[](TDevKorvant& d, TFieldValue& v) { return (d.*Read)(v.flag); },
          [](TDevKorvant& d, const TFieldValue& v) { return (d.*Write)(v.flag); }};
}

// A text shown as it is; an empty text is sent as one blank, so that the line
// is not taken for a read.
template <bool (TDevKorvant::*Read)(std::string&), bool (TDevKorvant::*Write)(const std::string&)>
constexpr TPanelAccess Text() {
  return {[](TDevKorvant& d, TFieldValue& v) {
            std::string s;
            if (!(d.*Read)(s)) return false;
            v.text = QString::fromStdString(s);
            return true;
          },
          [](TDevKorvant& d, const TFieldValue& v) {
            const std::string s = v.text.toStdString();
            return (d.*Write)(s.empty() ? std::string(" ") : s);
          }};
}

}  // namespace field
