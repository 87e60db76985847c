// TController: the History page's routines on the command loop. A page is the
// 32 records before a position of the ring, newest first; the positions of the
// page last shown lead to the older and the newer page.
#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "config/session/history_rows.h"
#include "config/session/ui_sync.h"
#include "link/dev_korvant.h"
#include "link/history_record.h"

namespace {

constexpr int kPageRecords = 32;
const QString kHistoryPage = QStringLiteral("formHistory");

}  // namespace

// True when the ring's last slot holds a record, i.e. the ring has wrapped.
// False with `ok` false when the probe could not be read.
bool TController::HistoryRingWrapped(bool& ok) {
  const int max = TDevKorvant::MaxRecordIndex(Identity().family);
  TRecordLines probe;
  ok = FDevice->ReadRecords(max, 1, probe) && !probe.empty();
  return ok && RecordLineValue(probe.front()) != EmptyRecord(Identity().family);
}

// The page that ends just before `end` (0..Max+1): across the ring's end when
// the ring has wrapped, else only the records from 0.
void TController::ShowHistoryPageEndingAt(int end) {
  const int max = TDevKorvant::MaxRecordIndex(Identity().family);
  TRecordLines list;
  if (end >= kPageRecords) {
    if (FDevice->ReadRecords(end - kPageRecords, kPageRecords, list)) ShowHistoryRecords(list);
    return;
  }
  bool ok = false;
  const bool wrapped = HistoryRingWrapped(ok);
  if (!ok) return;
  if (wrapped) {
    if (FDevice->ReadRecords(max + 1 - (kPageRecords - end), kPageRecords, list)) ShowHistoryRecords(list);
    return;
  }
  FDevice->DropCachedRecord(static_cast<uint16_t>(max));  // the probe's empty slot
  if (end > 0 && FDevice->ReadRecords(0, end, list)) ShowHistoryRecords(list);
}

void TController::ReadHistoryPage() {
  int32_t pointer = 0;
  if (!FDevice->ReadPoint(pointer)) return;
  // The read-from override, while it is shown and holds four hex digits.
  const TControlAddress overrideEdit{kHistoryPage, "etRPoint"};
  QString overrideText;
  UiSync::Call([&] {
    if (FWindow->HasPage(kHistoryPage) && !FWindow->ControlHidden(overrideEdit))
      overrideText = FWindow->ControlText(overrideEdit);
  });
  int override = 0;
  if (overrideText.size() == 4 && ParseRecordIndex(overrideText.toStdString(), override)) pointer = override;
  ShowHistoryPageEndingAt(pointer);
}

void TController::ReadHistoryOlder() {
  if (FHistoryBackPos < 0) return;
  ShowHistoryPageEndingAt(FHistoryBackPos);
}

void TController::ReadHistoryNewer() {
  if (FHistoryFwdPos < 0) return;
  const int max = TDevKorvant::MaxRecordIndex(Identity().family);
  const int end = (FHistoryFwdPos + kPageRecords + 1) % (max + 1);
  if (end >= kPageRecords) {
    ShowHistoryPageEndingAt(end);
    return;
  }
  // The page crosses the ring's end: only a wrapped ring has records there.
  bool ok = false;
  const bool wrapped = HistoryRingWrapped(ok);
  if (!ok) return;
  TRecordLines list;
  if (wrapped) {
    if (FDevice->ReadRecords(max + 1 - (kPageRecords - end), kPageRecords, list)) ShowHistoryRecords(list);
  } else {
    FDevice->DropCachedRecord(static_cast<uint16_t>(max));
  }
}

bool TController::ClearHistory() {
  if (!FDevice->EraseHistory()) return false;
  FHistoryBackPos = -1;
  FHistoryFwdPos = -1;
  return true;
}

void TController::SyncReadPoint() {
  if (!FWindow->HasPage(kHistoryPage)) return;
  const TControlAddress pointEdit{kHistoryPage, "Edit1"};
  QString text;
  UiSync::Call([&] { text = FWindow->ControlText(pointEdit); });
  if (!text.isEmpty()) {
    FDevice->WriteNsPoint(text.toStdString());
    return;
  }
  std::string value;
  if (!FDevice->ReadNsPoint(value)) value.clear();
  FWindow->PostControlText(pointEdit, QString::fromStdString(value));
}

void TController::ShowHistoryRecords(const TRecordLines& list) {
  if (!FWindow->HasPage(kHistoryPage) || list.empty()) return;
  int first = 0, last = 0;
  if (ParseRecordIndex(RecordLineName(list.front()), first)) FHistoryBackPos = first;
  if (ParseRecordIndex(RecordLineName(list.back()), last)) FHistoryFwdPos = last;
  THistoryRowOptions options;
  options.family = Identity().family;
  options.newLine = GetNewLineFlag();
  options.dms = FWindow->HistoryInDms();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const std::string_view name = RecordLineName(*it);
    bool drop = false;
    const QStringList row = FormatHistoryRow(name, RecordLineValue(*it), options, drop);
    int index = 0;
    if (drop && ParseRecordIndex(name, index)) FDevice->DropCachedRecord(static_cast<uint16_t>(index));
    FWindow->PostListRow({kHistoryPage, "lv1"}, QString::fromStdString(std::string(name)), row);
  }
}
