// The Events page end to end against the virtual panel (work modes, the
// panel's order of words, the mode 5, 6 and 7 texts, analog sensors, outputs
// and key fobs), and the page's own rules without a panel.
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>
#include <algorithm>

#include "config/session/events_codes.h"
#include "config/window/feature_gates.h"
#include "config/window/form_events.h"
#include "config/window/form_rdlg.h"
#include "config/session/panel_identity.h"
#include "config/window/translation.h"
#include "kortuner_fixture.h"
#include "link/shared_texts.h"

namespace {

using Lines_t = std::vector<std::string>;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void Append(Lines_t& to, std::initializer_list<const char*> lines) { to.insert(to.end(), lines.begin(), lines.end()); }

QStringList Items(QComboBox* c) {
  QStringList items;
  for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
  return items;
}

// Russian or English for the length of a scope.
struct TLanguageScope {
  explicit TLanguageScope(int n) { TLangDispatcher::Instance().SetActiveLanguage(n); }
  ~TLanguageScope() { TLangDispatcher::Instance().SetActiveLanguage(1); }
};

}  // namespace

class EventsPageTest : public KortunerTest {
 protected:
  // A panel with a value for every word of the page, in the forms the page
  // shows unchanged (so that a write sends back what the read found).
  void ConnectPanel(const char* version = "REV 07.502.146", const char* typepan = "3F") {
    panel_->SetVersion(version);
    panel_->SetTypePan(typepan);  // 3F: model 2 (radio module), AT45 chip
    panel_->SetValue("alphon", "+79001112233");
    panel_->SetValue("alphon0", "+79001112233");
    panel_->SetValue("alphon1", "+79004445566");
    panel_->SetValue("feedtime", "3C");
    panel_->SetValue("ident4time", "05");
    CreateWindow();
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    Pump(100);
    window_->ShowPage(Page());
  }
  TformEvents* Page() { return window_->formEvents; }
  void SetMode(int mode) { panel_->SetValue("flagren", QString("00%1").arg(mode - 1, 2, 10, QChar('0')).toStdString()); }

  Lines_t Run(QAction* button) {
    const size_t before = LineCount();
    button->trigger();
    EXPECT_TRUE(WaitIdleLoop());
    return Lines(before);
  }
  Lines_t Read() { return Run(window_->tbtnRead); }
  Lines_t Write() { return Run(window_->tbtnWrite); }
  Lines_t Click(QPushButton* button) {
    const size_t before = LineCount();
    button->click();
    EXPECT_TRUE(WaitIdleLoop());
    return Lines(before);
  }
  static int Count(const Lines_t& lines, const std::string& prefix) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(prefix, 0) == 0;
    }));
  }
};

// ---------------------------------------------------------------- work modes, both families

// What a family 103+ panel (502.146, radio module, analog layout 3) hears in
// each work mode: the read, then the write of what the read showed.
TEST_F(EventsPageTest, EachWorkModeIsReadAndWrittenInThePanelsOrder) {
  ConnectPanel();
  for (int m = 1; m <= 7; ++m) {
    SCOPED_TRACE(testing::Message() << "mode " << m);
    SetMode(m);
    Lines_t read = {"+flagren", "+zact", "+zren", "+flagact"};
    if (m == 6) Append(read, {"+reg6set"});
    Append(read, {"+alphon0", "+alphon1", "+allogic", "+OUTS"});
    if (m == 4) Append(read, {"+feedtime", "+feedpause", "+ident4time"});
    if (m == 5) Append(read, {"+feedtime", "+feedpause", "+init5regim", "+bsettings"});
    Append(read, {"+freqsens", "+sensflow"});
    if (m == 7) Append(read, {"+reg7set", "+feedpause"});
    Append(read, {"+disound", "+algfuel", "+rtvflag", "+rtvregim"});
    EXPECT_EQ(Read(), read);
    EXPECT_EQ(Page()->WorkMode(), m);
    EXPECT_EQ(LabelColor(Page()->lbVost2), QColor(Qt::blue));

    Lines_t write = {"+zact7F", "+zren00", "+flagact00"};
    if (m != 2 && m != 3) Append(write, {"+touchonFF", "+idtmFF"});
    write.push_back("+flagren000" + std::to_string(m - 1));
    if (m == 6) Append(write, {"+touchonFF", "+reg6set00FFFFFFFF00"});
    Append(write, {"+alphon0+79001112233", "+alphon1+79004445566", "+allogic3F"});
    if (m == 4) Append(write, {"+feedtime3C", "+feedpause05", "+ident4time05"});
    if (m == 5) Append(write, {"+feedtime3C", "+feedpause05", "+init5regim1EFF", "+bsettingsFF"});
    Append(write, {"+sensflowFF", "+freqsensFF"});
    if (m == 7) Append(write, {"+reg7set030A02", "+feedpause05"});
    if (m == 1 || m == 6) Append(write, {"+disound00"});
    Append(write, {"+algfuel00", "+rtvflagFF"});
    EXPECT_EQ(Write(), write);
  }
}

// An older family (46) knows modes 1 and 2 and one alarm phone; any other
// mode reported by the panel checks neither button and is written as mode 2.
// The second phone, which it neither reads nor writes, is not shown, and what
// it holds (from a settings file, say) is not sent.
TEST_F(EventsPageTest, AnOlderFamilyReadsAndWritesModes1And2) {
  ConnectPanel("REV 07.500.050");
  EXPECT_TRUE(Page()->etPhone2->isHidden());
  EXPECT_TRUE(Page()->lbp2->isHidden());
  for (int m = 1; m <= 7; ++m) {
    SCOPED_TRACE(testing::Message() << "mode " << m);
    SetMode(m);
    EXPECT_EQ(Read(), (Lines_t{"+zact", "+zren", "+flagact", "+flagren", "+alphon", "+OUTS"}));
    EXPECT_EQ(Page()->RadioButton1->isChecked(), m == 1);
    EXPECT_EQ(Page()->RadioButton2->isChecked(), m == 2);
    EXPECT_EQ(Page()->etPhone1->text(), "+79001112233");
    EXPECT_TRUE(Page()->etPhone2->isHidden());
    Page()->etPhone2->setText("+79005556677");
    EXPECT_EQ(Write(), (Lines_t{"+zact7F", "+zren00", "+flagact00", m == 1 ? "+flagren0000" : "+flagren0001",
                                "+alphon+79001112233"}));
  }
}

