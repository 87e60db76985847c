#pragma once
// TSessionWindow: what a session asks of the window it runs under. The main
// window implements it; the controller and the command loop reach the window
// through it alone, never through the window's class.
//
// Threads. The Post* calls may come from any thread: each adds an element to
// the window's output queue, whose order they keep, and takes effect when the
// window drains the queue. The calls marked "window's thread" are made there:
// the command loop makes them through UiSync::Call, so that they take effect
// before it goes on. The rest say what they allow.
#include <vector>

#include <QString>
#include <QStringList>

#include "config/session/boot_exchange.h"  // TFirmwareResume
#include "config/session/firmware_condition.h"

class TformIncl;
class QWidget;
struct TEventsSnapshot;
namespace EventsCodes {
struct TReg6Reply;
}
struct TFieldBinding;
struct TFieldValue;
struct TPageInfo;

// A control of a page or dialog by name: the object name of the page or dialog
// ("formEvents", "formRDlg"; "formDKeys" is the key dialog waiting for a
// presented key) and of the control in it ("CheckBox1"; empty: the page or
// dialog itself). The window finds the widget on its own thread.
struct TControlAddress {
  QString page;
  QString control;
};

// A settings page as the window holds it, with its entry of the page table.
struct TSessionPage {
  TformIncl* page;
  const TPageInfo* info;
};

class TSessionWindow {
 public:
  virtual ~TSessionWindow() = default;

  // ---- queued (any thread) ----
  virtual void PostProgressStatus(const QString& text) = 0;  // the progress dialog's status line
  virtual void PostCloseProgress() = 0;                       // the progress dialog closes as connected
  virtual void PostStatusPanel(int index, const QString& text) = 0;
  virtual void PostMemo(const QString& text, bool stamped = true) = 0;  // a log line
  virtual void PostMessage(const QString& text) = 0;                    // a message box
  // A control's value ("-1"/"0" for a Boolean, "ShowDlg" and the like for a
  // dialog), and a label coloured with its field's result (blue when the
  // panel took or gave the value, red when not), in the queue's order with the
  // rest. A control the window does not find when it applies the element is
  // skipped, with a log line naming it (a dialog that has closed drops it
  // without a word).
  virtual void PostControlText(const TControlAddress& at, const QString& text) = 0;
  virtual void PostFieldResult(const TControlAddress& label, bool ok) = 0;
  // A row added to a list: its caption and the texts of the further columns.
  virtual void PostListRow(const TControlAddress& list, const QString& caption, const QStringList& columns) = 0;
  // A grid's cell set to a text.
  virtual void PostGridCell(const TControlAddress& grid, const QString& text, int row, int col) = 0;
  // The key-fob dialog's OK ends learning (true) or just closes it (false).
  virtual void SetFobDialogLearning(bool learning) = 0;
  // A click on the toolbar's disconnect button; it acts only while the button
  // is enabled, so a session that ends by itself is torn down by the window.
  virtual void PostDisconnectClick() = 0;

  // ---- the window locked around an exchange (the loop's thread) ----
  // The cursor changes at once; the toolbar, the page tree, the menus and the
  // Events page's buttons through the queue. Locking also hides the key-fob
  // message dialog.
  virtual void SetExchangeLock(bool locked) = 0;

  // ---- window's thread ----
  // Shows the page, so that the page on screen is the one Read, Write and
  // Default act on afterwards.
  virtual void ShowPage(TformIncl* page) = 0;
  // The version read: the controls that follow the panel's line, and N4.
  virtual void ApplyPanelLine(bool newLine, bool n4Enabled) = 0;
  virtual void ApplyKeyOptions(bool showSaveKeyInHistory, bool keysAllowed) = 0;
  // Connected: the window shows what this panel has.
  virtual void ApplyFeatureGates(const TPanelIdentity& panel) = 0;
  // The panel answers from its boot loader: the update dialog takes the session.
  virtual void BootLoaderFound() = 0;
  // The update dialog back to idle unless it is shown (an update may be starting).
  virtual void ResetUpdateState() = 0;
  // Command 38: the update dialog, when a built-in image is newer than the
  // panel's firmware; a message when there is no image for this panel.
  virtual void OfferFirmwareUpdate(const TPanelIdentity& panel) = 0;
  // A text of the window's translation table, in the active language.
  virtual QString WindowText(const char* id) const = 0;
  // A control's state by name (false, and a log line, when the window does
  // not find it).
  virtual bool ControlChecked(const TControlAddress& at) const = 0;  // a check box or radio button
  virtual bool ControlHidden(const TControlAddress& at) const = 0;
  // Whether the window has the page or dialog. Any thread for the settings
  // pages and the key-fob dialog, which live as long as the window; the key
  // dialog ("formDKeys") only on the window's thread.
  virtual bool HasPage(const QString& name) const = 0;
  virtual QString ControlText(const TControlAddress& at) const = 0;  // an edit's text, a group's title
  // A control shown or hidden, enabled or disabled at once.
  virtual void SetControlVisible(const TControlAddress& at, bool visible) = 0;
  virtual void SetControlEnabled(const TControlAddress& at, bool enabled) = 0;
  // The GPS page's access button and packet panel follow the receiver access.
  virtual void ShowGpsAccess(bool on) = 0;
  // Everything queued so far applied at once, in order.
  virtual void ApplyQueued() = 0;

