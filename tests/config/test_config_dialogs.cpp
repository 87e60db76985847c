// Connection, progress, master key and terminal dialogs, and the nesting of the
// window's disable/enable.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "config/session/disable_nesting.h"
#include "config/window/dlg_connect.h"
#include "config/window/dlg_splash.h"
#include "config/window/form_main.h"
#include "config/window/log_memo_writer.h"
#include "config/window/form_mkey_change.h"
#include "config/window/out_appliers.h"
#include "config/window/out_array.h"
#include "config/window/terminal_form.h"
#include "link/com_port_worker.h"
#include "link/dev_korvant.h"
#include "link/modem_worker.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "tests/panelsim/virtual_panel.h"

namespace fs = std::filesystem;

namespace {

// Builds a port lister that returns the same fixed list on every call, so the dialog sees known
// ports instead of the system's.
TdlgConnect::TPortLister Ports(std::vector<TPortEntry> ports) {
  return [ports] { return ports; };
}

// The combo box items in order, so a whole list can be compared against one QStringList.
QStringList Items(QComboBox* c) {
  QStringList items;
  for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
  return items;
}

// The first two cases are flagged by the shared vendor id alone, even with an empty description,
// and the third by its description with no vendor id. Another vendor id or a plain built-in port
// is not flagged.
TEST(PortList, CableBridgeRule) {
  const struct {
    TPortFacts facts;
    bool flagged;
  } cases[] = {
      {{"ttyUSB0", "CP2102 USB to UART Bridge Controller", "Silicon Labs", 0x10C4, true}, true},
      {{"ttyUSB1", "", "", 0x10C4, true}, true},
      {{"ttyUSB2", "silabser", "", 0, false}, true},
      {{"ttyUSB3", "FT232R USB UART", "FTDI", 0x0403, true}, false},
      {{"ttyS0", "", "", 0, false}, false},
  };
  // The port name is printed with a failing case, to show which row broke.
  for (const auto& c : cases) EXPECT_EQ(IsCableBridge(c.facts), c.flagged) << c.facts.PortName.toStdString();
}

TEST(PortList, SortedWithTheFlaggedPortPreselected) {
  // COM4 carries the flag, so the list is sorted by name yet COM4 is the current entry.
  TdlgConnect d(nullptr, Ports({{"COM4", true}, {"COM1", false}}));
  d.UpdateCOMListBtnClick();
  EXPECT_EQ(Items(d.ComPorts), QStringList({"COM1", "COM4"}));
  EXPECT_EQ(d.ComPorts->currentText(), "COM4");

  // With no flagged port, the first name after sorting is chosen: ttyACM0 sorts before ttyS0 and
  // ttyUSB0.
  TdlgConnect plain(nullptr, Ports({{"ttyUSB0", false}, {"ttyACM0", false}, {"ttyS0", false}}));
  plain.UpdateCOMListBtnClick();
  EXPECT_EQ(Items(plain.ComPorts), QStringList({"ttyACM0", "ttyS0", "ttyUSB0"}));
  EXPECT_EQ(plain.ComPorts->currentText(), "ttyACM0");

  // An empty listing leaves the box empty and PortName returns an empty string.
  TdlgConnect none(nullptr, Ports({}));
  none.UpdateCOMListBtnClick();
  EXPECT_EQ(none.ComPorts->count(), 0);
  EXPECT_EQ(none.PortName(), "");
}

TEST(ConnectDialog, PortNameStopsAtTheFirstColon) {
  TdlgConnect d(nullptr, Ports({}));
  // PortName cuts at the first colon while PortText keeps the whole line, so a listed port with a
  // description still yields the bare name.
  d.ComPorts->setEditText("ttyUSB0: CP2102 bridge");
  EXPECT_EQ(d.PortName(), "ttyUSB0");
  EXPECT_EQ(d.PortText(), "ttyUSB0: CP2102 bridge");
  // A typed path without a colon passes through whole.
  d.ComPorts->setEditText("/dev/pts/7");  // typed: pseudo-terminals are not listed
  EXPECT_EQ(d.PortName(), "/dev/pts/7");
}

// Before LoadSettings, the two checkboxes keep their design state (disabled). After loading an
// empty ini, the test expects cable mode, a checked registration wait, an empty disabled number
// list, an enabled unchecked CheckBox1, and a hidden empty master key field.
TEST(ConnectDialog, DefaultsFromAnEmptySection) {
  TdlgConnect d(nullptr, Ports({{"ttyUSB0", true}}));
  EXPECT_FALSE(d.CheckBox1->isEnabled());  // design state, before the settings
  EXPECT_FALSE(d.cbRegWait->isEnabled());
  d.UpdateCOMListBtnClick();
  TIniFile ini;
  d.LoadSettings(ini);
  EXPECT_EQ(d.ComPorts->currentText(), "ttyUSB0");  // " " is no port: preselection stays
  EXPECT_TRUE(d.cbRegWait->isChecked());
  EXPECT_TRUE(d.rb1->isChecked());
  EXPECT_FALSE(d.rb2->isChecked());
  EXPECT_EQ(d.cbPhones->count(), 0);
  EXPECT_EQ(d.PhoneNumber(), "");
  EXPECT_FALSE(d.cbPhones->isEnabled());
  EXPECT_TRUE(d.CheckBox1->isEnabled());
  EXPECT_FALSE(d.CheckBox1->isChecked());
  EXPECT_TRUE(d.MKeyEdit->isHidden());
  EXPECT_TRUE(d.MKeyEdit->text().isEmpty());
}

TEST(ConnectDialog, StoredPortWinsWhenListedOrAnExistingPath) {
  // A plain temp file named with the process id stands for an existing device path, and the name
  // keeps parallel runs apart.
  const fs::path pty = fs::temp_directory_path() / ("kortuner_h7_pty_" + std::to_string(::getpid()));
  { std::ofstream(pty.string()) << ""; }
  const struct {
    std::string stored;
    QString shown;
  } cases[] = {{"ttyS0", "ttyS0"},
               {"ttyS0: built-in", "ttyS0"},
               {"ttyGONE", "ttyUSB0"},
               {pty.string(), QString::fromStdString(pty.string())},
               {"/dev/no/such/pty", "ttyUSB0"}};
  // A stored name is kept when listed, and "ttyS0: built-in" is matched by its part before the
  // colon. An unknown name or a missing path falls back to the flagged ttyUSB0, while an existing
  // path is shown whole.
  for (const auto& c : cases) {
    TdlgConnect d(nullptr, Ports({{"ttyS0", false}, {"ttyUSB0", true}}));
    d.UpdateCOMListBtnClick();
    TIniFile ini;
    ini.WriteString("Connect", "ComPort", c.stored);
    d.LoadSettings(ini);
    EXPECT_EQ(d.ComPorts->currentText(), c.shown) << c.stored;
  }
  // EXPECT_EQ does not end the test, so the file is removed even when a case fails.
  fs::remove(pty);
}

TEST(ConnectDialog, KindSwitchEnablesItsControls) {
  TdlgConnect d(nullptr, Ports({}));
  // Checking rb2 alone switches the controls, with no call to LineKindClick: modem mode enables
  // the number and registration controls and disables CheckBox1.
  d.rb2->setChecked(true);
  EXPECT_TRUE(d.Label2->isEnabled());
  EXPECT_TRUE(d.cbPhones->isEnabled());
  EXPECT_TRUE(d.Label4->isEnabled());
  EXPECT_TRUE(d.cbRegWait->isEnabled());
  EXPECT_FALSE(d.CheckBox1->isEnabled());
  EXPECT_TRUE(d.ModemMode());
  d.rb1->setChecked(true);
  EXPECT_FALSE(d.cbPhones->isEnabled());
  EXPECT_FALSE(d.cbRegWait->isEnabled());
  EXPECT_TRUE(d.CheckBox1->isEnabled());
  EXPECT_FALSE(d.ModemMode());
}

TEST(ConnectDialog, NumberListKeepsTheMostRecentTen) {
  QStringList ten;
  for (int i = 0; i < 10; ++i) ten << QString("+7900000000%1").arg(i);
  const struct {
    QStringList before;
    QString typed;
    QStringList after;
  } cases[] = {
      {ten, "+79111111111", QStringList{"+79111111111"} + ten.mid(0, 9)},
      {ten, ten[4], ten},                          // already listed: stays in place
      {{"1", "2"}, "", {"1", "2"}},                // empty: nothing
      {{"1"}, "   ", {"   ", "1"}},                // blanks: listed (but not stored)
  };
  for (const auto& c : cases) {
    TdlgConnect d(nullptr, Ports({}));
    d.cbPhones->addItems(c.before);
    d.cbPhones->setEditText(c.typed);
    // OKBtnClick is called directly, without exec, so the list change is the click handler's own
    // work. A new number goes to the front and the tenth is dropped: ten numbers ending 0 to 9
    // plus a new one give the new one and the first nine.
    d.OKBtnClick();
    EXPECT_EQ(Items(d.cbPhones), c.after) << c.typed.toStdString();
    EXPECT_EQ(d.PhoneNumber(), c.typed);
  }
}

TEST(ConnectDialog, SectionRoundTripSkipsBlankNumbers) {
  TIniFile ini;
  // Phone9 lies above the count of three that is saved below, and the reload is expected to list
  // only three numbers.
  ini.WriteString("Connect", "Phone9", "stale");  // above the count: ignored
  {
    TdlgConnect d(nullptr, Ports({{"ttyUSB0", true}}));
    d.UpdateCOMListBtnClick();
    d.cbPhones->addItems({"+79001", "89002", "  ", "+79004"});
    d.cbPhones->setEditText("89002");
    d.rb2->setChecked(true);
    d.cbRegWait->setChecked(false);
    // The blank entry is not written: the count is 3 and "+79004" moves up to Phone3, while the
    // typed "89002" is also stored as Phone.
    d.SaveSettings(ini);
  }
  EXPECT_EQ(ini.ReadInteger("Connect", "PhonesN", -1), 3);
  EXPECT_EQ(ini.ReadString("Connect", "Phone1", ""), "+79001");
  EXPECT_EQ(ini.ReadString("Connect", "Phone2", ""), "89002");
  EXPECT_EQ(ini.ReadString("Connect", "Phone3", ""), "+79004");
  EXPECT_EQ(ini.ReadString("Connect", "Phone", ""), "89002");
  EXPECT_EQ(ini.ReadString("Connect", "ComPort", ""), "ttyUSB0");
  EXPECT_FALSE(ini.ReadBool("Connect", "WaitCREG", true));
  // The two kind buttons are stored as separate booleans, rb1 false and rb2 true.
  EXPECT_FALSE(ini.ReadBool("Connect", "rb1", true));
  EXPECT_TRUE(ini.ReadBool("Connect", "rb2", false));

  // The second listing flags no port and adds ttyS1, yet the stored ttyUSB0 is still listed, so it
  // is shown.
  TdlgConnect d(nullptr, Ports({{"ttyUSB0", false}, {"ttyS1", false}}));
  d.UpdateCOMListBtnClick();
  d.LoadSettings(ini);
  EXPECT_EQ(Items(d.cbPhones), QStringList({"+79001", "89002", "+79004"}));
  EXPECT_EQ(d.PhoneNumber(), "89002");
  EXPECT_EQ(d.ComPorts->currentText(), "ttyUSB0");
  EXPECT_TRUE(d.rb2->isChecked());
  EXPECT_FALSE(d.rb1->isChecked());
  EXPECT_FALSE(d.WaitRegistration());
  // The number list is enabled because modem mode was restored from the file.
  EXPECT_TRUE(d.cbPhones->isEnabled());
}

// A damaged current.ini: the stored count is believed only as far as the
// list goes (at most ten numbers), whatever it says.
TEST(ConnectDialog, ADamagedNumberCountReadsOnlyTheListsNumbers) {
  std::string numbers;
  // Twelve numbers, Phone1 to Phone12, with values "+79001" to "+790012".
  for (int i = 1; i <= 12; ++i) numbers += "Phone" + std::to_string(i) + "=+7900" + std::to_string(i) + "\r\n";
  const struct {
    const char* count;
    int listed;
  } cases[] = {{"2147483647", 10}, {"12", 10}, {"3", 3}, {"-2147483648", 0}, {"many", 0}};
  const QTemporaryDir dir;
  const std::string path = dir.filePath("current.ini").toStdString();
  for (const auto& c : cases) {
    // The file is opened in binary mode so the CRLF line ends are written as given, and it is
    // truncated for every case so each case starts from its own count.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "[Connect]\r\nPhonesN=" << c.count << "\r\n" << numbers;
    TIniFile ini(path);
    TdlgConnect d(nullptr, Ports({}));
    d.LoadSettings(ini);
    // ASSERT ends the test on a wrong count before itemText could index past the list.
    ASSERT_EQ(d.cbPhones->count(), c.listed) << c.count;
    if (c.listed > 0) {
      // The last listed item carries the count's own number: for count 3 it is "+79003".
      EXPECT_EQ(d.cbPhones->itemText(c.listed - 1), "+7900" + QString::number(c.listed));
    }
  }
}

TEST(ConnectDialog, OkAndCancelClose) {
  TdlgConnect d(nullptr, Ports({}));
  d.cbPhones->setEditText("+7123");
  // A zero-delay single shot fires inside the exec loop, so the click reaches the open dialog. OK
  // accepts and adds the typed number to the list.
  QTimer::singleShot(0, [&] { d.OKBtn->click(); });
  EXPECT_EQ(d.exec(), QDialog::Accepted);
  EXPECT_EQ(Items(d.cbPhones), QStringList{"+7123"});
  QTimer::singleShot(0, [&] { d.CancelBtn->click(); });
  EXPECT_EQ(d.exec(), QDialog::Rejected);
}

TEST(ProgressDialog, StatusAndClickArriveThroughTheQueue) {
  TdlgSplash s;
  TOutArray q;
  // The worker thread only queues through TOutArray; the dialog changes when the queue is drained
  // on this thread.
  std::thread worker([&] {
    q.AddControlText(s.Panel2, "Подключение к прибору...");
    q.AddControlText(s.Button1, "Click");
  });
  // Joining first means both items are queued before any draining starts.
  worker.join();
  QTimer drain;
  // Draining every 10 ms inside exec's loop applies the status text and then the Click that is
  // expected to accept the dialog. The test also expects a bold status and a hidden Button1.
  QObject::connect(&drain, &QTimer::timeout, [&] { DrainOutQueue(q); });
  drain.start(10);
  EXPECT_EQ(s.exec(), QDialog::Accepted);
  EXPECT_EQ(s.Panel2->text(), "Подключение к прибору...");
  EXPECT_TRUE(s.Panel2->font().bold());
  EXPECT_TRUE(s.Button1->isHidden());
}

TEST(ProgressDialog, CancelRaisesTheAbortFlagsAndCloses) {
  TdlgSplash s;
  std::atomic<bool> abortPort{false}, cancel{false};
  // The cancel action runs once on CancelBtn, before exec returns Rejected.
  s.SetCancelAction([&] {
    abortPort = true;
    cancel = true;
  });
  QTimer::singleShot(0, [&] { s.CancelBtn->click(); });
  EXPECT_EQ(s.exec(), QDialog::Rejected);
  EXPECT_TRUE(abortPort);
  EXPECT_TRUE(cancel);
  // An empty action must not stop CancelBtn from closing the dialog.
  s.SetCancelAction({});
  QTimer::singleShot(0, [&] { s.CancelBtn->click(); });
  EXPECT_EQ(s.exec(), QDialog::Rejected);  // no action set: still closes

  // Escape and the title bar's close button cancel like CancelBtn.
  int cancels = 0;
  // Escape and close() each run the action once, taking the count to 1 and then to 2.
  s.SetCancelAction([&] { ++cancels; });
  QTimer::singleShot(0, [&] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&s, &escape);
  });
  EXPECT_EQ(s.exec(), QDialog::Rejected);
  EXPECT_EQ(cancels, 1);
  QTimer::singleShot(0, [&] { s.close(); });
  EXPECT_EQ(s.exec(), QDialog::Rejected);
  EXPECT_EQ(cancels, 2);
}

