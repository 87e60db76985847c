// The feature-gate table and the pages' own row conditions, applied for each
// panel identity straight to a window (no panel needed).
#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>
#include <map>
#include <set>

#include "config/window/feature_gates.h"
#include "config/window/form_events.h"
#include "config/window/form_incl.h"
#include "config/session/panel_identity.h"
#include "kortuner_fixture.h"

// Every control the table names exists.
TEST_F(KortunerTest, EveryGateRowNamesExistingControls) {
  CreateWindow();
  for (size_t i = 0; i < FeatureGateTable().size(); ++i)
    for (TControlRef ref : FeatureGateTable()[i].controls) EXPECT_NE(ref(*window_), nullptr) << "row " << i + 1;
}

// ---------------------------------------------------------------- the table, row by row

namespace {

// A panel as identification leaves it for a version major.minor.
TPanelIdentity PanelOf(int major, int minor, int model = 0, int rtv = 0) {
  TPanelIdentity p;
  p.major = major;
  p.minor = minor;
  p.family = FamilyCodeFor(major, minor);
  p.newLine = minor >= 500;
  p.modelIndex = model;
  p.rtvFlag = rtv;
  return p;
}

struct GateCase {
  const char* name;
  TPanelIdentity panel;
  std::set<int> holds;  // the rows whose condition holds for the panel
  int layout;           // the analog layout the gates choose
};

const GateCase kGateCases[] = {
    {"family 0, 500.045", PanelOf(500, 45), {}, 1},
    {"family 0, 500.046", PanelOf(500, 46), {}, 1},
    {"family 46, 500.047", PanelOf(500, 47), {}, 1},
    {"family 46, 500.050", PanelOf(500, 50), {}, 1},
    {"family 46, 500.102", PanelOf(500, 102), {}, 1},
    {"family 103, 500.103", PanelOf(500, 103), {2}, 1},
    {"family 118, 500.118", PanelOf(500, 118), {2, 4, 6}, 1},
    {"family 130, 500.204", PanelOf(500, 204), {2, 4, 6}, 1},
    {"family 205, 500.205", PanelOf(500, 205), {2, 4, 6, 8}, 1},
    {"family 501, 501.010", PanelOf(501, 10), {2, 4, 6, 8}, 1},
    {"family 501, 502.005", PanelOf(502, 5), {2, 4, 6, 8}, 1},
    {"502.021", PanelOf(502, 21), {2, 4, 5, 6, 8}, 1},
    {"502.022", PanelOf(502, 22), {2, 4, 5, 6, 8, 12}, 1},
    {"502.030", PanelOf(502, 30), {2, 4, 5, 6, 8, 12}, 1},
    {"502.031", PanelOf(502, 31), {2, 4, 5, 6, 8, 12, 13}, 1},
    {"502.032", PanelOf(502, 32), {2, 4, 5, 6, 8, 12}, 1},
    {"502.033", PanelOf(502, 33), {2, 4, 5, 6, 8, 12}, 1},
    {"502.034", PanelOf(502, 34), {2, 4, 5, 6, 8, 12, 14}, 1},
    {"502.038", PanelOf(502, 38), {2, 4, 5, 6, 8, 12, 14}, 1},
    {"502.039", PanelOf(502, 39), {2, 4, 5, 6, 8, 12, 14, 15}, 1},
    {"502.041", PanelOf(502, 41), {2, 4, 5, 6, 8, 12, 14, 15}, 1},
    {"502.042", PanelOf(502, 42), {2, 4, 5, 6, 8, 12, 14, 15, 16}, 1},
    {"502.070", PanelOf(502, 70), {2, 4, 5, 6, 8, 12, 14, 15, 16}, 1},
    {"502.071", PanelOf(502, 71), {2, 4, 5, 6, 8, 12, 14, 15, 16}, 2},
    {"502.072", PanelOf(502, 72), {2, 4, 5, 6, 8, 12, 14, 15, 16}, 2},
    {"502.073", PanelOf(502, 73), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19}, 2},
    {"502.083", PanelOf(502, 83), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19}, 2},
    {"502.084", PanelOf(502, 84), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19, 20}, 2},
    {"502.094", PanelOf(502, 94), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19, 20}, 2},
    {"502.095", PanelOf(502, 95), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19, 20, 21}, 2},
    {"502.099", PanelOf(502, 99), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19, 20, 21}, 2},
    {"502.100", PanelOf(502, 100), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19, 20, 21}, 3},
    {"502.124 model 2 RTV", PanelOf(502, 124, 2, 1), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19, 20, 21}, 3},
    {"502.125 model 2 RTV", PanelOf(502, 125, 2, 1), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19, 20, 21, 26}, 3},
    {"502.125 model 2 no RTV", PanelOf(502, 125, 2, 0), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19, 20, 21}, 3},
    {"502.125 model 6 RTV", PanelOf(502, 125, 6, 1), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19, 20, 21}, 3},
    {"502.146 model 2 RTV", PanelOf(502, 146, 2, 1), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19, 20, 21, 26}, 3},
    {"major above 502: the newest", PanelOf(503, 10, 2, 1), {2, 4, 5, 6, 8, 12, 14, 15, 16, 19, 20, 21, 26}, 3},
};

}  // namespace

