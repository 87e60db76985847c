// Every text of every window is shown whole: after a switch to English and
// after the switch back, no label, button, check box, radio button, group
// title, combo item, tree item or list item of the main window's pages and of
// the dialogs is narrower than its text in the widget's own font.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "config/window/dlg_connect.h"
#include "config/window/dlg_splash.h"
#include "config/window/f_param.h"
#include "config/window/form_about.h"
#include "config/window/form_dkeys.h"
#include "config/window/form_rdlg.h"
#include "config/window/form_update_builtin.h"
#include "config/window/form_update_hex_file.h"
#include "config/window/form_mkey_change.h"
#include "config/window/terminal_form.h"
#include "config/window/translation.h"
#include "intel_hex_text.h"
#include "kortuner_fixture.h"

namespace {

// The widest line of a text as drawn in a font (mnemonic ampersands left out).
int TextWidth(const QFontMetrics& fm, QString text, bool mnemonic) {
  if (mnemonic) text.replace(QRegularExpression("&(.)"), "\\1");
  int width = 0;
  for (const QString& line : text.split('\n')) width = std::max(width, fm.horizontalAdvance(line));
  return width;
}

// The text room of a button's content (push button, check box or radio button).
int ButtonRoom(QAbstractButton* b) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.icon = b->icon();
  opt.iconSize = b->iconSize();
  QStyle::SubElement part = QStyle::SE_PushButtonContents;
  if (qobject_cast<QCheckBox*>(b)) part = QStyle::SE_CheckBoxContents;
  if (qobject_cast<QRadioButton*>(b)) part = QStyle::SE_RadioButtonContents;
  int room = b->style()->subElementRect(part, &opt, b).width();
  if (part == QStyle::SE_PushButtonContents && !b->icon().isNull()) room -= b->iconSize().width() + 4;
  return room;
}

// A view item's room: its cell within the visible part of the viewport, less
// the text margins the style keeps on both sides (and its icon).
int ItemRoom(QAbstractItemView* view, const QModelIndex& index) {
  const QRect cell = view->visualRect(index);
  const int right = std::min(cell.right(), view->viewport()->width() - 1);
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  int room = right - cell.left() + 1 - 2 * margin;
  if (!index.data(Qt::DecorationRole).isNull()) room -= view->iconSize().width() + 4;
  return room;
}

struct TCut {
  std::string where;
  std::string text;
  int textWidth;
  int room;
  bool operator==(const TCut&) const = default;
};

void PrintTo(const TCut& c, std::ostream* os) {
  *os << c.where << " \"" << c.text << "\": " << c.textWidth << " px in " << c.room << " px";
}

// Every visible text-bearing widget of `window` whose text does not fit.
std::vector<TCut> CutTexts(QWidget* window) {
  std::vector<TCut> cuts;
  const auto check = [&](QWidget* w, const QString& what, const QString& text, int width, int room) {
    if (text.isEmpty() || width <= room) return;
    cuts.push_back({(window->objectName() + "/" + w->objectName() + what).toStdString(), text.toStdString(),
                    width, room});
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    const QFontMetrics fm(w->font());
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->wordWrap() || l->textFormat() == Qt::RichText || Qt::mightBeRichText(l->text())) continue;
      const int room = l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent());
      check(w, "", l->text(), TextWidth(fm, l->text(), false), room);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b)) continue;
      check(w, "", b->text(), TextWidth(fm, b->text(), true), ButtonRoom(b));
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      // The title is drawn from the frame's indent; the box's least width holds it.
      check(w, " title", g->title(), g->minimumSizeHint().width(), g->width());
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      // Any item may become the one shown in the closed box.
      QStyleOptionComboBox opt;
      opt.initFrom(c);
      opt.editable = c->isEditable();
      const int room =
          c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width() - 4;
      for (int i = 0; i < c->count(); ++i)
        check(w, QString(" item %1").arg(i), c->itemText(i), fm.horizontalAdvance(c->itemText(i)), room);
    } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
      for (QTreeWidgetItemIterator it(t); *it; ++it) {
        if ((*it)->isHidden()) continue;
        for (int col = 0; col < t->columnCount(); ++col) {
          if (t->isColumnHidden(col)) continue;
          const QModelIndex index = t->model()->index(t->indexOfTopLevelItem(*it), col);
          const QString text = (*it)->text(col);
          const int room = (*it)->parent() ? ItemRoom(t, t->model()->index(0, col)) : ItemRoom(t, index);
          check(w, QString(" item \"%1\"").arg(col), text, QFontMetrics((*it)->font(col)).horizontalAdvance(text), room);
        }
      }
    } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
      for (int i = 0; i < lw->count(); ++i) {
        const QString text = lw->item(i)->text();
        check(w, QString(" item %1").arg(i), text, fm.horizontalAdvance(text),
              ItemRoom(lw, lw->model()->index(i, 0)));
      }
    }
  }
  return cuts;
}

