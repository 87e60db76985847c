#pragma once
// TformIncl: the base of the eight settings pages, and the generic walkers over a
// page's controls.
//
// A page is a borderless widget that fills its parent and holds one borderless
// scroll area, ScrollBox1, whose content widget (Content()) carries the page's
// controls. The main window calls the five virtual operations without knowing the
// page; the base ones walk the controls by class, so a page overrides only where
// it holds something the walk cannot handle.
//
// The walkers visit the form's controls depth-first in creation order (children
// in the order they were created, each container before what it holds); a control
// takes part when it has an objectName. Inner widgets of composite controls
// (spin box editors, combo popups, item views) are not visited. In settings files
// the section is the page's objectName ("formCommon") and the key the control's.
#include <QScrollArea>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/window/page_fields.h"

class QObject;
class QLineEdit;
class TIniFile;
class TPageHost;

class TformIncl : public QWidget {
  Q_OBJECT
 public:
  // FormName becomes the objectName and the settings section; Host is the
  // window that holds the page (nullptr: a page on its own).
  explicit TformIncl(const QString& FormName, QWidget* Parent = nullptr, TPageHost* Host = nullptr);

  // The window that holds the page; nullptr for a page on its own.
  TPageHost* Host() const { return FHost; }

  virtual void ClearPage();                    // before a read from the panel
  virtual void ResetHighlight();               // before a write to the panel
  virtual void LoadSettings(TIniFile& Ini);    // start-up, settings import
  virtual void SaveSettings(TIniFile& Ini);    // exit, settings export
  virtual void LoadDefaults();                 // Settings menu: Default

  QScrollArea* ScrollBox1;
  // The widget inside ScrollBox1 that the page's controls are created on.
  QWidget* Content() const { return FContent; }

  // The page's field rows with their widgets, in table order (BuildFields).
  // Set once while the page is built; read by the command loop afterwards.
  const std::vector<TFieldBinding>& Fields() const { return FFields; }
  void SetFields(std::vector<TFieldBinding> Fields) { FFields = std::move(Fields); }
  const TFieldBinding* Field(const char* ControlName) const;
  // The widgets the rows' firmware conditions show and hide (BuildFields).
  const std::vector<TGatedWidgets>& Gated() const { return FGated; }
  void SetGated(std::vector<TGatedWidgets> Gated) { FGated = std::move(Gated); }

  // Right-clicking the control stores its help context in the main window and
  // opens the window's help menu.
  void SetHelpContext(QWidget* Control, int Context);

 protected:
  // A control of the page by name and class, for the page's typed members.
  // A wrong name or class is a programming error and throws at once.
  template <typename T>
  T* Bind(const char* Name) const {
    T* found = findChild<T*>(QString::fromUtf8(Name));
    if (!found) throw std::logic_error(objectName().toStdString() + " has no control " + Name);
    return found;
  }

 private:
  TPageHost* FHost;
  QWidget* FContent;
  std::vector<TFieldBinding> FFields;
  std::vector<TGatedWidgets> FGated;
};

// The generic procedures; Form may be any widget (a page or a dialog). The section
// is Form's objectName.
void SaveFormControls(TIniFile& Ini, QWidget* Form);
void LoadFormControls(TIniFile& Ini, QWidget* Form);
void ClearFormControls(QWidget* Form);
void ResetFieldHighlight(QWidget* Form);
void RestoreFormDefaults(QWidget* Form);

// The form's controls in walking order (what the procedures above visit).
QList<QObject*> FormControls(QWidget* Form);

// Key filters and a clamp used by the pages' edits. A filter gets the typed
// character and may replace it by 0, which the edit then ignores.
class TInputController {
 public:
  // Backspace (8) and 0-9 pass; any other character becomes 0.
  static void DigitKeyFilter(QObject* Sender, QChar& Key);
  // Backspace, 0-9, A-F and a-f pass unchanged; any other character becomes 0.
  static void HexKeyFilter(QObject* Sender, QChar& Key);
  // A plain edit only: its trimmed text as a decimal integer (Fallback when it is
  // none), raised to Minimum, lowered to Maximum, written back in decimal.
  static void ClampEdit(QObject* Control, int Minimum, int Maximum, int Fallback);

  // Makes a filter the key-press handler of an edit: typed characters (the text
  // of a key press) pass through the filter; keys that type nothing (arrows,
  // Delete), the window's keys (Tab, Enter, Escape) and shortcuts (Ctrl+A, C, V,
  // X, Z) are not filtered. Pasted or dropped text goes in with the characters
  // the filter refuses left out.
  static void AttachDigitFilter(QLineEdit* Edit);
  static void AttachHexFilter(QLineEdit* Edit);
  static void AttachKeyFilter(QLineEdit* Edit, void (*Filter)(QObject*, QChar&));
};
