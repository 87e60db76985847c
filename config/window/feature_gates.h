#pragma once
// The controls each panel shows: one ordered table of rows, applied once per
// connection on the window's thread before the first command (and again at the
// next connection, which may be to another panel).
//
// A field row's condition (page_fields.h) shows and hides the field and its
// group itself, so a field is shown exactly for the panels it is read and
// written for. This table holds only what does more: the connected state, the
// Keys page, the work-mode fall-backs, the server address limit, the
// time-source box, the key-fob buttons and the Events page's layout. A row has
// a firmware condition (see firmware_condition.h, where every condition is
// named once), the controls it acts on, reached through the main window's
// typed page members, and its own code.
#include <vector>

#include "config/session/firmware_condition.h"

class QWidget;
class TformMain;

// A control of the main window or one of its pages.
using TControlRef = QWidget* (*)(TformMain&);
#define KOR_CONTROL(page, name) \
  [](TformMain& w) -> QWidget* { return w.page ? static_cast<QWidget*>(w.page->name) : nullptr; }

struct TGateRow {
  TFirmwareCondition when;
  TGateEffect effect = TGateEffect::Visible;
  std::vector<TControlRef> controls;
  // The row's own rules, run before the controls change (holds: the condition's result).
  void (*before)(TformMain&, const TPanelIdentity&, bool holds) = nullptr;
  // ... and after.
  void (*after)(TformMain&, const TPanelIdentity&, bool holds) = nullptr;
};

// Every row, in the order they are applied.
const std::vector<TGateRow>& FeatureGateTable();

// Applies the table for a panel (window's thread).
void ApplyFeatureGateTable(TformMain& Window, const TPanelIdentity& Panel);