class TextFitTest : public KortunerTest {
 protected:
  void TearDown() override {
    TLangDispatcher::Instance().SetActiveLanguage(1);
    KortunerTest::TearDown();
  }

  // Shows each window in turn (every page of the main window) and collects
  // what is cut.
  std::vector<TCut> CutsOfEveryWindow() {
    std::vector<TCut> cuts;
    const auto add = [&](QWidget* w) {
      w->show();
      Pump(30);
      for (TCut& c : CutTexts(w)) cuts.push_back(std::move(c));
      if (w != window_.get()) w->hide();
    };
    for (const auto& p : window_->Pages()) {
      window_->ShowPage(p.page);
      add(window_.get());
    }
    TdlgConnect connect(window_.get(), [] { return std::vector<TPortEntry>{}; });
    TformDKeys keys(window_.get());
    TformMKeyChange master(window_.get());
    for (QWidget* w : std::initializer_list<QWidget*>{&connect, window_->dlgSplash, window_->FormAbout,
                                                      window_->formUpdateInsertion, window_->formRDlg,
                                                      window_->fParam, &keys, &master, window_->TerminalForm})
      add(w);
    // The update dialog is shown by its own routine (it takes the window's controls).
    window_->formUpdateIns->show();
    Pump(30);
    for (TCut& c : CutTexts(window_->formUpdateIns)) cuts.push_back(std::move(c));
    window_->formUpdateIns->hide();
    return cuts;
  }
};

TEST_F(TextFitTest, EveryTextOfEveryWindowFitsInBothLanguagesAfterASwitch) {
  CreateWindow();
  for (int lang : {2, 1, 2}) {
    SCOPED_TRACE(lang == 1 ? "Russian" : "English");
    TLangDispatcher::Instance().SetActiveLanguage(lang);
    Pump(30);
    EXPECT_EQ(CutsOfEveryWindow(), std::vector<TCut>{});
  }
}

// Connected, the pages show what the panel's firmware has (the old line's and
// the new line's layouts), with the lists the firmware chooses.
TEST_F(TextFitTest, ThePagesOfAConnectedPanelFitInBothLanguages) {
  CreateWindow();
  for (const char* version : {"REV 07.502.146", "REV 07.502.510"}) {
    SCOPED_TRACE(version);
    panel_->SetVersion(version);
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    RunCommand(window_->tbtnReadAll);
    for (int lang : {2, 1}) {
      SCOPED_TRACE(lang == 1 ? "Russian" : "English");
      TLangDispatcher::Instance().SetActiveLanguage(lang);
      std::vector<TCut> cuts;
      for (const auto& p : window_->Pages()) {
        window_->ShowPage(p.page);
        Pump(30);
        for (TCut& c : CutTexts(window_.get())) cuts.push_back(std::move(c));
      }
      EXPECT_EQ(cuts, std::vector<TCut>{});
    }
    window_->tbtnDisconnect->trigger();
    ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
  }
}

// The HEX grid's cells hold their text whole: the address in the first column,
// a byte (the widest hex digits too) in the others.
TEST_F(TextFitTest, TheHexGridShowsWholeAddressesAndBytes) {
  CreateWindow();
  std::vector<uint8_t> widest(16, 0xDD);
  widest[1] = 0xBB;
  widest[2] = 0x88;
  std::string text;
  for (unsigned n = 0; n < 12; ++n) text += IntelHexRecord(n * 16, widest) + "\r\n";
  const QString path = folder_.path() + "/wide.hex";
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    text += kIntelHexEnd + "\r\n";
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  TformUpdateInsertion* dialog = window_->formUpdateInsertion;
  ASSERT_TRUE(dialog->LoadFile(path));
  dialog->show();
  Pump(30);
  QTableView* grid = dialog->sgHex;
  const QFontMetrics fm(grid->font());
  for (int column = 0; column < 17; ++column) {
    for (int row : {0, 1, 12}) {
      const QModelIndex index = grid->model()->index(row, column);
      const QString cell = index.data().toString();
      EXPECT_LE(fm.horizontalAdvance(cell), ItemRoom(grid, index)) << column << "," << row << " " << cell.toStdString();
    }
    EXPECT_GE(grid->columnWidth(column), static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(column)) << column;
  }
  EXPECT_EQ(grid->model()->index(12, 0).data().toString(), "000B");
  dialog->hide();
}

}  // namespace