// The values of each word reach their controls, and the controls' labels are
// coloured with the result.
TEST_F(EventsPageTest, ReadFillsTheControlsAndColoursTheirLabels) {
  panel_->SetValue("zact", "15");      // flags 2 (bit 2), 4 (bit 0) and 5 (bit 4)
  panel_->SetValue("flagren", "0104");  // flag 4, mode 5
  panel_->SetValue("allogic", "8A");    // phone 1 SMS, phone 2 Contact ID, OR
  panel_->SetValue("OUTS", "02");
  panel_->SetValue("init5regim", "1400");
  panel_->SetValue("bsettings", "02");
  panel_->SetValue("feedpause", "23");
  ConnectPanel();
  Read();
  TformEvents* p = Page();
  std::array<bool, 7> zact{};
  for (size_t i = 0; i < 7; ++i) zact[i] = p->cbHS[i]->isChecked();
  EXPECT_EQ(zact, (std::array<bool, 7>{false, true, false, true, true, false, false}));
  EXPECT_TRUE(p->cbFV[3]->isChecked());
  EXPECT_EQ(p->WorkMode(), 5);
  EXPECT_EQ(p->cb1->currentIndex(), 2);
  EXPECT_EQ(p->cb2->currentIndex(), 1);
  EXPECT_TRUE(p->num1rb2->isChecked());
  EXPECT_FALSE(p->CheckBox1->isChecked());  // mode 5: output 1 is the blocking's
  EXPECT_TRUE(p->CheckBox2->isChecked());
  EXPECT_EQ(p->meIdent->text(), "20");
  EXPECT_TRUE(p->rbInvOn->isChecked());
  EXPECT_TRUE(p->rbBlock2->isChecked());
  EXPECT_EQ(p->meFeedTime->text(), "060");
  EXPECT_EQ(p->meFeedPause->text(), "3,5");
  EXPECT_EQ(p->me72->text(), "3,5");
  for (QLabel* l : {p->lbSrab, p->lbVost, p->lbSrab2, p->lbVost2, p->lbp1, p->lbp2, p->lbcb1, p->lbcb2, p->lbFeedTime,
                    p->lbFeedPause, p->lbIdent, p->lbInvOff, p->lbInvOn, p->lbBlock1, p->lbBlock2, p->lbBlock3,
                    p->lbAn1, p->lbAn2, p->lbDisound1, p->lbGenTr})
    EXPECT_EQ(LabelColor(l), QColor(Qt::blue)) << l->objectName().toStdString();
}

// ---------------------------------------------------------------- the panel's texts

TEST_F(EventsPageTest, WorkMode6TableFromTheReply) {
  struct Case {
    const char* reply;
    std::array<int, 4> purpose;          // inputs 3..6
    std::array<const char*, 4> delay;    // "" unchanged (emptied before the read)
    int sabotage;
    const char* sabotageDelay;
  };
  const Case cases[] = {
      {"0AFF05FF1E05", {0, 1, 0, 1}, {"", "5", "", "30"}, 3, "10"},  // sabotage on input 5
      {"0A070000FE07", {1, 1, 1, 1}, {"7", "0", "0", "254"}, 0, ""},  // 07: no sabotage input
      {"0AFFFFFFFF00", {0, 0, 0, 0}, {"", "", "", ""}, 0, ""},
  };
  SetMode(6);
  ConnectPanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    panel_->SetValue("reg6set", c.reply);
    Read();
    TformEvents* p = Page();
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(p->Reg6CB[i + 3]->currentIndex(), c.purpose[i]) << "input " << i + 3;
      EXPECT_EQ(p->Reg6ED[i + 3]->text().toStdString(), c.delay[i]) << "input " << i + 3;
      // A passenger-flow input has no event rows, unless it is the sabotage input.
      const bool rows = c.purpose[i] == 1 || c.sabotage == static_cast<int>(i) + 1;
      EXPECT_EQ(!p->cbHS[i + 2]->isHidden(), rows) << "input " << i + 3;
    }
    EXPECT_EQ(p->Reg6SAB->currentIndex(), c.sabotage);
    EXPECT_EQ(p->Reg6EDSAB->text().toStdString(), c.sabotageDelay);
    EXPECT_FALSE(p->FReg6Updating);
  }
  // What the table shows goes back unchanged.
  panel_->SetValue("reg6set", "0AFF05FF1E05");
  Read();
  const Lines_t w = Write();
  EXPECT_NE(std::find(w.begin(), w.end(), "+reg6set0AFF05FF1E05"), w.end());
}

TEST_F(EventsPageTest, WorkMode7TextAndDispatcherTime) {
  SetMode(7);
  panel_->SetValue("reg7set", "010A02");
  panel_->SetValue("disound", "1E");
  ConnectPanel();
  Read();
  EXPECT_EQ(Page()->cb73->currentIndex(), -1);  // code 1 names no period
  EXPECT_EQ(Page()->me71->text(), "10");
  EXPECT_EQ(Page()->cb74->currentIndex(), 0);
  EXPECT_EQ(Page()->meDisound->text(), "030");
  Page()->cb73->setCurrentIndex(1);
  Page()->me71->setText("12");
  Page()->cb74->setCurrentIndex(4);
  const Lines_t w = Write();
  EXPECT_NE(std::find(w.begin(), w.end(), "+reg7set030C06"), w.end());
}

