// Output queue: order, wrap, overflow past the ring, adds from many threads (also
// while a modal box holds the drain), and every applier kind on its control.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "config/window/log_memo_writer.h"
#include "config/window/out_appliers.h"
#include "config/window/out_array.h"
#include "config/window/page_controls.h"

namespace {

// Pops everything and returns the texts of kind 2 elements in order.
std::vector<QString> PopTexts(TOutArray& q) {
  std::vector<QString> texts;
  TOutElement* e = nullptr;
  while (q.Pop(e) != okNone) texts.push_back(static_cast<TControlOut*>(e)->FText);
  return texts;
}

// On an empty queue both indexes rest at 1, not 0. Pop still writes into its out-parameter.
TEST(OutArray, NewQueueIsEmpty) {
  TOutArray q;
  EXPECT_EQ(q.PeekKind(), okNone);
  // The sentinel 1 is never dereferenced; it only proves that Pop overwrites the pointer with
  // nullptr.
  TOutElement* e = reinterpret_cast<TOutElement*>(1);
  EXPECT_EQ(q.Pop(e), okNone);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(q.ReadIndex(), 1);
  EXPECT_EQ(q.WriteIndex(), 1);
}

// Pop returns a pointer into storage the queue still owns. The later adds must land elsewhere
// while `first` is read back.
TEST(OutArray, PoppedElementStaysValidUntilNextPop) {
  TOutArray q;
  QLabel target;
  q.AddControlText(&target, "first");
  TOutElement* first = nullptr;
  ASSERT_EQ(q.Pop(first), okControl);
  EXPECT_EQ(q.PeekKind(), okNone);
  // Later adds must not reuse or free the element handed out.
  for (int i = 0; i < 50; ++i) q.AddControlText(&target, QString::number(i));
  // The stored target still reaches the label, so neither the element nor its control reference
  // was cleared by the adds.
  EXPECT_EQ(static_cast<TControlOut*>(first)->FText, "first");
  EXPECT_EQ(static_cast<TControlOut*>(first)->FControl.data(), &target);
}

TEST(OutArray, KindsOfTheAdders) {
  TOutArray q;
  QLabel w;
  q.AddMemo(&w, "m");
  q.AddControlText(&w, "t");
  q.AddControlBool(&w, true);
  q.AddControlBool(&w, false);
  q.AddControlInt(&w, -17);
  q.AddComponent(&w, "true");
  q.AddFullList(&w, "c", {"a", "b"});
  q.AddMessage("msg");
  q.AddStatus("s", &w);
  q.AddControlColor(&w, Qt::red);
  q.AddGridCell(&w, "g", 2, 3);
  // Parallel arrays in add order. AddControlBool(true) gives kind 2 with text "-1", false gives
  // "0", AddControlInt(-17) gives "-17", and AddControlColor(Qt::red) gives kind 11 with "clRed".
  const uint8_t kinds[] = {1, 2, 2, 2, 2, 3, 7, 9, 10, 11, 13};
  // A nullptr entry skips the text check, since those kinds are not read as TControlOut here.
  const char* texts[] = {nullptr, "t", "-1", "0", "-17", nullptr, nullptr, nullptr, nullptr, "clRed", nullptr};
  for (int i = 0; i < 11; ++i) {
    ASSERT_EQ(q.PeekKind(), kinds[i]) << i;
    TOutElement* e = nullptr;
    ASSERT_EQ(q.Pop(e), kinds[i]);
    if (texts[i]) {
      EXPECT_EQ(static_cast<TControlOut*>(e)->FText, texts[i]) << i;
    }
  }
}

// A control posted by name is looked up when its element is applied, in the
// queue's order with the rest; one not found then is skipped and the drain goes on.
TEST(OutArray, ControlsByNameAreFoundWhenApplied) {
  TOutArray q;
  QWidget page;
  // Each call builds a lambda that searches `page` only when invoked, so a child created after the
  // add can still be found.
  auto finder = [&page](const char* name) { return [&page, name]() -> QObject* { return page.findChild<QObject*>(name); }; };
  q.AddControlTextAt(finder("etKey"), "A1");
  q.AddControlTextAt(finder("missing"), "lost");
  q.AddControlColorAt(finder("lbKey"), Qt::blue);
  q.AddGridCellAt(finder("SG1"), "+79001234567", 1, 1);
  auto* edit = new QLineEdit(&page);  // made after the adds: found by name only now
  edit->setObjectName("etKey");
  auto* label = new QLabel(&page);
  label->setObjectName("lbKey");
  const QColor before = label->palette().color(QPalette::WindowText);
  // Peeking reports only the head's kind; no element has been applied yet.
  ASSERT_EQ(q.PeekKind(), okControl);
  // The grid is created after the peek but before the drain, so it too is found only at apply
  // time.
  auto* grid = new QTableWidget(3, 2, &page);
  grid->setObjectName("SG1");
  // The count is 4, not 3: the element whose name "missing" finds nothing is still taken and
  // counted.
  EXPECT_EQ(DrainOutQueue(q), 4);
  EXPECT_EQ(edit->text(), "A1");
  ASSERT_NE(grid->item(1, 1), nullptr);
  EXPECT_EQ(grid->item(1, 1)->text(), "+79001234567");
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
  // Proves the colour really changed, so the blue reading is not just the label's default palette.
  EXPECT_NE(before, QColor(Qt::blue));
}

// Each round adds 700 (fewer than 1024) and pops them all. After round 2 the write index is 1401 −
// 1024 = 377 while the read index is still 701, so it wraps below it.
TEST(OutArray, WrapKeepsOrderWhenTheWindowKeepsUp) {
  TOutArray q;
  QLabel w;
  int next = 0, expected = 0;
  bool wrapped = false;
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 700; ++i) q.AddControlInt(&w, next++);
    // Checked before popping, because after PopTexts both indexes are equal again.
    if (q.WriteIndex() < q.ReadIndex()) wrapped = true;
    for (const QString& t : PopTexts(q)) ASSERT_EQ(t.toInt(), expected++);
  }
  EXPECT_TRUE(wrapped);
  // All 4200 values came back, each exactly once and in order.
  EXPECT_EQ(expected, next);
  // 4200 adds: the write index went round the 1024 slots four times.
  EXPECT_EQ(q.WriteIndex(), 4200 % 1024 + 1);
}