  // ---- pages (any thread: they live as long as the window) ----
  virtual const std::vector<TSessionPage>& Pages() const = 0;  // creation order
  virtual TformIncl* FirstPage() const = 0;
  virtual const TPageInfo* PageInfoOf(const TformIncl* page) const = 0;
  // A page's field rows with their controls, in table order.
  virtual const std::vector<TFieldBinding>& PageFields(const TformIncl& page) const = 0;
  // Window's thread: the values of the page's fields, in table order, and a
  // field's title as the memo names it.
  virtual std::vector<TFieldValue> FieldValues(const TformIncl& page) const = 0;
  virtual QString FieldTitle(const TFieldBinding& field) const = 0;
  // The pages and dialogs whose exchanges the session runs.
  // Window's thread: the Events page's state that a write sends.
  virtual TEventsSnapshot EventsSnapshot() const = 0;
  // The Events page during a read (window's thread). The mode 6 table's lists
  // change without their handlers while the flag is set.
  virtual void SetEventsReg6Updating(bool on) = 0;
  // What is queued applied, then work mode Mode's button checked (1..7; any
  // other value checks none); the work mode the page shows then.
  virtual int ApplyEventsMode(int mode) = 0;
  virtual void FillEventsReg6(const EventsCodes::TReg6Reply& reply) = 0;
  virtual int EventsAnalogLayout() const = 0;
  // What is queued applied, then the inputs laid out for it.
  virtual void ApplyEventsInputLayout() = 0;
  // The key-fob list's item that names input Input.
  virtual int EventsFobItem(int input) const = 0;
  virtual QString EventsBlockTitle() const = 0;  // the immobiliser group's title
  virtual QWidget* MemoControl() const = 0;  // the log

  // ---- what some pages hold beyond their fields' controls ----
  // The Keys page: while set, switching the keys by hand does not ask the
  // panel for its work mode (any thread).
  virtual void SetKeysUpdating(bool on) = 0;
  // Window's thread: the key list's codes, first row first, and its code
  // column's title as the memo names a slot.
  virtual QStringList KeyCodes() const = 0;
  virtual QString KeyColumnTitle() const = 0;
  // The GPRS page: the minutes of the restart time list's first item (any thread).
  virtual int GprsRestartTimeBase() const = 0;
  // Window's thread: a write refused for a short identification password; the
  // page's error box, answered before this returns.
  virtual void ShowGprsPasswordError() = 0;
  // The Phones page (window's thread): its engineering numbers, first first;
  // number N's row coloured with its result; the dispatcher link's controls
  // brought in line with the numbers' switch.
  virtual QStringList PhoneNumbers() const = 0;
  virtual void HighlightPhoneNumber(int n, bool ok) = 0;
  virtual void UpdatePhoneDispatchControls() = 0;

  // ---- state kept beyond a session (any thread) ----
  // Receiver access as the GPS page holds it (false without the page).
  virtual bool GpsAccessShown() const = 0;
  virtual void SetGpsAccessShown(bool on) = 0;
  // The History page shows coordinates in degrees, minutes and seconds.
  virtual bool HistoryInDms() const = 0;
  virtual void SetLastIdentified(const TPanelIdentity& panel) = 0;
  // A connect begins: the update dialog forgets the edition picked for the last panel.
  virtual void ForgetUpdateEdition() = 0;
  // An update cut short over a modem call can be resumed.
  virtual void SetResumeCapable(bool capable) = 0;
  virtual void ResetResumeState() = 0;
  // The firmware update dialog is shown: the session's end sends nothing.
  virtual bool UpdateDialogShown() const = 0;

  // ---- the firmware updates (any thread) ----
  virtual void PostProgress(int value) = 0;  // the status bar's progress bar
  virtual bool ResumeCapable() const = 0;
  // The resume state of an update cut short, with the image it belongs to.
  virtual TFirmwareResume FirmwareResume() const = 0;
  virtual void SetFirmwareResume(const TFirmwareResume& resume) = 0;
};

// The steps the update from a built-in image shows in its dialog. The dialog
// implements it; each step runs on the window's thread.
class TUpdateDialogSteps {
 public:
  virtual ~TUpdateDialogSteps() = default;
  virtual void SetRunning() = 0;  // an update runs
  virtual void SetProgressMaximum(int total) = 0;
  virtual void SetProgress(int done) = 0;
  virtual void ShowElapsed(const QString& text) = 0;
  virtual void ShowRemaining(const QString& text) = 0;
  virtual void ShowStep(const QString& text) = 0;  // the step under way
  virtual void DisableExit() = 0;                  // the end command is on its way
  // Done: the new version is the panel's, in the dialog and the status bar.
  virtual void ShowSuccess() = 0;
  // An update still marked running has failed: said so, and Exit enabled.
  virtual void ShowFailure() = 0;
};