// Touch Memory keys need mode 2 or 3: any other mode switches them off (and
// "idtm" too from minor 146) before the mode is written; mode 6 then writes
// the Keys page's state.
TEST_F(EventsPageTest, TouchMemoryWordsComeBeforeTheWorkMode) {
  struct Case {
    const char* version;
    int mode;
    Lines_t head;  // the write's lines from the fourth on, up to the mode's
  };
  const Case cases[] = {
      {"REV 07.502.146", 4, {"+touchonFF", "+idtmFF", "+flagren0003"}},
      {"REV 07.502.146", 2, {"+flagren0001"}},
      {"REV 07.502.146", 3, {"+flagren0002"}},
      {"REV 07.502.140", 4, {"+touchonFF", "+flagren0003"}},
      {"REV 07.502.140", 6, {"+touchonFF", "+flagren0005", "+touchonFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " mode " << c.mode);
    panel_ = std::make_unique<VirtualPanel>();
    panelStarted_ = false;
    SetMode(c.mode);
    ConnectPanel(c.version);
    Read();
    const Lines_t w = Write();
    ASSERT_GE(w.size(), 3 + c.head.size());
    EXPECT_EQ(Lines_t(w.begin() + 3, w.begin() + 3 + static_cast<long>(c.head.size())), c.head);
    window_.reset();
  }
}

TEST_F(EventsPageTest, ANewLinePanelIsWrittenWithMode1) {
  SetMode(5);
  ConnectPanel("REV 07.502.501");
  TformEvents* p = Page();
  EXPECT_EQ(p->WorkMode(), 1);
  EXPECT_TRUE(p->RzGroupBox3->isHidden());
  // The read shows mode 1 when "flagren" answered ...
  SetRadioChecked(p->RadioButton5, true);
  Lines_t r = Read();
  EXPECT_EQ(p->WorkMode(), 1);
  EXPECT_EQ(Count(r, "+reg6set"), 0);
  EXPECT_EQ(Count(r, "+rtvflag"), 0);  // a new-line panel does not know the read
  EXPECT_EQ(Count(r, "+rtvregim"), 1);
  EXPECT_EQ(LabelColor(p->lbGenTr), QColor(Qt::red));
  // ... and keeps the page's mode when it did not.
  SetRadioChecked(p->RadioButton5, true);
  panel_->AddFault(VirtualPanel::Fault::BadValue("+flagren", "ZZ"));
  Read();
  EXPECT_EQ(p->WorkMode(), 5);
  EXPECT_EQ(LabelColor(p->lbVost2), QColor(Qt::red));
  // Whatever the page shows, the panel gets mode 1.
  const Lines_t w = Write();
  EXPECT_EQ(Lines_t(w.begin() + 3, w.begin() + 6), (Lines_t{"+touchonFF", "+idtmFF", "+flagren0000"}));
}

// A new-line panel lays the page out for itself (mode 1, input 1 only) when
// the page is shown. Connected while another page is on screen, it leaves
// the page's values to the next panel; with the page on screen at its
// connect, the page is laid out for it at once.
TEST_F(EventsPageTest, ANewLinePanelChangesThePageOnlyWhereItIsShown) {
  SetMode(2);
  panel_->SetValue("rtvflag", "F7");  // input 3
  ConnectPanel();
  TformEvents* p = Page();
  Read();
  ASSERT_EQ(p->WorkMode(), 2);
  ASSERT_EQ(p->cbGenTr->currentText(), "Вход 3");
  const Lines_t written = Write();
  ASSERT_NE(std::find(written.begin(), written.end(), "+flagren0001"), written.end());
  ASSERT_NE(std::find(written.begin(), written.end(), "+rtvflagF7"), written.end());
  const auto disconnect = [this] {
    window_->tbtnDisconnect->trigger();
    ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
  };
  const auto connect = [this](const char* version) {
    panel_->SetVersion(version);
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  };
  window_->ShowPage(window_->formCommon);
  disconnect();
  connect("REV 07.502.500");
  disconnect();

  connect("REV 07.502.146");
  window_->ShowPage(p);
  EXPECT_EQ(p->WorkMode(), 2);
  EXPECT_EQ(p->cbGenTr->currentText(), "Вход 3");
  EXPECT_EQ(Write(), written);
  disconnect();

  connect("REV 07.502.500");
  EXPECT_EQ(p->WorkMode(), 1);
  for (QWidget* w : std::initializer_list<QWidget*>{p->RzGroupBox3, p->gbOut, p->RzGroupBox5, p->RzGroupBox10})
    EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
  for (size_t row = 0; row < 7; ++row) EXPECT_EQ(p->cbHS[row]->isHidden(), row > 0) << "row " << row + 1;
  EXPECT_FALSE(p->RzGroupBox4->isHidden());
}

// Frequency sensors on both analog inputs: "02" both ways, and the pulse and
// averaging codes read after it do not take them back.
TEST_F(EventsPageTest, FrequencySensorsOnBothInputs) {
  SetMode(1);
  ConnectPanel();
  TformEvents* p = Page();
  p->cbAn13->setCurrentIndex(3);
  p->cbAn23->setCurrentIndex(3);
  const Lines_t w = Write();
  EXPECT_NE(std::find(w.begin(), w.end(), "+freqsens02"), w.end());
  EXPECT_NE(std::find(w.begin(), w.end(), "+sensflowFF"), w.end());
  EXPECT_NE(std::find(w.begin(), w.end(), "+algfuel00"), w.end());

  p->cbAn13->setCurrentIndex(0);
  p->cbAn23->setCurrentIndex(0);
  panel_->SetValue("sensflow", "00");
  panel_->SetValue("algfuel", "FF");
  Read();
  EXPECT_EQ(p->cbAn13->currentIndex(), 3);
  EXPECT_EQ(p->cbAn23->currentIndex(), 3);
  EXPECT_FALSE(p->cbHS[2]->isEnabled());  // input 3 carries the sensor
  EXPECT_FALSE(p->cbFS[5]->isEnabled());  // and input 6
}

TEST_F(EventsPageTest, AnalogLayoutsFromTheirCodes) {
  struct Case {
    const char* version;
    const char* freqsens;
    const char* sensflow;
    const char* algfuel;
    int item1, item2;
    const char* sensflowBack;  // what the write then sends: a frequency sensor takes its input
  };
  const Case cases[] = {
      {"REV 07.502.050", "FF", "F0", "00", 1, 0, "F0"},  // layout 1: pulse sensor on input 1
      {"REV 07.502.050", "FF", "00", "00", 1, 1, "00"},
      {"REV 07.502.080", "01", "00", "00", 1, 2, "F0"},  // layout 2: input 2 frequency, input 1 pulse
      {"REV 07.502.080", "FF", "0F", "00", 0, 1, "0F"},
      {"REV 07.502.146", "00", "00", "FF", 3, 2, "0F"},  // layout 3
      {"REV 07.502.146", "FF", "FF", "FF", 0, 0, "FF"},
      {"REV 07.502.146", "FF", "F0", "00", 2, 1, "F0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.freqsens << " " << c.sensflow << " " << c.algfuel);
    panel_ = std::make_unique<VirtualPanel>();
    panelStarted_ = false;
    SetMode(1);
    panel_->SetValue("freqsens", c.freqsens);
    panel_->SetValue("sensflow", c.sensflow);
    panel_->SetValue("algfuel", c.algfuel);
    ConnectPanel(c.version);
    TformEvents* p = Page();
    for (QComboBox* list : {p->cbAn11, p->cbAn12, p->cbAn13, p->cbAn21, p->cbAn22, p->cbAn23})
      list->setCurrentIndex(0);
    Read();
    const int layout = p->AnalogLayout();
    const std::array<QComboBox*, 3> first = {p->cbAn11, p->cbAn12, p->cbAn13};
    const std::array<QComboBox*, 3> second = {p->cbAn21, p->cbAn22, p->cbAn23};
    EXPECT_EQ(first[static_cast<size_t>(layout - 1)]->currentIndex(), c.item1);
    EXPECT_EQ(second[static_cast<size_t>(layout - 1)]->currentIndex(), c.item2);
    // What the page shows goes back.
    const Lines_t w = Write();
    EXPECT_NE(std::find(w.begin(), w.end(), std::string("+sensflow") + c.sensflowBack), w.end());
    if (layout >= 2) {
      EXPECT_NE(std::find(w.begin(), w.end(), std::string("+freqsens") + c.freqsens), w.end());
    }
    window_.reset();
  }
}

TEST_F(EventsPageTest, KeyFobInputInEnglish) {
  TLanguageScope english(2);
  SetMode(2);
  panel_->SetValue("rtvflag", "F7");  // input 3
  ConnectPanel();
  Read();
  EXPECT_EQ(Page()->cbGenTr->currentText(), "Input 3");
  EXPECT_FALSE(Page()->btnAdd->isHidden());
  EXPECT_FALSE(Page()->btnDel->isHidden());
  const Lines_t w = Write();
  EXPECT_NE(std::find(w.begin(), w.end(), "+rtvflagF7"), w.end());
}

// The key-fob input is read (and shown) only where the radio module's
// function is set up; it is written to every model 2 panel from 502.125,
// with the function or without it (then as the page holds it).
TEST_F(EventsPageTest, KeyFobInputReadWithTheRadioFunctionWrittenWithoutIt) {
  struct Case {
    const char* version;
    const char* typepan;  // 3F: model 2; 3A: model 6
    const char* rtvfunc;  // "00": the function is set up
    bool read;
    const char* written;  // nullptr: not written
  };
  const Case cases[] = {
      {"REV 07.502.146", "3F", "00", true, "+rtvflagF7"},
      {"REV 07.502.146", "3F", "FF", false, "+rtvflagFF"},
      {"REV 07.502.125", "3F", "FF", false, "+rtvflagFF"},
      {"REV 07.502.124", "3F", "00", false, nullptr},
      {"REV 07.502.146", "3A", "00", false, nullptr},
  };
  SetMode(2);
  panel_->SetValue("rtvflag", "F7");  // input 3
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " typepan " << c.typepan << " rtvfunc " << c.rtvfunc);
    window_.reset();
    QFile::remove(folder_.path() + "/current.ini");  // no key-fob choice kept from the last panel
    panel_->SetRtvFunc(c.rtvfunc);
    ConnectPanel(c.version, c.typepan);
    EXPECT_EQ(Page()->RzGroupBox5->isHidden(), !c.read);
    const Lines_t r = Read();
    EXPECT_EQ(Count(r, "+rtvflag"), c.read ? 1 : 0);
    EXPECT_EQ(Count(r, "+rtvregim"), c.read ? 1 : 0);
    const Lines_t w = Write();
    Lines_t rtv;
    std::copy_if(w.begin(), w.end(), std::back_inserter(rtv), [](const std::string& l) { return l.rfind("+rtv", 0) == 0; });
    EXPECT_EQ(rtv, c.written ? Lines_t{c.written} : Lines_t{});
    if (c.written) {
      EXPECT_EQ(LabelColor(Page()->lbGenTr), QColor(Qt::blue));
    }
  }
}

// ---------------------------------------------------------------- failures

// A reply the page cannot decode fails its field alone; the session goes on.
TEST_F(EventsPageTest, AnUndecodableReplyFailsItsFieldOnly) {
  SetMode(7);
  panel_->AddFault(VirtualPanel::Fault::BadValue("+disound", "ZZ"));
  panel_->AddFault(VirtualPanel::Fault::BadValue("+reg7set", "0Z0A02"));
  ConnectPanel();
  Page()->cb73->setCurrentIndex(4);
  const Lines_t r = Read();
  EXPECT_EQ(r.back(), "+rtvregim");
  EXPECT_EQ(LabelColor(Page()->lbDisound1), QColor(Qt::red));
  EXPECT_EQ(Page()->meDisound->text(), "000");
  EXPECT_EQ(LabelColor(Page()->lb71), QColor(Qt::red));
  EXPECT_EQ(Page()->cb73->currentIndex(), 4);
  EXPECT_TRUE(Connected());
}

TEST_F(EventsPageTest, AFailedMode6ReadLeavesTheTableAndItsRule) {
  SetMode(6);
  ConnectPanel();
  Page()->Reg6CB[4]->setCurrentIndex(0);
  panel_->AddFault(VirtualPanel::Fault::BadValue("+reg6set", "0AFF"));
  Read();
  EXPECT_EQ(Page()->Reg6CB[4]->currentIndex(), 0);
  EXPECT_FALSE(Page()->FReg6Updating);
  // An exchange that ends the session midway leaves the rule working.
  panel_->AddFault(VirtualPanel::Fault::FatalWord("+reg6set", "NO CARRIER"));
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
  EXPECT_FALSE(Page()->FReg6Updating);
  Page()->Reg6CB[3]->setCurrentIndex(0);
  emit Page()->Reg6CB[3]->activated(0);
  EXPECT_TRUE(Page()->cbHS[2]->isHidden());
}

// After a blocking code the page has no button for, a write leaves the
// panel's blocking alone and says so.
TEST_F(EventsPageTest, AnUnknownBlockingCodeIsNotWrittenBack) {
  SetMode(5);
  panel_->SetValue("bsettings", "07");
  ConnectPanel();
  Read();
  EXPECT_FALSE(Page()->rbBlock1->isChecked() || Page()->rbBlock2->isChecked() || Page()->rbBlock3->isChecked());
  const Lines_t w = Write();
  EXPECT_EQ(Count(w, "+bsettings"), 0);
  EXPECT_EQ(w.back(), "+rtvflagFF");
  EXPECT_EQ(LabelColor(Page()->lbBlock1), QColor(Qt::red));
  EXPECT_TRUE(WaitUntil([this] { return Contains(MemoText(), "Блокировка по первому выходу"); }));
}

// ---------------------------------------------------------------- outputs

TEST_F(EventsPageTest, OutputsBySetButton) {
  struct Case {
    const char* version;
    int mode;
    bool box1, box2;
    const char* panelOuts;
    Lines_t lines;
    bool box1After;
  };
  const Case cases[] = {
      {"REV 07.502.033", 5, true, true, "00", {"+OUTS03"}, true},           // before 502.34: as the boxes say
      {"REV 07.502.040", 5, true, false, "02", {"+OUTS", "+OUTS00"}, false},  // mode 5: output 1 stays the panel's
      {"REV 07.502.095", 6, true, true, "00", {"+OUTS02"}, false},           // output 1 serves the dispatcher link
      {"REV 07.502.090", 6, true, true, "00", {"+OUTS03"}, true},            // no dispatcher output yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " mode " << c.mode);
    panel_ = std::make_unique<VirtualPanel>();
    panelStarted_ = false;
    panel_->SetValue("OUTS", c.panelOuts);
    ConnectPanel(c.version);
    TformEvents* p = Page();
    SetRadioChecked(p->ModeButtons()[static_cast<size_t>(c.mode - 1)], true);
    p->CheckBox1->setChecked(c.box1);
    p->CheckBox2->setChecked(c.box2);
    EXPECT_EQ(Click(p->btnSET), c.lines);
    EXPECT_EQ(p->CheckBox1->isChecked(), c.box1After);
    EXPECT_EQ(LabelColor(p->lbbtnSET), QColor(Qt::blue));
    window_.reset();
  }
}

// Mode 5 without the panel's output state: nothing is written.
TEST_F(EventsPageTest, Mode5OutputsWithoutThePanelsStateWriteNothing) {
  ConnectPanel("REV 07.502.040");
  TformEvents* p = Page();
  SetRadioChecked(p->RadioButton5, true);
  p->CheckBox1->setChecked(true);
  panel_->AddFault(VirtualPanel::Fault::BadValue("+OUTS", "ZZ"));
  EXPECT_EQ(Click(p->btnSET), Lines_t{"+OUTS"});
  EXPECT_EQ(LabelColor(p->lbbtnSET), QColor(Qt::red));
  EXPECT_TRUE(p->CheckBox1->isChecked());
  EXPECT_TRUE(Connected());
}

// ---------------------------------------------------------------- key fobs

TEST_F(EventsPageTest, KeyFobLearningAndItsEnd) {
  ConnectPanel();
  TformEvents* p = Page();
  TformRDlg* dlg = window_->formRDlg;
  EXPECT_EQ(Click(p->btnAdd), Lines_t{"+rtvregim01"});
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->lbText->text().toStdString(), SharedTexts().strstr31);
  EXPECT_EQ(dlg->FState.load(), TformRDlg::kLearning);
  // The title bar's close leaves the panel learning; the button starts it again.
  dlg->close();
  Pump(100);
  EXPECT_EQ(Lines(LineCount() - 1), Lines_t{"+rtvregim01"});
  EXPECT_EQ(Click(p->btnAdd), Lines_t{"+rtvregim01"});
  const size_t before = LineCount();
  dlg->OK->click();
  EXPECT_FALSE(dlg->isVisible());
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_EQ(Lines(before), Lines_t{"+rtvregim09"});
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->FState.load(), TformRDlg::kPlain);
}