// Every failing outcome is expected to show the same error text: a false reply, a throwing sender
// or no sender. A wrong length is refused with its own text before anything is sent.
TEST(MasterKeyDialog, OutcomesAndBoxes) {
  enum { kOk, kFail, kThrow, kNoSender };
  const struct {
    const char* cur;
    const char* next;
    int sender;
    bool sent;
    const char* box;
    bool error;
  } cases[] = {
      {"1234", "5678", kOk, true, "Мастер ключ успешно изменен", false},
      {"1234", "5678", kFail, true, "Новое значение мастер ключа сохранить не удалось", true},
      {"1234", "5678", kThrow, true, "Новое значение мастер ключа сохранить не удалось", true},
      {"1234", "5678", kNoSender, false, "Новое значение мастер ключа сохранить не удалось", true},
      {"1234", "", kOk, false, "Неверная длина!!!", true},
      {"123", "45678", kOk, false, "Неверная длина!!!", true},  // lengths not from typing
  };
  for (const auto& c : cases) {
    std::vector<std::string> sent;
    TformMKeyChange::TSender sender;
    // For kNoSender the std::function stays empty.
    if (c.sender != kNoSender)
      sender = [&, mode = c.sender](const std::string& cur, const std::string& next) {
        sent.push_back(cur + next);
        if (mode == kThrow) throw std::runtime_error("no carrier");
        return mode == kOk;
      };
    TformMKeyChange d(nullptr, sender);
    QString shown;
    bool error = false;
    d.FShowBox = [&](const QString& text, bool err) {
      shown = text;
      error = err;
    };
    // Raising the limit to 8 lets setText keep "45678" whole; at the default of 4 it would be cut
    // to "4567".
    d.CurMKey->setMaxLength(8);  // so that the odd pair can be set at all
    d.CurMKey->setText(c.cur);
    d.NewMKey->setText(c.next);
    QTimer::singleShot(0, [&] { d.OKBtn->click(); });
    // The dialog is expected to close as Accepted whatever the outcome, with only the box telling
    // success from failure.
    EXPECT_EQ(d.exec(), QDialog::Accepted) << c.cur << "/" << c.next;
    EXPECT_EQ(shown, c.box);
    EXPECT_EQ(error, c.error);
    // The sender runs exactly once, and only when both keys have the right length.
    EXPECT_EQ(sent.size(), c.sent ? 1u : 0u);
    if (c.sent && !sent.empty()) {
      EXPECT_EQ(sent[0], std::string(c.cur) + c.next);
    }
  }
  // A default dialog limits both fields to four characters.
  TformMKeyChange d;
  EXPECT_EQ(d.CurMKey->maxLength(), 4);
  EXPECT_EQ(d.NewMKey->maxLength(), 4);
}