// 5000 adds exceed the 1024 slots, yet PendingCount reports all 5000: the surplus is kept, not
// overwritten or dropped.
TEST(OutArray, NothingIsLostPastTheRing) {
  TOutArray q;
  QLabel w;
  for (int i = 0; i < 5000; ++i) q.AddControlInt(&w, i);
  EXPECT_EQ(q.PendingCount(), 5000);
  // Interleave: take some, add more; order still holds across the overflow.
  int expected = 0;
  for (int i = 0; i < 100; ++i) {
    TOutElement* e = nullptr;
    ASSERT_EQ(q.Pop(e), okControl);
    ASSERT_EQ(static_cast<TControlOut*>(e)->FText.toInt(), expected++);
  }
  // New adds arrive while 4900 overflow elements are still pending; they must come out after all
  // of them.
  for (int i = 5000; i < 5500; ++i) q.AddControlInt(&w, i);
  for (const QString& t : PopTexts(q)) ASSERT_EQ(t.toInt(), expected++);
  // 100 taken early plus 5400 drained gives 5500.
  EXPECT_EQ(expected, 5500);
  EXPECT_EQ(q.PendingCount(), 0);
}

// A burst of adds asks the window for one drain; once the drain has started,
// the next add asks again, also when the adds come from several threads.
TEST(OutArray, OneDrainRequestPerBurst) {
  TOutArray q;
  QLabel w;
  std::atomic<int> requests{0};
  q.SetDrainRequest([&] { ++requests; });
  for (int i = 0; i < 50; ++i) q.AddControlInt(&w, i);
  EXPECT_EQ(requests.load(), 1);
  // After DrainStarted, the 2000 threaded adds below raise the request count from 1 to exactly 2,
  // not once per add or per thread.
  q.DrainStarted();
  EXPECT_EQ(PopTexts(q).size(), 50u);
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t)
    producers.emplace_back([&] {
      for (int i = 0; i < 500; ++i) q.AddControlInt(&w, i);
    });
  for (auto& p : producers) p.join();
  EXPECT_EQ(requests.load(), 2);
  EXPECT_EQ(q.PendingCount(), 2000);
}