// Each row shows its controls when its condition holds and hides them when it
// fails; the identities run one after the other on one window, so every row
// is also seen switching both ways.
TEST_F(KortunerTest, EveryGateRowActsBothWays) {
  CreateWindow();
  TformMain& w = *window_;
  TformEvents* e = w.formEvents;
  TformCommon* c = w.formCommon;
  const std::map<int, std::vector<QWidget*>> rowControls = {
      {2, {e->lbp2, e->etPhone2}},
      {4, {c->lbPI, c->etPI}},
      {5, {c->lsgl, c->csgl}},
      {6, {e->cb1, e->cb2, e->Panel1}},
      {8, {e->lbrb3, e->RadioButton3}},
      {12, {c->lbmodff, c->cbmodff, c->lbSafemodon, c->meSafemodon, e->lbrb4, e->RadioButton4}},
      {13, {c->RzGroupBox4}},
      {14, {e->lbrb5, e->RadioButton5, e->rgBlock}},
      {16, {e->RzGroupBox10}},
      {19, {e->lbrb6, e->RadioButton6}},
      {20, {e->lbrb7, e->RadioButton7}},
      {21, {e->gbDisound}},  // in mode 1, which uses it
      {26, {e->RzGroupBox5}},
  };
  for (int pass = 0; pass < 2; ++pass)  // forwards and backwards through the identities
    for (size_t i = 0; i < std::size(kGateCases); ++i) {
      const GateCase& g = kGateCases[pass == 0 ? i : std::size(kGateCases) - 1 - i];
      SCOPED_TRACE(g.name);
      SetRadioChecked(e->RadioButton1, true);
      ApplyFeatureGateTable(w, g.panel);
      // 1: the connected state
      EXPECT_FALSE(w.tbtnConnect->isEnabled());
      EXPECT_FALSE(w.mnuConnect->isEnabled());
      for (QAction* a : {w.mnuDisconnect, w.tbtnDisconnect, w.tbtnRead, w.tbtnReadAll, w.tbtnWrite, w.tbtnWriteAll})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
      for (const auto& [row, controls] : rowControls)
        for (QWidget* control : controls)
          EXPECT_EQ(!control->isHidden(), g.holds.count(row) == 1)
              << "row " << row << " " << control->objectName().toStdString();
      // 27: one pair of analog lists
      EXPECT_EQ(e->AnalogLayout(), g.layout);
      const std::array<QComboBox*, 3> first = {e->cbAn11, e->cbAn12, e->cbAn13};
      for (int layout = 1; layout <= 3; ++layout)
        EXPECT_EQ(!first[static_cast<size_t>(layout - 1)]->isHidden(), layout == g.layout) << "layout " << layout;
      // 15: the identification time belongs to mode 4
      SetRadioChecked(e->RadioButton4, true);
      EXPECT_EQ(!e->lbIdentTime->isHidden(), g.holds.count(15) == 1);
      EXPECT_EQ(!e->meIdentTime->isHidden(), g.holds.count(15) == 1);
    }
}

