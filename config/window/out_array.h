#pragma once
// TOutArray: the output queue that carries every change a worker thread wants on
// the screen to the window's thread.
//
// Producers (the command-loop thread, the firmware update thread and the window's
// own thread) describe a change as an element and add it; the main window takes
// the elements out in the order they were added and applies each one to its
// control (ApplyOutElement, DrainOutQueue): as soon as a burst of adds has asked
// for it (SetDrainRequest), and every 50 ms on its timer in any case.
//
// Adds are safe from any thread at any time and never lose an element: the ring
// holds 1023 pending elements; further ones wait, in order, in an overflow list
// that refills the ring as the window takes elements out. An add never waits,
// so a worker never blocks on a window that is busy in a modal box.
//
// Targets are the window's own QObjects (controls, menu actions, timers, trees);
// an element never owns its target. A target destroyed before its element is
// applied is skipped.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>


// Element kinds (the numbers are part of the queue's contract).
enum TOutKind : uint8_t {
  okNone = 0,
  okMemo = 1,        // TMemoOut
  okControl = 2,     // TControlOut: a control's value, a click, show/hide
  okComponent = 3,   // TCompOut: enabled state of a timer, tree or menu action
  okFullList = 7,    // TFullListOut: a new row of a list view
  okMessage = 9,     // TMsgOut: a message box
  okStatus = 10,     // TStatusOut: a status bar panel's text
  okColor = 11,      // TControlOut: a colour (background, or a label's font)
  okGridCell = 13,   // TOutStringGrid: one cell of a string grid
};

class TOutElement {
 public:
  explicit TOutElement(uint8_t kind) : FKind(kind) {}
  virtual ~TOutElement() = default;
  uint8_t FKind;
};

class TMemoOut : public TOutElement {
 public:
  TMemoOut() : TOutElement(okMemo) {}
  QPointer<QWidget> FMemo;  // QPlainTextEdit or QTextEdit
  QString FText;
  bool FShow = true;
};

// Finds a control when its element is applied (window's thread); nullptr skips
// the element. A worker that knows a control only by name posts with one.
using TControlFinder = std::function<QObject*()>;

// Kinds 2 (value text) and 11 (colour name).
class TControlOut : public TOutElement {
 public:
  explicit TControlOut(uint8_t kind) : TOutElement(kind) {}
  QPointer<QObject> FControl;  // a QWidget, or a QAction for toolbar buttons
  TControlFinder FFind;        // set in place of FControl: the control by name
  QString FText;
  QObject* Target() const { return FFind ? FFind() : FControl.data(); }
};

class TCompOut : public TOutElement {
 public:
  TCompOut() : TOutElement(okComponent) {}
  QPointer<QObject> FComponent;  // QTimer, QTreeWidget/QTreeView, QAction or QMenu
  QString FText;
};

class TFullListOut : public TOutElement {
 public:
  TFullListOut() : TOutElement(okFullList) {}
  QPointer<QWidget> FList;  // QTreeWidget used as a list view: caption in column 0
  TControlFinder FFind;     // set in place of FList: the list by name
  QString FCaption;
  QStringList FSubItems;    // columns 1, 2, ...
};

class TMsgOut : public TOutElement {
 public:
  TMsgOut() : TOutElement(okMessage) {}
  QString FText;
};

class TStatusOut : public TOutElement {
 public:
  TStatusOut() : TOutElement(okStatus) {}
  QString FText;
  QPointer<QWidget> FPanel;  // the status bar panel: a QLabel in the status bar
};

class TOutStringGrid : public TOutElement {
 public:
  TOutStringGrid() : TOutElement(okGridCell) {}
  QPointer<QWidget> FGrid;  // QTableWidget
  TControlFinder FFind;     // set in place of FGrid: the grid by name
  int32_t FRow = 0;
  int32_t FCol = 0;
  QString FText;
};

class TOutArray {
 public:
  static constexpr int kSlots = 1024;  // slots 1..1024; at most 1023 pending in the ring

  TOutArray();
  ~TOutArray();
  TOutArray(const TOutArray&) = delete;
  TOutArray& operator=(const TOutArray&) = delete;

  // ---- adders: any thread ----
  // Stamp: the text becomes "<local date and time> <Text>", taken now.
  void AddMemo(QWidget* Memo, const QString& Text, bool Show = true, bool Stamp = true);
  void AddControlText(QObject* Control, const QString& Text);
  void AddControlBool(QObject* Control, bool Value);  // "-1" / "0"
  void AddControlInt(QObject* Control, int Value);
  void AddComponent(QObject* Component, const QString& Text);
  void AddFullList(QWidget* List, const QString& Caption, const QStringList& SubItems);
  void AddMessage(const QString& Text);
  void AddStatus(const QString& Text, QWidget* Panel);
  void AddControlColor(QObject* Control, const QColor& Color);
  // The same kinds 2 and 11, for a control found when the element is applied.
  void AddControlTextAt(TControlFinder Find, const QString& Text);
  void AddControlColorAt(TControlFinder Find, const QColor& Color);
  void AddFullListAt(TControlFinder Find, const QString& Caption, const QStringList& SubItems);  // kind 7
  void AddGridCell(QWidget* Grid, const QString& Text, int32_t Row, int32_t Col);
  void AddGridCellAt(TControlFinder Find, const QString& Text, int32_t Row, int32_t Col);  // kind 10

  // ---- consumer: the window's thread only ----
  // Kind of the next element, 0 when nothing is pending.
  uint8_t PeekKind() const;
  // Takes the next element out: its kind, or 0 (and Element nullptr) when empty.
  // The element stays valid until the next Pop.
  uint8_t Pop(TOutElement*& Element);

  // ---- drain scheduling ----
  // `request` is called (on the adding thread) when an element is added and
  // no drain has been asked for since the last DrainStarted: one call per
  // burst. The window posts itself a drain from it. Set before any producer runs.
  void SetDrainRequest(std::function<void()> request);
  // Window's thread, before it takes the elements out: the next add asks again.
  void DrainStarted();

  // Pending elements (ring and overflow). Any thread.
  int PendingCount() const;
  // Ring positions, 1..1024 (for tests and diagnostics).
  int ReadIndex() const;
  int WriteIndex() const;

 private:
  void Add(std::unique_ptr<TOutElement> Element);
  void ReleasePrevious();  // lock held
  void RequestDrain();     // lock not held: the request may post an event
  static int Next(int Index) { return Index == kSlots ? 1 : Index + 1; }

  mutable std::mutex FLock;
  std::unique_ptr<TOutElement> FSlots[kSlots + 1];  // index 0 unused
  int FReadIndex = 1;
  int FWriteIndex = 1;
  std::deque<std::unique_ptr<TOutElement>> FOverflow;
  std::unique_ptr<TOutElement> FPrevious;  // handed out by the last Pop
  std::function<void()> FDrainRequest;
  std::atomic<bool> FDrainAsked{false};  // a drain was asked for and has not started yet
};

// ---- colour names ----
// "clRed" and the other named colours, or "$00BBGGRR" for a colour without a name.
QString ColorToString(const QColor& Color);
// Reverse of ColorToString; also reads "$BBGGRR" / "$00BBGGRR" and decimal numbers
// (0x00BBGGRR). Throws std::invalid_argument for anything else.
QColor StringToColor(const QString& Text);

// A text read as a Boolean: a number is True unless 0; otherwise "True"/"False" in
// any case of letters; anything else is False.
bool OutTextToBool(const QString& Text);