// Producers on several threads while the consumer takes elements out: every
// element arrives, and each producer's elements keep their order.
TEST(OutArray, ManyThreadsAddWhileTheWindowTakesOut) {
  // Each text is "thread:index". The consumer checks that every index is one above the last seen
  // for its thread, starting from −1.
  TOutArray q;
  QLabel w;
  constexpr int kThreads = 8, kEach = 3000;
  // Counts producers still adding. The loop ends only when this reaches 0 and the queue is empty,
  // so no late element is missed.
  std::atomic<int> running{kThreads};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) q.AddControlText(&w, QString("%1:%2").arg(t).arg(i));
      --running;
    });
  }
  std::vector<int> last(kThreads, -1);
  int total = 0;
  while (running > 0 || q.PeekKind() != okNone) {
    TOutElement* e = nullptr;
    // An empty pop while producers run is not the end. The consumer yields and tries again.
    if (q.Pop(e) == okNone) {
      std::this_thread::yield();
      continue;
    }
    const QStringList parts = static_cast<TControlOut*>(e)->FText.split(':');
    const int t = parts[0].toInt(), i = parts[1].toInt();
    ASSERT_EQ(i, last[t] + 1) << "producer " << t;
    last[t] = i;
    ++total;
  }
  for (auto& p : producers) p.join();
  // 8 producers × 3000 elements = 24000, all seen.
  EXPECT_EQ(total, kThreads * kEach);
}

// A message box holds the drain; workers keep adding far past the ring meanwhile.
// Nothing is lost and nobody waits.
TEST(OutArray, AddsWhileAModalBoxIsOpenAreKept) {
  // Applying this message opens a modal box, found through activeModalWidget, and DrainOutQueue
  // stays inside it until it closes.
  TOutArray q;
  QPlainTextEdit memo;
  q.AddMessage("stop");
  constexpr int kThreads = 4, kEach = 1500;  // 6000 pending while the box is open
  std::atomic<int> finished{0};
  std::vector<std::thread> producers;
  bool boxSeen = false;
  // Ticks every 5 ms inside the modal box's event loop. The first tick that sees the box starts
  // the producers; a later tick closes it once all have finished.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    if (!boxSeen) {
      boxSeen = true;
      for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
          for (int i = 0; i < kEach; ++i)
            q.AddMemo(&memo, QString("%1:%2").arg(t).arg(i), true, false);
          ++finished;
        });
    } else if (finished == kThreads) {
      box->close();
    }
  });
  closer.start(5);
  // Returns after the box closes, having taken the message and all 6000 lines added meanwhile: 1 +
  // 4 × 1500.
  const int taken = DrainOutQueue(q);
  closer.stop();
  for (auto& p : producers) p.join();
  EXPECT_TRUE(boxSeen);
  EXPECT_EQ(taken, 1 + kThreads * kEach);
  EXPECT_EQ(memo.document()->blockCount(), kThreads * kEach);
  EXPECT_EQ(q.PendingCount(), 0);
}

// ---- appliers ----

struct TValueCase {
  // make builds the target, text is posted with AddControlText, and check inspects the target
  // after one drain.
  const char* name;
  std::function<QObject*()> make;
  QString text;
  std::function<bool(QObject*)> check;
};

// Unchecked static_cast. Each case's make builds the class its check casts to.
template <class W>
W* As(QObject* o) {
  return static_cast<W*>(o);
}