TEST_F(EventsPageTest, KeyFobDeletionAsksTwice) {
  ConnectPanel();
  TformEvents* p = Page();
  TformRDlg* dlg = window_->formRDlg;
  EXPECT_EQ(Click(p->btnDel), Lines_t{});
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->lbText->text(), "Вы уверены, что хотите удалить брелоки?");
  const size_t before = LineCount();
  dlg->OK->click();
  EXPECT_EQ(dlg->lbText->text(), "Вы уверены? Будут удалены все брелоки.");
  EXPECT_EQ(dlg->FState.load(), TformRDlg::kDeleteConfirmed);
  Pump(150);
  EXPECT_EQ(LineCount(), before);  // nothing yet
  dlg->OK->click();
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_EQ(Lines(before), Lines_t{"+rtvregim02"});
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->lbText->text().toStdString(), SharedTexts().strstr33);
  dlg->OK->click();  // the answer only closes
  EXPECT_FALSE(dlg->isVisible());
}

// A refusal ("N" in the reply) shows its text and leaves the dialog plain.
TEST_F(EventsPageTest, KeyFobRefusals) {
  struct Case {
    const char* word;
    std::string text;
  };
  const Case cases[] = {
      {"rtvregim01", SharedTexts().strstr32},
      {"rtvregim02", SharedTexts().strstr34},
      {"rtvregim09", SharedTexts().strstr35},
  };
  ConnectPanel();
  TformEvents* p = Page();
  TformRDlg* dlg = window_->formRDlg;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    panel_->SetValue(c.word, "N");
    dlg->hide();
    if (c.word == std::string("rtvregim01")) {
      Click(p->btnAdd);
    } else if (c.word == std::string("rtvregim02")) {
      Click(p->btnDel);
      dlg->OK->click();
      dlg->OK->click();
      ASSERT_TRUE(WaitIdleLoop());
    } else {
      panel_->SetValue("rtvregim01", "00");
      Click(p->btnAdd);
      dlg->OK->click();
      ASSERT_TRUE(WaitIdleLoop());
    }
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->lbText->text().toStdString(), c.text);
    EXPECT_EQ(dlg->FState.load(), TformRDlg::kPlain);
    panel_->SetValue(c.word, "00");
  }
}

