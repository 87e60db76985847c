#pragma once
// TformRDlg: the small message dialog of the key-fob commands. It asks twice
// before every key fob is deleted, tells the user to press OK while the panel
// learns key fobs, and shows the panel's answer. Shown without blocking the
// window; its state says what OK does.
#include <QDialog>
#include <atomic>
#include <cstdint>

class QLabel;
class QPushButton;
class TFormTranslator;

class TPageHost;

class TformRDlg : public QDialog {
  Q_OBJECT
 public:
  // What OK does (FState).
  enum : int32_t {
    kPlain = 0,          // closes the dialog
    kDeleteAsked = 1,    // asks the second time
    kLearning = 2,       // leaves key-fob learning (command 25) and closes
    kDeleteConfirmed = 3 // deletes every key fob (command 26) and closes
  };

  // Host hands OK's commands to the command loop (nullptr: OK does nothing).
  explicit TformRDlg(QWidget* Parent = nullptr, TPageHost* Host = nullptr);

  void OKClick();
  void UpdateStrings();

  QLabel* lbText;
  QPushButton* OK;
  TFormTranslator* siLang_formRDlg;
  // Set by the window and, before it queues the dialog's showing, by the
  // command loop's key-fob commands.
  std::atomic<int32_t> FState{kPlain};

 private:
  TPageHost* FHost;
  QString FMes1;  // the second deletion question
};