TEST(OutAppliers, ControlValueByClass) {
  // Shared by the three click cases, which run in order, so their checks expect 1, then 2, then 3.
  int clicks = 0;
  const std::vector<TValueCase> cases = {
      {"shape colour", [] { return new TShape; }, "clRed",
       [](QObject* o) { return As<TShape>(o)->BrushColor() == QColor(Qt::red); }},
      {"label caption", [] { return new QLabel("x"); }, "Новый текст",
       [](QObject* o) { return As<QLabel>(o)->text() == "Новый текст"; }},
      {"combo index", [] { auto* c = new QComboBox; c->addItems({"a", "b", "c"}); return c; }, "2",
       [](QObject* o) { return As<QComboBox>(o)->currentIndex() == 2; }},
      {"extended combo index", [] { auto* c = new TComboBoxEx; c->addItems({"a", "b"}); return c; }, "1",
       [](QObject* o) { return As<QComboBox>(o)->currentIndex() == 1; }},
      {"edit text", [] { return new QLineEdit; }, "abc",
       [](QObject* o) { return As<QLineEdit>(o)->text() == "abc"; }},
      {"mask edit text", [] { return new TMaskEdit; }, "12:30",
       [](QObject* o) { return As<QLineEdit>(o)->text() == "12:30"; }},
      {"spin value", [] { auto* s = new QSpinBox; s->setRange(0, 500); return s; }, "321",
       [](QObject* o) { return As<QSpinBox>(o)->value() == 321; }},
      {"check box -1", [] { return new QCheckBox; }, "-1",
       [](QObject* o) { return As<QCheckBox>(o)->isChecked(); }},
      {"check box TRUE", [] { return new QCheckBox; }, "TRUE",
       [](QObject* o) { return As<QCheckBox>(o)->isChecked(); }},
      {"radio true", [] { return new QRadioButton; }, "true",
       [](QObject* o) { return As<QRadioButton>(o)->isChecked(); }},
      {"radio 0 unchecks", [] { auto* r = new QRadioButton; r->setChecked(true); return r; }, "0",
       [](QObject* o) { return !As<QRadioButton>(o)->isChecked(); }},
      {"button click (lower case)", [&] {
         auto* b = new QPushButton;
         // Counts real clicked emissions, so the check sees whether "click" triggered the button
         // rather than changing its state.
         QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
         return b; }, "click",
       [&](QObject*) { return clicks == 1; }},
      {"button false disables", [] { return new QPushButton; }, "0",
       [](QObject* o) { return !As<QWidget>(o)->isEnabled(); }},
      {"tool button CLICK", [&] {
         auto* b = new QToolButton;
         QObject::connect(b, &QToolButton::clicked, [&] { ++clicks; });
         // Besides clicking, the tool button must stay enabled, although "CLICK" reads as false in
         // OutTextToBool.
         return b; }, "CLICK",
       [&](QObject* o) { return clicks == 2 && As<QWidget>(o)->isEnabled(); }},
      {"action CLICK", [&] {
         auto* a = new QAction;
         QObject::connect(a, &QAction::triggered, [&] { ++clicks; });
         // Mixed-case "Click" also triggers. Click matching ignores case, unlike "showdlg" for
         // forms below, which does nothing.
         return a; }, "Click",
       [&](QObject*) { return clicks == 3; }},
      {"action false", [] { return new QAction; }, "False",
       [](QObject* o) { return !As<QAction>(o)->isEnabled(); }},
      {"progress position", [] { return new QProgressBar; }, "42",
       [](QObject* o) { return As<QProgressBar>(o)->value() == 42; }},
      {"form ShowDlg", [] { return new QWidget; }, "ShowDlg",
       [](QObject* o) { return As<QWidget>(o)->isVisible(); }},
      {"form HideDlg", [] { auto* w = new QWidget; w->show(); return w; }, "HideDlg",
       [](QObject* o) { return !As<QWidget>(o)->isVisible(); }},
      {"form other text", [] { return new QWidget; }, "showdlg",
       [](QObject* o) { return !As<QWidget>(o)->isVisible() && As<QWidget>(o)->isEnabled(); }},
      {"memo line", [] { auto* m = new QPlainTextEdit; m->appendPlainText("one"); return m; }, "two",
       [](QObject* o) { return As<QPlainTextEdit>(o)->toPlainText() == "one\ntwo"; }},
      {"group box VisibleFalse", [] { auto* p = new QWidget; auto* g = new QGroupBox(p); (void)g; return g; },
       "VisibleFalse", [](QObject* o) { return As<QWidget>(o)->isHidden(); }},
      {"group box VisibleTrue", [] { auto* p = new QWidget; auto* g = new QGroupBox(p); g->hide(); return g; },
       "VisibleTrue", [](QObject* o) { return !As<QWidget>(o)->isHidden(); }},
      {"push button VisibleTrue", [] { auto* b = new QPushButton; b->hide(); return b; }, "VisibleTrue",
       [](QObject* o) { return !As<QWidget>(o)->isHidden() && As<QWidget>(o)->isEnabled(); }},
      {"push button VisibleFalse", [] { return new QPushButton; }, "VisibleFalse",
       [](QObject* o) { return As<QWidget>(o)->isHidden() && As<QWidget>(o)->isEnabled(); }},
      {"group box -1 enables", [] { auto* g = new QGroupBox; g->setEnabled(false); return g; }, "-1",
       [](QObject* o) { return As<QWidget>(o)->isEnabled(); }},
      {"group box non-Boolean disables", [] { return new QGroupBox; }, "yes",
       [](QObject* o) { return !As<QWidget>(o)->isEnabled(); }},
  };
  for (const auto& c : cases) {
    QObject* target = c.make();
    // Controls live on a window; a widget without a parent would be a form.
    std::unique_ptr<QObject> owner(target);
    auto* w = qobject_cast<QWidget*>(target);
    // Cases named "form…" stay parentless, since the applier treats a widget without a parent as a
    // form for ShowDlg/HideDlg.
    const bool form = QString(c.name).startsWith("form");
    // Group boxes are built with a parent already. Ownership moves to that parent, whose deletion
    // also removes the child.
    if (w && w->parentWidget()) {
      // Released before reset so the target is not deleted twice.
      owner.release();
      owner.reset(w->parentWidget());
    } else if (w && !form) {
      auto* window = new QWidget;
      w->setParent(window);
      owner.release();
      owner.reset(window);
    }
    // A fresh queue per case, so the drain count of 1 is that case's element alone.
    TOutArray q;
    q.AddControlText(target, c.text);
    EXPECT_EQ(DrainOutQueue(q), 1) << c.name;
    EXPECT_TRUE(c.check(target)) << c.name;
  }
}