// ---------------------------------------------------------------- the page without a panel

class EventsPageRules : public KortunerTest {
 protected:
  void SetUp() override {
    KortunerTest::SetUp();
    CreateWindow();
  }
  TformEvents* Page() { return window_->formEvents; }
  void Mode(int m) { SetRadioChecked(Page()->ModeButtons()[static_cast<size_t>(m - 1)], true); }
  void Type(QWidget* w, const QString& text) {
    for (QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &press);
    }
  }
};

TEST_F(EventsPageRules, FieldRules) {
  struct Case {
    TMaskEdit* TformEvents::*field;
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {&TformEvents::meFeedTime, "007", "040"},  {&TformEvents::meFeedTime, "260", "254"},
      {&TformEvents::meFeedTime, "100", "100"},  {&TformEvents::me72, "4,5", "4,0"},
      {&TformEvents::meFeedPause, "0,2", "0,5"}, {&TformEvents::meFeedPause, "2,5", "2,5"},
      {&TformEvents::meDisound, "  5", "005"},   {&TformEvents::meDisound, "300", "254"},
      {&TformEvents::meDisound, "000", "000"},   {&TformEvents::meIdentTime, "000", "001"},
      {&TformEvents::meIdentTime, "255", "255"}, {&TformEvents::me71, "3", "05"},
      {&TformEvents::me71, "25", "20"},          {&TformEvents::meIdent, "19", "20"},
      {&TformEvents::meIdent, "60", "50"},
  };
  for (const Case& c : cases) {
    TMaskEdit* e = Page()->*c.field;
    SCOPED_TRACE(e->objectName().toStdString() + " " + c.text);
    e->setText(c.text);
    EXPECT_EQ(e->text(), c.shown);
  }
  // The two pause fields show one value.
  Page()->me72->setText("4,5");
  EXPECT_EQ(Page()->meFeedPause->text(), "4,0");
  Page()->meFeedPause->setText("1,5");
  EXPECT_EQ(Page()->me72->text(), "1,5");
}

