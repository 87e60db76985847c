#pragma once
// The controls each panel shows: one ordered table of rows, applied once per
// connection on the window's thread before the first command (and again at the
// next connection, which may be to another panel).
//
// A row has a firmware condition (see firmware_condition.h, where every
// condition is named once) and the controls it acts on, reached through the
// main window's typed page members. The page field tables use the same named
// conditions for what they read and write; a test checks that every gated
// field is also gated here with the same condition.
#include <vector>

#include "config/firmware_condition.h"

class QWidget;
class TformMain;

// A control of the main window or one of its pages.
using TControlRef = QWidget* (*)(TformMain&);
#define KOR_CONTROL(page, name) \
  [](TformMain& w) -> QWidget* { return w.page ? static_cast<QWidget*>(w.page->name) : nullptr; }

enum class TGateEffect : uint8_t {
  Visible,      // shown when the condition holds, hidden when it fails
  Enabled,      // enabled when it holds, disabled when it fails; visibility untouched
  HideWhenNot,  // hidden when it fails; left as it is when it holds
  ShowWhen,     // shown when it holds; left as it is when it fails
  None,         // only the row's own code acts
};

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
