#pragma once
// The settings pages the main window shows, in the order it creates them.
// Adding a page is one entry in the table of page_registry.cpp: its form
// name, its page tree node, how to create it, and whether its field rows are
// read and written.
#include <string>
#include <vector>

#include "config/firmware_condition.h"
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

  // Whether a panel's page is read (by Read and Read all) at all.
  bool ReadFor(const TPanelIdentity& panel) const {
    return readable && when.Holds(panel) && !(skipOnNewLine && panel.newLine);
  }
};

// Every page of the program, in creation order.
const std::vector<TPageInfo>& PageTable();

// StateIndex of the page tree's nodes, top to bottom; the tree holds a node
// only for the pages of the table.
inline constexpr int kTreeOrder[] = {0, 1, 7, 2, 3, 4, 5, 6};
// The node that a new-line panel removes (the Touch Memory keys page).
inline constexpr int kKeysStateIndex = 6;