// The change over a real line to the virtual panel: the panel gets the keys, the
// log gets the line without them.
TEST(MasterKeyDialog, KeysReachThePanelButNeverTheLog) {
  VirtualPanel panel;
  panel.SetMasterKey("1234");
  panel.Start();
  QPlainTextEdit memo;
  TOutArray q;
  TLogMemoWriter log(&memo, &q);
  // The log writes to memo only through the queue q.
  TComPortWorker port(panel.DevicePath(), 0, &log, true);
  port.Reopen();
  TModemWorker modem(&port, "", false, &log, false);
  TDevKorvant device(&modem);
  TformMKeyChange d(nullptr, [&](const std::string& cur, const std::string& next) {
    std::string reply;
    // The sender blocks for up to 2000 ms waiting for the panel's reply, on this thread.
    return device.SendRawCommandReply("+masterkey" + cur + next, reply, 2000);
  });
  QString shown;
  d.FShowBox = [&](const QString& text, bool) { shown = text; };
  d.CurMKey->setText("1234");
  d.NewMKey->setText("9876");
  // Called directly, without exec, so the exchange finishes before the checks.
  d.OKBtnClick();
  EXPECT_EQ(shown, "Мастер ключ успешно изменен");
  EXPECT_EQ(panel.MasterKey(), "9876");
  // Log lines sit in q until drained, so the memo is empty before this.
  DrainOutQueue(q);
  const QString all = memo.toPlainText();
  EXPECT_TRUE(all.contains("+masterkey")) << all.toStdString();
  EXPECT_FALSE(all.contains("1234")) << all.toStdString();
  // The command name is logged, but neither key's digits are.
  EXPECT_FALSE(all.contains("9876")) << all.toStdString();
  panel.Stop();
}