TEST_F(EventsPageRules, Mode6DelaysTakeDigitsUpTo254) {
  QLineEdit* delay = Page()->Reg6ED[3];
  delay->clear();
  Type(delay, "3a0x0");
  EXPECT_EQ(delay->text(), "254");
  delay->clear();
  Type(delay, "12b");
  EXPECT_EQ(delay->text(), "12");
}

TEST_F(EventsPageRules, SabotageInputMustCountPassengers) {
  TformEvents* p = Page();
  Mode(6);
  const std::array<int, 4> purpose = {0, 1, 1, 0};  // inputs 3..6
  for (size_t i = 0; i < 4; ++i) {
    p->Reg6CB[i + 3]->setCurrentIndex(purpose[i]);
    emit p->Reg6CB[i + 3]->activated(purpose[i]);
  }
  // Input 5 is a discrete input: refused.
  p->Reg6SAB->setCurrentIndex(3);
  emit p->Reg6SAB->activated(3);
  EXPECT_EQ(p->Reg6SAB->currentIndex(), 0);
  ASSERT_TRUE(WaitUntil([this] { return !messages_.empty(); }, 2000));
  EXPECT_EQ(messages_.back(), "Нельзя назначить саботажный вход на дискретный");
  EXPECT_FALSE(p->Reg6EDSAB->isEnabled());
  // Input 6 counts passengers: its rows come back, input 3's stay away.
  p->Reg6SAB->setCurrentIndex(4);
  emit p->Reg6SAB->activated(4);
  EXPECT_EQ(p->Reg6SAB->currentIndex(), 4);
  EXPECT_TRUE(p->Reg6EDSAB->isEnabled());
  const std::array<bool, 4> rows = {false, true, true, true};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(!p->cbFS[i + 2]->isHidden(), rows[i]) << "input " << i + 3;
  // Out of mode 6 every input has its rows; back in it, the table decides again.
  Mode(1);
  for (size_t i = 1; i < 7; ++i) EXPECT_FALSE(p->cbHV[i]->isHidden());
  Mode(6);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(!p->cbHV[i + 2]->isHidden(), rows[i]) << "input " << i + 3;
}

