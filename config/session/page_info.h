#pragma once
// What the session and the window know of a settings page: its entry of the
// page table (page_registry.cpp), without the page's class.
#include <string>

#include "config/session/firmware_condition.h"
#include "link/shared_texts.h"

class QWidget;
class TController;
class TPageHost;
class TformIncl;

struct TPageInfo {
  const char* formName;                 // settings section and object name ("formCommon")
  int stateIndex;                       // page tree identifier used for navigation
  std::string TSharedTexts::*treeText;  // text of the page tree node
  TformIncl* (*create)(QWidget* owner, TPageHost* host);
  bool readable;                        // Read and Read all read its rows
  bool writable;                        // Write and Write all write its rows
  bool skipOnNewLine;                   // neither read nor written for a new-line panel
  TFirmwareCondition when = {};         // the panels the page is read and written for
  // The page's own read and write routines, run in place of its field rows
  // (nullptr: the rows are read and written in table order).
  void (*read)(TController&) = nullptr;
  void (*write)(TController&) = nullptr;

  // Whether the panel has the page: one it has not is never exchanged.
  bool IsFor(const TPanelIdentity& panel) const { return when.Holds(panel) && !(skipOnNewLine && panel.newLine); }
  // Whether a panel's page is read (by Read and Read all) at all.
  bool ReadFor(const TPanelIdentity& panel) const { return readable && IsFor(panel); }
};
