#pragma once
// TdlgSplash: the progress dialog shown modally while the connect sequence runs.
// The controller queues its status texts for Panel2 and, when the panel is
// identified, "Click" for the hidden Button1, which closes the dialog with OK.
// CancelBtn (or Escape, or the close button) runs the cancel action (the abort
// flags of the port worker and the controller) and closes the dialog with Cancel.
// Lives for the whole run.
#include <functional>

#include <QDialog>
#include <QLabel>
#include <QPushButton>

class TFormTranslator;

class TdlgSplash : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgSplash(QWidget* Parent = nullptr);

  // Set by the window for each connect; may be empty.
  void SetCancelAction(std::function<void()> Action) { FCancelAction = std::move(Action); }
  void CancelBtnClick();
  // Every way of closing without OK (CancelBtn, Escape, the title bar's close
  // button) runs the cancel action first, so the connect sequence gives up.
  void reject() override;

  QLabel* Panel1;
  QLabel* Panel2;
  QPushButton* Button1;
  QPushButton* CancelBtn;
  TFormTranslator* siLang1;

 private:
  std::function<void()> FCancelAction;
};