// Records how often FormShow ran and whether the form was already visible at that moment.
class TShowForm : public QWidget {
  Q_OBJECT
 public:
  int shows = 0;
  bool visibleAtShow = true;
 public slots:
  // Listed under public slots in a Q_OBJECT class, so FormShow is in the meta-object data and
  // callable by name.
  void FormShow() {
    ++shows;
    visibleAtShow = isVisible();
  }
};

// "Show" runs FormShow while the form is still hidden, then shows the form.
TEST(OutAppliers, FormShowRunsTheShowHandlerFirst) {
  TShowForm form;
  TOutArray q;
  q.AddControlText(&form, "Show");
  DrainOutQueue(q);
  EXPECT_EQ(form.shows, 1);
  EXPECT_FALSE(form.visibleAtShow);
  EXPECT_TRUE(form.isVisible());
}

// Falsy texts disable the tree, the action and the menu's action. "-1" starts the timer, and the
// label is no component, so it stays enabled.
TEST(OutAppliers, ComponentStates) {
  QTimer timer;
  QTreeWidget tree;
  QAction action(nullptr);
  QMenu menu;
  QLabel other;
  TOutArray q;
  q.AddComponent(&timer, "-1");
  q.AddComponent(&tree, "false");
  q.AddComponent(&action, "0");
  q.AddComponent(&menu, "False");
  q.AddComponent(&other, "0");  // not a component: nothing
  DrainOutQueue(q);
  EXPECT_TRUE(timer.isActive());
  EXPECT_FALSE(tree.isEnabled());
  EXPECT_FALSE(action.isEnabled());
  EXPECT_FALSE(menu.menuAction()->isEnabled());
  EXPECT_TRUE(other.isEnabled());
  // Both land in one drain and are applied in order, so the later "0" leaves the timer stopped.
  q.AddComponent(&timer, "True");
  q.AddComponent(&timer, "0");
  DrainOutQueue(q);
  EXPECT_FALSE(timer.isActive());

  // Enabling a timer that runs does not start its interval again.
  QTimer running;
  // A precise timer keeps remainingTime exact to the millisecond, so the comparison below is
  // meaningful.
  running.setTimerType(Qt::PreciseTimer);
  running.start(10000);
  // About 9700 ms remain after the sleep. A restart would push remainingTime back near 10000,
  // above `left`.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int left = running.remainingTime();
  q.AddComponent(&running, "true");
  DrainOutQueue(q);
  EXPECT_TRUE(running.isActive());
  EXPECT_LE(running.remainingTime(), left);
}