TEST_F(EventsPageRules, KeyFobListPerMode) {
  const std::vector<QStringList> lists = {
      {"Отключено", "Вход 1", "Вход 2", "Вход 3", "Вход 4", "Вход 5", "Вход 6"},
      {"Отключено", "Вход 3", "Вход 5", "Вход 6"},
      {"Отключено", "Вход 2", "Вход 3", "Вход 5", "Вход 6"},
      {"Отключено", "Вход 3"},
      {"Отключено", "Вход 5", "Вход 6"},
      {"Отключено"},
      {"Отключено", "Вход 3", "Вход 6"},
  };
  TformEvents* p = Page();
  for (int m = 1; m <= 7; ++m) {
    Mode(m);
    EXPECT_EQ(Items(p->cbGenTr), lists[static_cast<size_t>(m - 1)]) << "mode " << m;
    EXPECT_EQ(p->cbGenTr->isEnabled(), m != 6) << "mode " << m;
  }
  // A choice survives a mode change only when the list stays the same.
  Mode(2);
  p->cbGenTr->setCurrentIndex(2);
  emit p->cbGenTr->activated(2);
  EXPECT_FALSE(p->btnAdd->isHidden());
  Mode(3);
  EXPECT_EQ(p->cbGenTr->currentIndex(), 0);
  EXPECT_TRUE(p->btnAdd->isHidden());
  p->cbGenTr->setCurrentIndex(2);
  Mode(3);
  p->UpdateInputLayout();
  EXPECT_EQ(p->cbGenTr->currentIndex(), 2);
  // A language switch keeps the choice and speaks the new language.
  {
    TLanguageScope english(2);
    EXPECT_EQ(p->cbGenTr->currentIndex(), 2);
    EXPECT_EQ(p->cbGenTr->currentText(), "Input 3");
  }
  EXPECT_EQ(p->cbGenTr->currentText(), "Вход 3");
}

// Mode 6 takes the frequency sensors away from analog input 1 and gives them
// back afterwards; such a sensor takes its input's event rows.
TEST_F(EventsPageRules, FrequencySensorsAndTheirInputs) {
  TformEvents* p = Page();
  p->RzGroupBox10->show();
  p->SetAnalogLayout(2);
  Mode(1);
  p->cbAn12->setCurrentIndex(2);
  emit p->cbAn12->activated(2);
  EXPECT_FALSE(p->cbFS[5]->isEnabled());  // input 6
  Mode(4);
  EXPECT_TRUE(p->lbIdentTime->isHidden());
  Mode(6);
  EXPECT_EQ(p->cbAn12->count(), 2);
  EXPECT_EQ(p->cbAn12->currentIndex(), 0);
  EXPECT_TRUE(p->cbAn22->isHidden());
  Mode(1);
  EXPECT_EQ(p->cbAn12->count(), 3);
  EXPECT_EQ(p->cbAn12->itemText(2), "ЧДТ (подключен к 6-му входу)");
  EXPECT_FALSE(p->cbAn22->isHidden());
  EXPECT_TRUE(p->cbFS[5]->isEnabled());

  p->SetAnalogLayout(3);
  p->UpdateInputLayout();
  p->cbAn13->setCurrentIndex(3);
  emit p->cbAn13->activated(3);
  for (int m : {1, 2, 5, 7}) {
    Mode(m);
    EXPECT_FALSE(p->cbHS[2]->isEnabled()) << "mode " << m;
    EXPECT_FALSE(p->cbFV[2]->isEnabled()) << "mode " << m;
  }
  p->cbAn13->setCurrentIndex(1);
  Mode(5);
  EXPECT_TRUE(p->cbHS[2]->isEnabled());
  Mode(6);
  EXPECT_EQ(p->cbAn13->count(), 3);
  Mode(1);
  EXPECT_EQ(p->cbAn13->itemText(3), "ЧДТ (подключен к 3-му входу)");
}

TEST_F(EventsPageRules, WhatEachModeShows) {
  TformEvents* p = Page();
  ApplyFeatureGateTable(*window_, [] {
    TPanelIdentity id;
    id.major = 502;
    id.minor = 40;  // modes 4 and 5, no mode 7 yet
    id.family = FamilyCodeFor(502, 40);
    return id;
  }());
  Mode(5);
  EXPECT_FALSE(p->gbNot7Reg->isHidden());  // the motion sensor of mode 5 is set here
  EXPECT_FALSE(p->rgInvers->isHidden());
  EXPECT_TRUE(p->meIdent->isEnabled());
  EXPECT_TRUE(p->rgBlock->isEnabled());
  EXPECT_FALSE(p->CheckBox1->isEnabled());
  EXPECT_EQ(p->Label11->text(), "* на 3 вход подключается датчик перемещения.");
  Mode(4);
  EXPECT_TRUE(p->rgInvers->isHidden());
  EXPECT_FALSE(p->meIdent->isEnabled());
  EXPECT_TRUE(p->meFeedTime->isEnabled());
  EXPECT_FALSE(p->rgBlock->isEnabled());
  EXPECT_FALSE(p->lbIdentTime->isHidden());
  EXPECT_EQ(p->Label11->text(), "* на 5 вход подключается датчик перемещения.");
  Mode(1);
  EXPECT_TRUE(p->gbNot7Reg->isHidden());
  EXPECT_TRUE(p->gbDisound->isHidden());  // before 502.95
  EXPECT_TRUE(p->CheckBox1->isEnabled());
}

