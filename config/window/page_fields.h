#pragma once
// The settings pages' field rows on the window's side.
//
// A page is described by a table of rows (field_rows.h), one per field (and
// one per group box that holds fields), in the order the page is built, read
// and written. Generic code builds the widgets from the rows (BuildFields),
// makes the page's translation table (TableFromFields), and shows or hides
// each row's widgets by its condition; the session reads and writes the rows
// in order on the command loop, colouring each row's labels with the result.
#include <span>

#include <QString>

#include "config/session/field_rows.h"
#include "config/window/translation.h"

class QLabel;
class QLineEdit;
class QWidget;
class TformIncl;

// Builds the rows' widgets on the page's content widget and records them on
// the page (TformIncl::Fields, TformIncl::Gated). Group rows get a grid; a field is placed in
// its group's grid (or the page's), label first, or button first for radio
// buttons. The rule of every edit runs on its default at once, so no value
// enters a control without passing it.
void BuildFields(TformIncl& Page, std::span<const TFieldRow> Rows);

// Shows, hides or enables the gated widgets of a page for a panel (window's
// thread), each as its row's `gate` says.
void ApplyFieldConditions(std::span<const TGatedWidgets> Gated, const TPanelIdentity& Panel);
// One widget as a gate says, for a condition that holds or fails.
void ApplyGateEffect(QWidget* Widget, TGateEffect Effect, bool Holds);

// The page's translation table: the rows' captions and items plus the page
// caption.
TTranslationTable TableFromFields(const char* FormName, TBilingual PageCaption,
                                  std::span<const TFieldRow> Rows);

// The value a control holds now (window's thread).
TFieldValue ControlValue(const TFieldBinding& Field);

// A field's label caption for messages: the label's text, or the control's name.
QString FieldTitle(const TFieldBinding& Field);

// Sets how many characters may be typed into an edit; text set by the program
// is never cut.
void SetTypingLimit(QLineEdit* Edit, int MaxLength);
int TypingLimit(const QLineEdit* Edit);