TEST(TerminalForm, EnterOrSendHandsOverTheLineAsTyped) {
  TTerminalForm t;
  std::vector<std::string> lines;
  // Before SetSender a send does nothing and does not fail.
  t.SendButtonClick();  // no connection: nothing happens
  t.SetSender([&](const std::string& line) { lines.push_back(line); });
  t.Command->setText("+v");
  // Enter and the Send button each hand over "+v" as typed, and an empty line is handed over too.
  emit t.Command->returnPressed();
  t.SendButton->click();
  t.Command->clear();
  t.SendButtonClick();
  EXPECT_EQ(lines, (std::vector<std::string>{"+v", "+v", ""}));
  EXPECT_EQ(t.Command->text(), "");
  // The form is a top-level window of its own.
  EXPECT_TRUE(t.isWindow());
}

TEST(DisableNesting, OnlyTheOutermostPairActs) {
  TDisableNesting n;
  std::vector<std::string> actions;
  auto off = [&] { actions.push_back("disable"); };
  auto on = [&] { actions.push_back("enable"); };
  // Only the outermost Disable returns true and runs its action; the nested pair runs neither
  // action.
  EXPECT_TRUE(n.Disable(off));   // Read all
  EXPECT_FALSE(n.Disable(off));  // a page read inside it
  EXPECT_FALSE(n.Enable(on));
  EXPECT_EQ(n.Depth(), 1);
  EXPECT_TRUE(n.Enable(on));
  // An Enable at depth zero returns false, runs nothing and leaves the depth at 0.
  EXPECT_FALSE(n.Enable(on));  // unmatched: nothing
  EXPECT_EQ(n.Depth(), 0);
  EXPECT_EQ(actions, (std::vector<std::string>{"disable", "enable"}));
  n.Disable(off);
  n.Disable(off);
  // Reset drops a depth of 2 to 0 without running an enable action, so the next Disable is
  // outermost again.
  n.Reset();
  EXPECT_EQ(n.Depth(), 0);
  EXPECT_TRUE(n.Disable(off));
}