TEST_F(EventsPageRules, AlarmPhonesLeftBlankAreMarkedUnused) {
  TformEvents* p = Page();
  p->etPhone1->setText("   ");
  p->cb1->setCurrentIndex(2);
  p->etPhone2->setText("+79001112233");
  p->cb2->setCurrentIndex(3);
  p->ResetHighlight();
  EXPECT_EQ(p->etPhone1->text(), " ");
  EXPECT_EQ(p->cb1->currentIndex(), 0);
  EXPECT_EQ(p->etPhone2->text(), "+79001112233");
  EXPECT_EQ(p->cb2->currentIndex(), 3);
}

TEST_F(EventsPageRules, AWheelOverAListWithoutFocusLeavesIt) {
  TformEvents* p = Page();
  p->cb73->setCurrentIndex(1);
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(p->cb73, &wheel);
  EXPECT_EQ(p->cb73->currentIndex(), 1);
}

// ---------------------------------------------------------------- settings files

// A settings file gets no value past the page's rules; a mode the panel (or
// no panel) does not offer falls back to mode 1.
TEST_F(KortunerTest, EventsSettingsPassThePageRules) {
  QFile ini(folder_.path() + "/current.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[formEvents]\r\nReg6ED3=999\r\nReg6EDSAB=4x5\r\nmeFeedTime=7\r\nmeDisound=300\r\nme72=9,9\r\n"
            "cbAn11=9\r\ncbGenTr=-3\r\nRadioButton1=0\r\nRadioButton6=1\r\nCheckBox2=1\r\n");
  ini.close();
  CreateWindow();
  TformEvents* p = window_->formEvents;
  EXPECT_EQ(p->Reg6ED[3]->text(), "254");
  EXPECT_EQ(p->Reg6EDSAB->text(), "45");
  EXPECT_EQ(p->meFeedTime->text(), "040");
  EXPECT_EQ(p->meDisound->text(), "254");
  EXPECT_EQ(p->me72->text(), "4,0");
  EXPECT_EQ(p->meFeedPause->text(), "4,0");
  EXPECT_EQ(p->cbAn11->currentIndex(), 0);
  EXPECT_EQ(p->cbGenTr->currentIndex(), 0);
  EXPECT_EQ(p->WorkMode(), 1);
  EXPECT_TRUE(p->CheckBox2->isChecked());
}

// What the page holds at exit comes back at the next start.
TEST_F(KortunerTest, EventsSettingsComeBackAtTheNextStart) {
  CreateWindow();
  TformEvents* p = window_->formEvents;
  SetRadioChecked(p->RadioButton2, true);
  p->cbGenTr->setCurrentIndex(2);  // "Вход 5" in mode 2
  p->cbHS[4]->setChecked(true);
  p->Reg6CB[4]->setCurrentIndex(0);
  p->Reg6ED[5]->setText("17");
  p->meFeedTime->setText("100");
  p->cb1->setCurrentIndex(2);
  p->etPhone2->setText("+79005556677");
  window_.reset();  // saves current.ini
  CreateWindow();
  p = window_->formEvents;
  EXPECT_EQ(p->WorkMode(), 2);
  EXPECT_EQ(p->cbGenTr->currentText(), "Вход 5");
  EXPECT_TRUE(p->cbHS[4]->isChecked());
  EXPECT_EQ(p->Reg6CB[4]->currentIndex(), 0);
  EXPECT_EQ(p->Reg6ED[5]->text(), "17");
  EXPECT_EQ(p->meFeedTime->text(), "100");
  EXPECT_EQ(p->cb1->currentIndex(), 2);
  EXPECT_EQ(p->etPhone2->text(), "+79005556677");
}

// ---------------------------------------------------------------- the panel's texts, alone

TEST(EventsCodes, Mode6Text) {
  using namespace EventsCodes;
  TReg6Table t;
  t.purpose = {kPassengerFlow, kDiscreteInput, kPassengerFlow, kDiscreteInput};
  t.delay = {"", "5", "", "30"};
  t.sabotage = 3;
  t.sabotageDelay = "10";
  EXPECT_EQ(Reg6Text(t), "0AFF05FF1E05");
  t.sabotage = 0;
  t.delay[1] = "x";
  t.delay[3] = "999";
  EXPECT_EQ(Reg6Text(t), "00FF00FFFE00");  // no number: 0; never 255
  TReg6Reply r;
  EXPECT_FALSE(ParseReg6("0AFF05FF1E0", r));
  EXPECT_FALSE(ParseReg6("0AFF05FF1EZ5", r));
}

TEST(EventsCodes, Mode5And7TextsAndAnalogCodes) {
  using namespace EventsCodes;
  EXPECT_EQ(Init5Text(30, true), "1EFF");
  EXPECT_EQ(Init5Text(20, false), "1400");
  EXPECT_FALSE(ParseInit5("ZZFF").ident.has_value());
  EXPECT_TRUE(ParseInit5("ZZFF").inversionOff);
  EXPECT_FALSE(ParseInit5("1E").inversionOff);
  EXPECT_EQ(Reg7Text(1, 10, 0), "030A02");
  TReg7Reply r;
  ASSERT_TRUE(ParseReg7("070A02", r));
  EXPECT_EQ(r.periodItem, -1);
  EXPECT_EQ(r.onTimeItem, 0);
  EXPECT_FALSE(ParseReg7("030A0", r));
  EXPECT_EQ(SensFlowText(true, true), "00");
  EXPECT_EQ(SensFlowText(true, false), "F0");
  EXPECT_EQ(SensFlowText(false, true), "0F");
  EXPECT_EQ(SensFlowText(false, false), "FF");
  EXPECT_EQ(FreqSensText(2, 2, 2), "00");
  EXPECT_EQ(FreqSensText(2, 0, 2), "01");
  EXPECT_EQ(FreqSensText(3, 3, 3), "02");
  EXPECT_EQ(FreqSensText(3, 0, 3), "01");
  EXPECT_EQ(FreqSensText(1, 1, 1), "FF");
  EXPECT_EQ(AlgFuelText(0, 1), "FF");
  EXPECT_EQ(AlgFuelText(1, 3), "00");
}