TEST(OutAppliers, ListRowsStatusMessagesGridAndColours) {
  QTreeWidget list;
  list.setColumnCount(3);
  QLabel status, label;
  QLineEdit edit;
  QGroupBox box;
  QTableWidget grid(3, 2);
  QStringList messages;
  // Messages are collected instead of shown in a modal box, so the drain does not block. It is
  // reset to {} right after.
  SetOutMessageBox([&](const QString& t) { messages << t; });
  TOutArray q;
  q.AddFullList(&list, "0012", {"12.05.2026", "Ключ"});
  q.AddStatus("v502.510", &status);
  q.AddMessage("Готово");
  q.AddGridCell(&grid, "+79001234567", 2, 1);
  // Row 3 lies past the three rows 0 to 2.
  q.AddGridCell(&grid, "outside", 3, 0);  // dropped, the drain goes on
  q.AddControlColor(&edit, QColor(0x80, 0x40, 0x20));
  q.AddControlColor(&label, Qt::blue);
  q.AddControlColor(&box, Qt::red);  // not colourable: left alone
  q.AddControlText(&status, "after");
  // Nine elements taken, including the dropped grid cell and the ignored group-box colour.
  EXPECT_EQ(DrainOutQueue(q), 9);
  SetOutMessageBox({});
  ASSERT_EQ(list.topLevelItemCount(), 1);
  EXPECT_EQ(list.topLevelItem(0)->text(0), "0012");
  // The first text fills column 0 and the list fills columns 1 and 2, so the second list entry is
  // in column 2.
  EXPECT_EQ(list.topLevelItem(0)->text(2), "Ключ");
  EXPECT_EQ(messages, QStringList{"Готово"});
  EXPECT_EQ(grid.item(2, 1)->text(), "+79001234567");
  // A line edit's colour goes to its Base role, a label's to WindowText.
  EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(0x80, 0x40, 0x20));
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_NE(box.palette().color(QPalette::Window), QColor(Qt::red));
  EXPECT_EQ(status.text(), "after");
}

// "abc" is no number and "x" is no index. Both elements are dropped, and the following colour and
// text still apply.
TEST(OutAppliers, ConversionFailureDropsOnlyThatElement) {
  QSpinBox spin;
  spin.setValue(5);
  QComboBox combo;
  combo.addItems({"a", "b"});
  QLabel label;
  TOutArray q;
  q.AddControlText(&spin, "abc");
  q.AddControlText(&combo, "x");
  q.AddControlColor(&label, Qt::green);
  q.AddControlText(&label, "still applied");
  DrainOutQueue(q);
  EXPECT_EQ(spin.value(), 5);
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(label.text(), "still applied");
}

// The deleted label and the null memo are each still taken and counted, so the drain reports 3.
TEST(OutAppliers, DestroyedTargetIsSkipped) {
  TOutArray q;
  auto* label = new QLabel;
  q.AddControlText(label, "gone");
  q.AddMemo(nullptr, "no memo");
  delete label;
  QLabel alive;
  q.AddControlText(&alive, "here");
  EXPECT_EQ(DrainOutQueue(q), 3);
  EXPECT_EQ(alive.text(), "here");
}

// The flags are (show, stamp): true, true stamps the line; false hides it; true, false adds it
// plain.
TEST(OutAppliers, MemoLinesStampAndShow) {
  QPlainTextEdit memo;
  TOutArray q;
  const QDateTime before = QDateTime::currentDateTime();
  q.AddMemo(&memo, "Подключение", true, true);
  const QDateTime after = QDateTime::currentDateTime();
  q.AddMemo(&memo, "hidden", false, true);
  q.AddMemo(&memo, "plain", true, false);
  DrainOutQueue(q);
  // Two lines only, because the element with show false adds nothing.
  const QStringList lines = memo.toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[1], "plain");
  // The stamp is the time of the add: "dd.MM.yyyy HH:mm:ss text".
  const QString line = lines[0];
  ASSERT_TRUE(line.endsWith(" Подключение"));
  const QDateTime stamp = QDateTime::fromString(line.left(19), "dd.MM.yyyy HH:mm:ss");
  ASSERT_TRUE(stamp.isValid()) << line.toStdString();
  // Against the times before and after the add, the stamp lies at most one truncated second from
  // them. It was taken at the add, not at the drain.
  EXPECT_GE(stamp.secsTo(before), -1);
  EXPECT_LE(stamp.secsTo(before), 0);
  EXPECT_GE(stamp.secsTo(after), 0);
}

// The click handler drains the same queue again. That nested call returns 0 at once while the
// outer drain goes on to both label texts.
TEST(OutAppliers, NestedDrainFromAClickHandlerReturnsAtOnce) {
  TOutArray q;
  QPushButton button;
  QLabel label;
  int nested = -1;
  QObject::connect(&button, &QPushButton::clicked, [&] { nested = DrainOutQueue(q); });
  q.AddControlText(&button, "CLICK");
  q.AddControlText(&label, "1");
  q.AddControlText(&label, "2");
  EXPECT_EQ(DrainOutQueue(q), 3);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(label.text(), "2");
}

