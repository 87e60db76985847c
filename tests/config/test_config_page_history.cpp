// The History page against the virtual panel: the first page, older and newer
// pages across the ring's end, the read-from override, the rows of both record
// layouts and of new-line panels, erase, the read point, save and the map link.
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QHeaderView>
#include <QTreeWidget>

#include "config/window/form_history.h"
#include "config/session/history_rows.h"
#include "kortuner_fixture.h"
#include "link/shared_texts.h"
#include "platform/codepage.h"

namespace {

std::string Hex4(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", n);
  return buf;
}

// Record indexes from `first` down `count` records, across the ring's end.
std::vector<std::string> Down(int first, int count, int ringSize) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(Hex4(((first - i) % ringSize + ringSize) % ringSize));
  return out;
}

}  // namespace

class HistoryPageTest : public KortunerTest {
 protected:
  void ConnectTo(const char* version = "REV 07.502.146") {
    panel_->SetVersion(version);
    CreateWindow();
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    window_->ShowPage(Page());
  }
  TformHistory* Page() { return window_->formHistory; }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int i = 0; i < Page()->lv1->topLevelItemCount(); ++i)
      out.push_back(Page()->lv1->topLevelItem(i)->text(0).toStdString());
    return out;
  }
  // Runs a page command and waits until its rows are on the screen.
  std::vector<std::string> Run(const std::function<void()>& click) {
    click();
    EXPECT_TRUE(WaitIdleLoop());
    return Rows();
  }
  void ReadFirst() { Run([this] { window_->tbtnRead->trigger(); }); }
  std::vector<std::string> Older() { return Run([this] { Page()->OlderPageClick(); }); }
  std::vector<std::string> Newer() { return Run([this] { Page()->NewerPageClick(); }); }
};

TEST_F(HistoryPageTest, PagesBackThroughAnUnwrappedRingDownToRecordZero) {
  panel_->FillHistory(100);
  ConnectTo();
  ReadFirst();
  EXPECT_EQ(Rows(), Down(99, 32, 65504));
  EXPECT_EQ(Older(), Down(67, 32, 65504));
  EXPECT_EQ(Older(), Down(35, 32, 65504));
  // The four oldest records, 3 down to 0, are shown too.
  EXPECT_EQ(Older(), Down(3, 4, 65504));
  EXPECT_TRUE(Older().empty());  // nothing older than record 0
  EXPECT_EQ(window_->FController->FHistoryBackPos, 0);
}

TEST_F(HistoryPageTest, FirstPageOfShortAndEmptyRings) {
  struct Case { int records; bool wrap; std::vector<std::string> rows; };
  std::vector<std::string> wrapped = Down(9, 10, 65504);
  const std::vector<std::string> tail = Down(65503, 22, 65504);
  wrapped.insert(wrapped.end(), tail.begin(), tail.end());
  const Case cases[] = {
      {10, false, Down(9, 10, 65504)},
      {0, false, {}},
      {65504 + 10, true, wrapped},  // pointer 10 of a wrapped ring
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    panel_ = std::make_unique<VirtualPanel>();
    panelStarted_ = false;
    panel_->FillHistory(c.records);
    ASSERT_EQ(panel_->Wrapped(), c.wrap);
    ConnectTo();
    ReadFirst();
    EXPECT_EQ(Rows(), c.rows);
    if (c.rows.empty()) {
      EXPECT_EQ(window_->FController->FHistoryBackPos, -1);
    }
    window_->tbtnDisconnect->trigger();
    ASSERT_TRUE(Idle());
    window_.reset();
  }
}

TEST_F(HistoryPageTest, NextCrossesTheEndOfAWrappedRing) {
  panel_->FillHistory(65504 + 100);
  ConnectTo();
  window_->formHistory->lbRPoint->show();
  window_->formHistory->etRPoint->show();
  window_->formHistory->etRPoint->setText(QString::fromStdString(Hex4(65503 - 9)));  // the page ends at Max - 10
  ReadFirst();
  EXPECT_EQ(Rows(), Down(65493, 32, 65504));
  // E = 22: Max - 9 .. Max and 0 .. 21, newest first.
  EXPECT_EQ(Newer(), Down(21, 32, 65504));
}

TEST_F(HistoryPageTest, ReadFromOverrideOfFourHexDigitsOnly) {
  panel_->FillHistory(0x2000);
  ConnectTo();
  Page()->lbRPoint->show();
  Page()->etRPoint->show();
  Page()->etRPoint->setText("12CE");
  ReadFirst();
  EXPECT_EQ(Rows().front(), "12CD");
  Page()->etRPoint->setText("12C");  // three digits: the panel's pointer holds
  ReadFirst();
  EXPECT_EQ(Rows().front(), "1FFF");
  Page()->etRPoint->setText("12zz");  // the field keeps hex digits only
  EXPECT_EQ(Page()->etRPoint->text(), "12");
}

// An empty slot (or a record that does not decode) is a row of blanks with its
// text, and is asked from the panel again the next time.
TEST_F(HistoryPageTest, EmptySlotsAreBlankRowsAskedAgain) {
  panel_->FillHistory(10);
  ConnectTo();
  ReadFirst();
  ASSERT_EQ(Newer(), Down(41, 32, 65504));  // slots 10..41 were never written
  const QTreeWidgetItem* row = Page()->lv1->topLevelItem(0);
  ASSERT_EQ(row->columnCount(), kHistoryColumns);
  for (int c = 1; c < kHistoryColumns - 1; ++c) EXPECT_EQ(row->text(c), " ") << c;
  EXPECT_EQ(row->text(kHistoryColumns - 1).toStdString(), std::string(54, 'F'));
  const size_t before = LineCount();
  Older();
  Newer();
  EXPECT_EQ(CountLines("+read000A0029", before), 1);  // the empty slots were not kept
}

