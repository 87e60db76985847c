#pragma once
// TformUpdateIns: the firmware update from the images built into the program.
//
// Shown (not modally) by the firmware check (command 38) when a built-in image
// is newer than the panel's firmware, and by the connect when the panel
// answers from its boot loader. While it is visible the main window's controls
// stay disabled, the window refuses to close and the controller's disconnect
// does nothing. "Update panel" stops the command loop and starts the update
// thread (TUpdateThread) on the same connection; leaving disconnects and, after
// an update was started, connects again (without the connection dialog after
// a success).
//
// States (FState): 0 shown, nothing started; 1 start requested; 2 running, or
// ended with an error; 3 ended successfully; 4 the start itself failed (kept
// apart from 3 so that it never passes for a finished update).
#include <atomic>
#include <functional>
#include <string>

#include <QColor>
#include <QDialog>

#include "config/session/boot_exchange.h"
#include "config/session/firmware_condition.h"
#include "config/session/firmware_image.h"
#include "config/session/session_window.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TFormTranslator;
class TformMain;

class TformUpdateIns : public QDialog, public TUpdateDialogSteps {
  Q_OBJECT
 public:
  enum : int { kIdle = 0, kStartRequested = 1, kRunning = 2, kDone = 3, kStartFailed = 4 };

  // Created once at program start, after the main window; lives for the run.
  explicit TformUpdateIns(TformMain* main);
  ~TformUpdateIns() override;

  // ---- controls ----
  QLabel* Label2;       // head of lbOldName
  QLabel* lbOldName;    // the panel's version text
  QLabel* Label1;       // head of lbNewName
  QLabel* lbNewName;    // the version the update brings
  QLabel* lbVRed;       // head of the edition choice
  QRadioButton* rb_2_6;  // edition "2-5, 2-6": model 2
  QLabel* im_2_6;        // its picture
  QRadioButton* rb_2_4;  // edition "2-2, 2-3, 2-4": model 1
  QLabel* im_2_4;
  QRadioButton* rb_5_1;  // edition "5-1 (GLONASS)": model 3
  QLabel* Image1;        // its picture
  QLabel* lbError;       // step and result
  QLabel* lbTimeAfterHead;
  QLabel* lbTimeAfter;   // elapsed time
  QLabel* lbTimeLostHead;
  QLabel* lbTimeLost;    // estimated time left
  QProgressBar* RzProgressBar1;
  QPushButton* btnUpdateVer;
  QPushButton* btnExit;
  TFormTranslator* siLang1;

  // ---- state ----
  TFirmwareStore FImages;          // slots 1..14
  std::atomic<int> FState{kIdle};
  TImageVersion FReference;        // slot 5's version, the program's reference
  QString FCaptionSuffix;          // " (Update <reference>)" in the main window's caption; "" without one
  QString strmes1;                 // "Quit firmware update"

  // ---- operations ----
  void LoadImages();  // from the program's resources ":/firmware/<slot>"
  // Takes these images, with the reference version and caption they give.
  void UseImages(TFirmwareStore images);
  static TImageVersion ParseVersion(const std::string& text) { return ParseImageVersion(text); }
  // True when the image for this panel is newer than its firmware.
  bool UpdateAvailable(const TPanelIdentity& panel) const;
  void FormShow();
  void Edition26Click();
  void Edition24Click();
  void Edition51Click();
  void btnUpdateVerClick();
  void btnExitClick();
  void UpdateStrings();

  // The connect found the panel in its boot loader (window's thread): shows
  // the dialog and, when this program run recorded the built-in image the
  // interrupted update was sending, starts it again (it resumes or redoes the
  // update). Otherwise it explains and waits for the user.
  void ShowForBootLoader(const TFirmwareResume& resume);
  // The slot the next start takes (0: none for this panel).
  int ChosenSlot() const;
  // The model the built-in image is chosen for: the edition picked in the
  // dialog, else the connected panel's (0: unknown).
  int Model() const;
  // A new connect forgets the edition picked for the last panel; any thread.
  void ForgetEdition() { FEdition.store(0); }

  void ShowReferenceInCaption();
  // lbError's text in a colour (black for the steps, red, green).
  void ShowError(const QString& text, const QColor& color);

  // ---- the update thread's steps (session_window.h) ----
  void SetRunning() override { FState = kRunning; }
  void SetProgressMaximum(int total) override;
  void SetProgress(int done) override;
  void ShowElapsed(const QString& text) override;
  void ShowRemaining(const QString& text) override;
  void ShowStep(const QString& text) override { ShowError(text, Qt::black); }
  void DisableExit() override;
  void ShowSuccess() override;
  void ShowFailure() override;

  // ---- tests ----
  // Shows the advice box before a start (empty: a modal information box).
  std::function<void(const QString&)> FAdviceBox;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Escape does not close it
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ChooseEdition(int model);
  // lbNewName and btnUpdateVer for the slot the next start takes.
  void RefreshChoice();
  void SetEditionChoiceVisible(bool visible);
  void SetTimeLabelsVisible(bool visible);
  void ReenableMainWindow();
  // The built-in slot the recorded resume state belongs to, when that slot
  // still holds the same image; 0 otherwise.
  int SlotOfResume(const TFirmwareResume& resume) const;

  TformMain* FMain;
  std::atomic<int> FEdition{0};  // the edition picked for a panel of unknown model (0: none)
  int FForcedSlot = 0;   // the slot of the interrupted update a boot-loader connect goes on with
  // Table ids of what lbError shows while nothing runs (the boot-loader
  // explanation), with and without an image for the chosen edition (without
  // one the button stays disabled); translated when shown.
  QString FHint;
  QString FHintNoImage;
  bool FExiting = false;
};

extern TformUpdateIns* formUpdateIns;