// Write runs on a worker thread and only posts to the queue. The memo changes only when this
// thread drains.
TEST(LogMemoWriter, LinesFromAWorkerReachTheMemoInOrder) {
  QPlainTextEdit memo;
  TOutArray q;
  TLogMemoWriter writer(&memo, &q);
  std::thread worker([&] {
    writer.Write("#Modem<-: +v");
    writer.Write("@Modem->: >Корвант 502.510 OK");
  });
  worker.join();
  DrainOutQueue(q);
  const QStringList lines = memo.toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(" #Modem<-: +v"));
  EXPECT_TRUE(lines[1].endsWith(" @Modem->: >Корвант 502.510 OK"));
}

// Commands and replies come with their CR LF: one memo line each, no empty line
// after it, while a break inside a reply still splits it.
TEST(LogMemoWriter, LineBreakAtTheEndLeavesNoEmptyLine) {
  // A trailing CR LF, even doubled, adds no line. Breaks inside a reply split it, and only the
  // first piece carries the stamp.
  const struct {
    const char* logged;
    QStringList shown;  // memo lines after the time stamp's own line start
  } cases[] = {
      {"#Modem<-: +v\r\n", {"#Modem<-: +v"}},
      {"@Modem->: REV 07.502.146 OK\r\n\r\n", {"@Modem->: REV 07.502.146 OK"}},
      {"@Modem->: \r\n>0050\r\nOK\r\n", {"@Modem->: ", ">0050", "OK"}},
      {"@Modem->: \n", {"@Modem->: "}},
      {"plain", {"plain"}},
  };
  for (const auto& c : cases) {
    QPlainTextEdit memo;
    TOutArray q;
    TLogMemoWriter writer(&memo, &q);
    writer.Write(c.logged);
    writer.Write("next");
    DrainOutQueue(q);
    QStringList lines = memo.toPlainText().split('\n');
    // One more line than `shown` for the "next" written after each case.
    ASSERT_EQ(lines.size(), c.shown.size() + 1) << c.logged << "|" << memo.toPlainText().toStdString();
    EXPECT_TRUE(lines[0].endsWith(" " + c.shown[0])) << c.logged;
    for (qsizetype i = 1; i < c.shown.size(); ++i) EXPECT_EQ(lines[i], c.shown[i]) << c.logged;
    EXPECT_TRUE(lines.last().endsWith(" next")) << c.logged;
  }
}

// The dollar form lists blue first: RGB 0x12, 0x34, 0x56 becomes "$00563412". Named colours
// round-trip both ways.
TEST(OutColours, NamesAndDollarForm) {
  const struct {
    QColor colour;
    const char* text;
  } cases[] = {
      {Qt::red, "clRed"},       {Qt::blue, "clBlue"},      {Qt::black, "clBlack"},
      {QColor(0, 128, 0), "clGreen"}, {QColor(0xC0, 0xDC, 0xC0), "clMoneyGreen"},
      {QColor(0x12, 0x34, 0x56), "$00563412"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorToString(c.colour), c.text);
    EXPECT_EQ(StringToColor(c.text), c.colour) << c.text;
  }
  // Names match ignoring case. "255" is read as a number whose low byte is red; unknown names and
  // bad hex throw invalid_argument.
  EXPECT_EQ(StringToColor("clred"), QColor(Qt::red));
  EXPECT_EQ(StringToColor("255"), QColor(Qt::red));
  EXPECT_THROW(StringToColor("reddish"), std::invalid_argument);
  EXPECT_THROW(StringToColor("$zz"), std::invalid_argument);
}

// "-1" and "1" and any case of "true" are true. Every other text, including "", "yes" and "CLICK",
// is false.
TEST(OutBooleans, TextsReadAsBoolean) {
  const struct {
    const char* text;
    bool value;
  } cases[] = {{"-1", true}, {"1", true}, {"0", false}, {"True", true}, {"tRUE", true},
               {"False", false}, {"yes", false}, {"", false}, {"CLICK", false}};
  for (const auto& c : cases) EXPECT_EQ(OutTextToBool(c.text), c.value) << c.text;
}

}  // namespace

#include "test_config_out_array.moc"