// The work-mode fall-backs: a work mode the firmware does not offer falls
// back to mode 1 when it is checked (mode 3) or checked and still visible
// (modes 4 to 7); a button hidden already keeps its check.
TEST_F(KortunerTest, WorkModeFallBacks) {
  struct Case {
    const char* name;
    int mode;
    bool visibleBefore;
    TPanelIdentity panel;
    int modeAfter;
    bool offered;  // the firmware has the mode: its button is shown
  };
  const Case cases[] = {
      {"mode 3, family 130", 3, true, PanelOf(500, 130), 1, false},
      {"mode 3 hidden, family 130", 3, false, PanelOf(500, 130), 1, false},
      {"mode 3, family 205", 3, true, PanelOf(500, 205), 3, true},
      {"mode 4 visible, 502.021", 4, true, PanelOf(502, 21), 1, false},
      {"mode 4 hidden, 502.021", 4, false, PanelOf(502, 21), 4, false},
      {"mode 4, 502.022", 4, true, PanelOf(502, 22), 4, true},
      {"mode 5 visible, 502.033", 5, true, PanelOf(502, 33), 1, false},
      {"mode 5 hidden, 502.033", 5, false, PanelOf(502, 33), 5, false},
      {"mode 5, 502.034", 5, false, PanelOf(502, 34), 5, true},
      {"mode 6 visible, 502.072", 6, true, PanelOf(502, 72), 1, false},
      {"mode 6 hidden, 502.072", 6, false, PanelOf(502, 72), 6, false},
      {"mode 6, 502.073", 6, true, PanelOf(502, 73), 6, true},
      {"mode 7 visible, 502.083", 7, true, PanelOf(502, 83), 1, false},
      {"mode 7 hidden, 502.083", 7, false, PanelOf(502, 83), 7, false},
      {"mode 7, 502.084", 7, true, PanelOf(502, 84), 7, true},
  };
  CreateWindow();
  TformEvents* e = window_->formEvents;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QRadioButton* button = e->ModeButtons()[static_cast<size_t>(c.mode - 1)];
    button->setVisible(c.visibleBefore);
    SetRadioChecked(button, true);
    ApplyFeatureGateTable(*window_, c.panel);
    EXPECT_EQ(e->WorkMode(), c.modeAfter);
    EXPECT_EQ(button->isHidden(), !c.offered);
  }
}

// The key-fob buttons come with the radio module's group, and only
// when the list names an input.
TEST_F(KortunerTest, KeyFobButtonsFollowTheRadioModuleAndTheList) {
  CreateWindow();
  TformEvents* e = window_->formEvents;
  SetRadioChecked(e->RadioButton1, true);
  for (int index : {3, 0})
    for (const TPanelIdentity& p : {PanelOf(502, 125, 2, 1), PanelOf(502, 125, 2, 0)}) {
      SCOPED_TRACE(testing::Message() << "index " << index << " RTV " << p.rtvFlag);
      e->cbGenTr->setCurrentIndex(index);
      ApplyFeatureGateTable(*window_, p);
      const bool module = p.rtvFlag == 1;
      EXPECT_EQ(!e->RzGroupBox5->isHidden(), module);
      EXPECT_EQ(!e->btnAdd->isHidden(), module && index != 0);
      EXPECT_EQ(!e->btnDel->isHidden(), module && index != 0);
      EXPECT_EQ(e->cbGenTr->currentIndex(), index);
    }
}

// A new-line panel shows only input 1 of each event table and the alarm
// phones (here on the page on screen); the next connection to any other
// panel gets the whole page back.
TEST_F(KortunerTest, TheLineLayoutIsRebuiltAtEveryConnection) {
  CreateWindow();
  TformEvents* e = window_->formEvents;
  window_->ShowPage(e);
  SetRadioChecked(e->RadioButton5, true);
  ApplyFeatureGateTable(*window_, PanelOf(502, 146, 2, 1));
  ASSERT_EQ(e->WorkMode(), 5);
  ApplyFeatureGateTable(*window_, PanelOf(502, 501, 2, 1));
  EXPECT_EQ(e->WorkMode(), 1);
  for (QWidget* w : std::initializer_list<QWidget*>{e->RzGroupBox3, e->gbOut, e->gbDisound, e->RzGroupBox5,
                                                    e->RzGroupBox10, e->rgBlock, e->gb6Reg})
    EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
  for (size_t row = 0; row < 7; ++row) {
    EXPECT_EQ(e->cbHS[row]->isHidden(), row > 0);
    EXPECT_EQ(e->cbFV[row]->isHidden(), row > 0);
    EXPECT_EQ(e->lbFS[row]->isHidden(), row > 0);
  }
  EXPECT_FALSE(e->RzGroupBox4->isHidden());

  ApplyFeatureGateTable(*window_, PanelOf(502, 146, 2, 1));
  for (QWidget* w : std::initializer_list<QWidget*>{e->RzGroupBox3, e->gbOut, e->gbDisound, e->RzGroupBox5,
                                                    e->RzGroupBox10, e->rgBlock, e->RadioButton2, e->RadioButton7})
    EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
  for (size_t row = 0; row < 7; ++row) {
    EXPECT_FALSE(e->cbHS[row]->isHidden());
    EXPECT_FALSE(e->lbFV[row]->isHidden());
  }
  // And an older panel gets what it supports.
  ApplyFeatureGateTable(*window_, PanelOf(502, 501, 2, 1));
  ApplyFeatureGateTable(*window_, PanelOf(500, 47));
  EXPECT_FALSE(e->RzGroupBox3->isHidden());
  EXPECT_FALSE(e->RadioButton2->isHidden());
  EXPECT_TRUE(e->RadioButton3->isHidden());
  EXPECT_FALSE(e->cbFS[6]->isHidden());
}