TEST(DisableNesting, PairsFromTwoThreadsStayBalanced) {
  TDisableNesting n;
  std::atomic<int> state{0};  // +1 per disable action, -1 per enable action
  std::atomic<bool> bad{false};
  // 20000 pairs per thread; state must go strictly 0, 1, 0, so a disable action running twice or
  // after its enable would set bad.
  auto worker = [&] {
    for (int i = 0; i < 20000; ++i) {
      n.Disable([&] { if (++state != 1) bad = true; });
      n.Enable([&] { if (--state != 0) bad = true; });
    }
  };
  std::thread a(worker), b(worker);
  a.join();
  b.join();
  EXPECT_FALSE(bad);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(n.Depth(), 0);
}

TEST(DisableNesting, AnActionMayWaitForAThreadThatLocksToo) {
  // The worker's lock action waits for the window's thread (a synchronised call)
  // while the window's thread locks the same object itself.
  TDisableNesting n;
  std::vector<std::string> actions;
  std::mutex actionsLock;
  auto record = [&](const char* what) {
    std::lock_guard<std::mutex> g(actionsLock);
    actions.push_back(what);
  };
  std::promise<void> workerWaits, windowServes;
  std::shared_future<void> served = windowServes.get_future().share();
  std::thread worker([&] {
    n.Disable([&] {
      workerWaits.set_value();
      served.wait();
      record("worker disable");
    });
    n.Enable([&] { record("worker enable"); });
  });
  // The window's pair starts only once the worker is inside its disable action.
  workerWaits.get_future().wait();
  auto window = std::async(std::launch::async, [&] {
    n.Disable([&] { record("window disable"); });
    n.Enable([&] { record("window enable"); });
  });
  // Five seconds separates a pair that is blocked behind the worker's action from one that goes
  // on.
  const bool windowWentOn = window.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Set whatever happened, so a stuck worker can still finish and join.
  windowServes.set_value();  // lets a stuck run end either way
  worker.join();
  window.wait();
  EXPECT_TRUE(windowWentOn);
  EXPECT_EQ(n.Depth(), 0);
  // The window's pair nests inside the worker's, so none of its actions run.
  EXPECT_EQ(actions, (std::vector<std::string>{"worker disable", "worker enable"}));

  // The worker's unlock waits for the window's thread, which locks anew: its
  // action is handed to the worker and runs after the unlock, in order.
  actions.clear();
  std::promise<void> unlockWaits, unlockServed;
  std::shared_future<void> unlockGo = unlockServed.get_future().share();
  // Depth 1 with an empty action, so the following Enable is the outermost one.
  n.Disable({});
  std::thread unlocker([&] {
    n.Enable([&] {
      unlockWaits.set_value();
      unlockGo.wait();
      record("worker enable");
    });
  });
  unlockWaits.get_future().wait();
  // This Disable returns true as the outermost, and its action runs after the worker's enable
  // action: the expected order is enable then disable, and the depth ends at 1.
  auto relock = std::async(std::launch::async, [&] { return n.Disable([&] { record("window disable"); }); });
  const bool relockWentOn = relock.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  unlockServed.set_value();
  unlocker.join();
  EXPECT_TRUE(relockWentOn);
  EXPECT_TRUE(relock.get());
  EXPECT_EQ(n.Depth(), 1);
  EXPECT_EQ(actions, (std::vector<std::string>{"worker enable", "window disable"}));
}

}  // namespace

