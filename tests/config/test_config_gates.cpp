// The feature-gate table against the pages' field tables, and the gates of each
// panel identity applied straight to a window (no panel needed).
#include <QWidget>

#include "config/feature_gates.h"
#include "config/form_incl.h"
#include "kortuner_fixture.h"

namespace {

bool Covers(QWidget* gated, QWidget* control) { return gated && (gated == control || gated->isAncestorOf(control)); }

}  // namespace

// A field read and written only for some panels is shown only for the same
// panels: the gate table holds a row with the field's own condition that acts
// on the field (or on a group holding it).
TEST_F(KortunerTest, EveryGatedFieldIsGatedWithItsOwnCondition) {
  CreateWindow();
  int gated = 0;
  for (const TformMain::TPage& p : window_->Pages())
    for (const TFieldBinding& f : p.page->Fields()) {
      if (f.row->when.IsAlways() || !f.control) continue;
      ++gated;
      bool covered = false;
      for (const TGateRow& g : FeatureGateTable()) {
        if (!(g.when == f.row->when)) continue;
        for (TControlRef ref : g.controls) covered = covered || Covers(ref(*window_), f.control);
      }
      EXPECT_TRUE(covered) << p.info->formName << "." << f.row->control;
    }
  EXPECT_GT(gated, 0);
}

// Every control the table names exists.
TEST_F(KortunerTest, EveryGateRowNamesExistingControls) {
  CreateWindow();
  for (size_t i = 0; i < FeatureGateTable().size(); ++i)
    for (TControlRef ref : FeatureGateTable()[i].controls) EXPECT_NE(ref(*window_), nullptr) << "row " << i + 1;
}