TEST_F(HistoryPageTest, RowsOfEachLayoutAndOfNewLinePanels) {
  struct Case {
    const char* version;
    int columns;
    bool voltage;
  };
  const Case cases[] = {
      {"REV 07.500.118", kHistoryColumns, false},        // family 118: 50-character records
      {"REV 07.502.146", kHistoryColumns, true},
      {"REV 07.502.501", kHistoryColumnsNewLine, true},  // new line: one input column
      {"REV 07.502.146", kHistoryColumns, true},         // the input columns come back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    panel_ = std::make_unique<VirtualPanel>();
    panelStarted_ = false;
    panel_->SetVersion(c.version);  // also the ring's layout
    panel_->FillHistory(3);
    if (!window_) CreateWindow();
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    window_->ShowPage(Page());
    ReadFirst();
    ASSERT_EQ(Rows(), Down(2, 3, panel_->RingSize()));
    EXPECT_EQ(Page()->lv1->columnCount(), c.columns);
    const QTreeWidgetItem* row = Page()->lv1->topLevelItem(0);
    EXPECT_EQ(row->columnCount(), c.columns);
    EXPECT_EQ(row->text(8).isEmpty(), !c.voltage);
    EXPECT_EQ(row->text(c.columns - 2).toStdString(), SharedTexts().strstr41);  // checksum right
    EXPECT_EQ(row->text(c.columns - 1).toStdString(), panel_->RecordText(2));
    // Every column is as wide as its caption and what it holds (the last one stretches).
    Pump(50);
    QTreeWidget* list = Page()->lv1;
    const QAbstractItemView* view = list;  // the view's measure of a column is public here
    for (int col = 0; col + 1 < c.columns; ++col)
      EXPECT_GE(list->columnWidth(col), std::max(view->sizeHintForColumn(col), list->header()->sectionSizeHint(col)))
          << col;
    window_->tbtnDisconnect->trigger();
    ASSERT_TRUE(Idle());
  }
}

TEST_F(HistoryPageTest, EraseSendsNothingUnlessEveryBoxAgrees) {
  panel_->FillHistory(40);
  ConnectTo();
  ReadFirst();
  // The answers to the three boxes, in order; an empty list means the boxes are not shown.
  auto erase = [this](std::vector<QMessageBox::StandardButton> answers) {
    QTimer driver;
    driver.setInterval(10);
    size_t next = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        if (next < answers.size()) box->button(answers[next++])->click();
    });
    driver.start();
    const size_t before = LineCount();
    Page()->EraseHistoryClick();
    EXPECT_TRUE(WaitIdleLoop());
    return CountLines("+erase", before);
  };
  EXPECT_EQ(erase({QMessageBox::No}), 0);
  EXPECT_EQ(erase({QMessageBox::Yes, QMessageBox::Cancel}), 0);
  EXPECT_EQ(erase({QMessageBox::Yes, QMessageBox::Ok, QMessageBox::No}), 0);
  EXPECT_EQ(window_->FController->FHistoryBackPos, 8);
  EXPECT_EQ(erase({QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes}), 1);
  EXPECT_EQ(window_->FController->FHistoryBackPos, -1);
  EXPECT_EQ(Rows().size(), 32u);  // the list stays as it was
}

TEST_F(HistoryPageTest, ReadPointIsWrittenFromTheFieldOrReadIntoIt) {
  panel_->SetValue("nspoint", "0ABC");
  ConnectTo();
  Page()->Edit1->show();
  Page()->Button1->show();
  Page()->OlderPageClick();  // nothing shown yet: nothing to page to
  Run([this] { Page()->SyncReadPointClick(); });
  EXPECT_EQ(Page()->Edit1->text(), "0ABC");
  Page()->Edit1->setText("1234");
  const size_t before = panel_->Writes().size();
  Run([this] { Page()->SyncReadPointClick(); });
  ASSERT_GT(panel_->Writes().size(), before);
  EXPECT_EQ(panel_->Writes().back(), "nspoint1234");
}

TEST_F(HistoryPageTest, SaveWritesCaptionsAndRowsAndTheMapShowsTheRecordsPosition) {
  VirtualPanel::HistoryPoint point;
  point.latitude = 5957'12340;     // 59°57.1234' N
  point.longitude = -3000'00000;   // 30°00' W
  panel_->AppendRecord(point);
  panel_->AppendRecord(point);
  ConnectTo();
  ReadFirst();
  ASSERT_EQ(Rows().size(), 2u);
  const QString path = folder_.path() + "/history.txt";
  Page()->FAskSaveFileName = [&] { return path; };
  Page()->BtnSaveClick();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromStdString(Cp1251ToUtf8(f.readAll().toStdString())).split("\r\n");
  ASSERT_EQ(lines.size(), 4);  // captions, two rows, and the last line's end
  EXPECT_TRUE(lines[0].startsWith("RID;Тип;Дата;Широта;Долгота"));
  EXPECT_TRUE(lines[1].startsWith("0001;"));
  EXPECT_EQ(lines[1].count(';'), kHistoryColumns - 1);

  QUrl opened;
  Page()->FOpenUrl = [&](const QUrl& url) { opened = url; return true; };
  Page()->lv1->setCurrentItem(Page()->lv1->topLevelItem(0));
  Page()->OpenMapClick();
  EXPECT_TRUE(opened.isEmpty());  // only with the coordinates as degrees, minutes, seconds
  Page()->cbFormat->setChecked(true);
  Page()->OpenMapClick();
  EXPECT_TRUE(opened.toString().contains("mlat=59.952057&mlon=-30.000000")) << opened.toString().toStdString();
}
