#pragma once
// TformKeys: the Touch Memory keys page: the switch of the key reader, whether
// a presented key goes into the history, and the panel's five key slots, kept
// as a list that the key entry dialog (TformDKeys) adds to and changes.
//
// Keys need the panel's work mode 2 or 3 (chosen on the Events page): checking
// the switch by hand asks the panel for its work mode, through the command
// loop, and refuses the switch in any other mode.
#include <atomic>
#include <functional>
#include <span>

#include <QPointer>
#include <QString>
#include <QStringList>

#include "config/window/form_dkeys.h"
#include "config/window/form_incl.h"
#include "config/session/page_rows.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QTreeWidget;
class TController;
class TFormTranslator;

class TformKeys : public TformIncl {
  Q_OBJECT
 public:
  static constexpr int kSlots = KeyRows::kSlots;
  static constexpr const char* kEmptySlot = KeyRows::kEmptySlot;

  explicit TformKeys(QWidget* owner = nullptr, TPageHost* host = nullptr);

  void ClearPage() override;
  void LoadSettings(TIniFile& Ini) override;
  void SaveSettings(TIniFile& Ini) override;

  // While set, switching the keys by hand does not check the work mode (the
  // page is being read or written, or the connect changes the switch).
  void SetUpdating(bool Value) { FUpdating.store(Value); }
  bool Updating() const { return FUpdating.load(); }

  // The user switched the keys (window's thread).
  void KeyReaderClick();
  void AddKeyClick();     // "Добавить"
  void DeleteKeyClick();  // "Удалить"
  void ChangeKeyClick();  // "Изменить"

  // The key codes of the list, first row first.
  QStringList KeyCodes() const;

  // The key dialog asks for the presented key: command 35, answered into that
  // dialog only.
  void RequestPresentedKey(TformDKeys* Dialog);
  // The dialog the last request came from, while it is open; nullptr otherwise.
  TformDKeys* PresentedKeyDialog() const { return FPresentedKeyFor.data(); }

  QGroupBox* RzGroupBox1;  // "Ключи"
  QLabel* lbcb;
  QCheckBox* cb;               // key reader on
  QCheckBox* SaveKeyInHistCB;  // a presented key is written into the history
  QTreeWidget* lv1;            // the key list: "№" and the code
  QLabel* Label1;              // how the reader is wired
  QMenu* PopupMenu1;
  QAction* N1;  // "Добавить"
  QAction* N3;  // "Изменить"
  QAction* N2;  // "Удалить"
  TFormTranslator* siLang1;
  // The key dialog open now (AddKeyClick, ChangeKeyClick).
  QPointer<TformDKeys> FKeyDialog;

  // Shows the page's information box; tests replace it.
  std::function<void(const QString&)> FShowBox;

 private:
  // What follows the switch: input 5's flag boxes and the history box, which
  // is enabled only with the keys on and, when the keys were just switched
  // off, also unchecked.
  void ApplyKeySwitch(bool SwitchedOff);
  void AddKeyRow(const QString& Code);
  // Runs a key dialog for the row captioned `Number`, starting with `Code`;
  // true on OK, with the dialog's code in `Code`.
  bool RunKeyDialog(const QString& Number, QString& Code);

  std::atomic<bool> FUpdating{false};
  QPointer<TformDKeys> FPresentedKeyFor;
};
