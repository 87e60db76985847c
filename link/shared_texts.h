#pragma once
// Message texts that several parts of the configuration program show in the user's
// language: modem and connection errors, connect progress, duration words, history list
// words, key fob messages, firmware update steps (strstr1..strstr43), and the main
// window's named strings (page tree texts strz1..strz8, errors strer1..strer4, help file).
//
// Each language has one immutable set; the active set follows ActiveLanguage()
// (platform/language.h), so it changes as a whole at a language switch. Worker threads
// read the texts while the GUI thread switches: take the set once and read every text
// of one message from it,
//     const TSharedTexts& t = SharedTexts();
//     throw TModemException(t.strstr13);
// so a message never mixes two languages. The sets live for the whole program.
//
// The language file may re-translate any of them: the window then installs a new
// set for a language (ReplaceSharedTexts); a set once handed out is never changed
// or freed, so a reader that took the old one reads it whole.
#include <string>
#include <vector>

#include "platform/language.h"

struct TSharedTexts {
  std::string strstr1, strstr2, strstr3, strstr4, strstr5, strstr6, strstr7, strstr8,
      strstr9, strstr10, strstr11, strstr12, strstr13, strstr14, strstr15, strstr16,
      strstr17, strstr18, strstr19, strstr20, strstr21, strstr22, strstr23, strstr24,
      strstr25, strstr26, strstr27, strstr28, strstr29, strstr30, strstr31, strstr32,
      strstr33, strstr34, strstr35, strstr36, strstr37, strstr38, strstr39, strstr40,
      strstr41, strstr42, strstr43;
  // Main window: page tree node texts, error texts, help file name.
  std::string strz1, strz2, strz3, strz4, strz5, strz6, strz7, strz8;
  std::string strer1, strer2, strer3, strer4;
  std::string strpopupFile;

  bool operator==(const TSharedTexts&) const = default;
};

// Every text by its identifier. MainWindow: one of the main window's named strings
// (strz*, strer*, strpopupFile); otherwise one of the 43 message texts.
struct TSharedTextId {
  const char* Id;
  std::string TSharedTexts::*Text;
  bool MainWindow;
};
const std::vector<TSharedTextId>& SharedTextIds();

// The set of the active language (a consistent snapshot; never a mix of two sets).
const TSharedTexts& SharedTexts();
// The set of a given language.
const TSharedTexts& SharedTextsFor(TLanguage Lang);
// The program's own texts of a language, whatever was installed since.
const TSharedTexts& BuiltInSharedTexts(TLanguage Lang);
// Makes Texts the set of Lang from now on (the same texts change nothing). GUI thread.
void ReplaceSharedTexts(TLanguage Lang, const TSharedTexts& Texts);