namespace {

TEST(ConnectDialog, RightClickOnALabelledFieldAsksForItsHelp) {
  TdlgConnect d(nullptr, Ports({}));
  std::vector<int> contexts;
  QObject::connect(&d, &TdlgConnect::HelpContextRequested,
                   [&](int context, const QPoint&) { contexts.push_back(context); });
  // The port field and the phone field are reached through their line edits, since the event goes
  // to the widget under the mouse.
  for (QWidget* w : std::initializer_list<QWidget*>{d.Label1, d.ComPorts->lineEdit(), d.Label2,
                                                    d.cbPhones->lineEdit(), d.cbRegWait, d.CheckBox1,
                                                    d.Label3}) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(w, &e);
  }
  // Seven widgets give six contexts: Label1 and the port field 1, Label2 and the phone field 2,
  // the two checkboxes 3.
  EXPECT_EQ(contexts, (std::vector<int>{1, 1, 2, 2, 3, 3}));  // Label3 has no help
}

TEST(ConnectDialog, RightClickOpensTheWindowsHelpMenuWithTheFieldsContext) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  OverrideProgramFolder(folder.path().toStdString());
  const QString oldCwd = QDir::currentPath();
  // The window's state file goes into the temp folder, and the old folder is restored afterwards.
  QDir::setCurrent(folder.path());  // the window keeps its state file there
  {
    // The scope destroys the window and dialog before the folders are restored.
    TformMain window;
    window.Timer2->stop();  // no automatic connect
    // The dialog is declared after the window, so it is destroyed first.
    TdlgConnect d(&window, Ports({}), &window);
    const struct {
      QWidget* field;
      int context;
    } cases[] = {{d.cbPhones->lineEdit(), 2}, {d.CheckBox1, 3}, {d.Label1, 1}};
    for (const auto& c : cases) {
      // Hiding the menu before each case means isVisible proves that this click showed it.
      window.pHelpMenu->hide();
      QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(5, 5));
      QApplication::sendEvent(c.field, &e);
      EXPECT_EQ(window.FHelpContext, c.context);
      EXPECT_TRUE(window.pHelpMenu->isVisible());
    }
    window.pHelpMenu->hide();
  }
  QDir::setCurrent(oldCwd);
  OverrideProgramFolder("");
}

}  // namespace
