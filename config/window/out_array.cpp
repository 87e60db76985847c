/*
 * Implements the queue as a fixed ring of owning pointers, guarded by one mutex, with an unbounded
 * deque behind it. Add fills the ring until it is one slot short of the read position, then spills
 * into the deque. Each Pop moves the oldest spilled element into the slot it frees, so add order
 * holds across both. A popped element is parked in FPrevious rather than freed, which keeps the
 * caller's raw pointer valid until the next Pop. The drain callback fires once per burst through
 * an atomic flag that DrainStarted clears.
 */
#include "config/window/out_array.h"

#include <stdexcept>
#include <utility>

#include <QDateTime>

TOutArray::TOutArray() = default;
TOutArray::~TOutArray() = default;

void TOutArray::Add(std::unique_ptr<TOutElement> Element) {
  {
    // The ring counts as full one slot short of the read index, so read == write always means
    // empty and the write slot is always empty.
    std::lock_guard<std::mutex> guard(FLock);
    // Once anything waits in the overflow, later elements queue behind it, so the
    // order of the adds holds.
    if (!FOverflow.empty() || Next(FWriteIndex) == FReadIndex) {
      FOverflow.push_back(std::move(Element));
    } else {
      FSlots[FWriteIndex] = std::move(Element);
      FWriteIndex = Next(FWriteIndex);
    }
  }
  RequestDrain();
}

void TOutArray::RequestDrain() {
  // exchange returns the old flag, so of all adds between two DrainStarted calls only the first
  // calls the request. With no request set, nothing is asked.
  if (FDrainRequest && !FDrainAsked.exchange(true)) FDrainRequest();
}

void TOutArray::SetDrainRequest(std::function<void()> request) { FDrainRequest = std::move(request); }

void TOutArray::DrainStarted() { FDrainAsked.store(false); }

void TOutArray::AddMemo(QWidget* Memo, const QString& Text, bool Show, bool Stamp) {
  auto e = std::make_unique<TMemoOut>();
  e->FMemo = Memo;
  e->FShow = Show;
  if (Stamp) {
    // Short date and long time of the Russian system; the time is left out at
    // exactly midnight.
    const QDateTime now = QDateTime::currentDateTime();
    QString stamp = now.date().toString("dd.MM.yyyy");
    if (now.time() != QTime(0, 0)) stamp += " " + now.time().toString("HH:mm:ss");
    e->FText = stamp + " " + Text;
  } else {
    e->FText = Text;
  }
  Add(std::move(e));
}

void TOutArray::AddControlText(QObject* Control, const QString& Text) {
  auto e = std::make_unique<TControlOut>(okControl);
  e->FControl = Control;
  e->FText = Text;
  Add(std::move(e));
}

void TOutArray::AddControlTextAt(TControlFinder Find, const QString& Text) {
  auto e = std::make_unique<TControlOut>(okControl);
  e->FFind = std::move(Find);
  e->FText = Text;
  Add(std::move(e));
}

void TOutArray::AddControlBool(QObject* Control, bool Value) {
  // "-1" for true matches OutTextToBool, which reads any non-zero number as true.
  AddControlText(Control, Value ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TOutArray::AddControlInt(QObject* Control, int Value) {
  AddControlText(Control, QString::number(Value));
}

void TOutArray::AddComponent(QObject* Component, const QString& Text) {
  auto e = std::make_unique<TCompOut>();
  e->FComponent = Component;
  e->FText = Text;
  Add(std::move(e));
}

void TOutArray::AddFullList(QWidget* List, const QString& Caption, const QStringList& SubItems) {
  auto e = std::make_unique<TFullListOut>();
  e->FList = List;
  e->FCaption = Caption;
  e->FSubItems = SubItems;
  Add(std::move(e));
}

void TOutArray::AddFullListAt(TControlFinder Find, const QString& Caption, const QStringList& SubItems) {
  auto e = std::make_unique<TFullListOut>();
  e->FFind = std::move(Find);
  e->FCaption = Caption;
  e->FSubItems = SubItems;
  Add(std::move(e));
}

void TOutArray::AddMessage(const QString& Text) {
  auto e = std::make_unique<TMsgOut>();
  e->FText = Text;
  Add(std::move(e));
}

void TOutArray::AddStatus(const QString& Text, QWidget* Panel) {
  auto e = std::make_unique<TStatusOut>();
  e->FText = Text;
  e->FPanel = Panel;
  Add(std::move(e));
}

void TOutArray::AddControlColor(QObject* Control, const QColor& Color) {
  auto e = std::make_unique<TControlOut>(okColor);
  e->FControl = Control;
  e->FText = ColorToString(Color);
  Add(std::move(e));
}

void TOutArray::AddControlColorAt(TControlFinder Find, const QColor& Color) {
  auto e = std::make_unique<TControlOut>(okColor);
  e->FFind = std::move(Find);
  e->FText = ColorToString(Color);
  Add(std::move(e));
}

void TOutArray::AddGridCell(QWidget* Grid, const QString& Text, int32_t Row, int32_t Col) {
  auto e = std::make_unique<TOutStringGrid>();
  e->FGrid = Grid;
  e->FText = Text;
  e->FRow = Row;
  e->FCol = Col;
  Add(std::move(e));
}

void TOutArray::AddGridCellAt(TControlFinder Find, const QString& Text, int32_t Row, int32_t Col) {
  auto e = std::make_unique<TOutStringGrid>();
  e->FFind = std::move(Find);
  e->FText = Text;
  e->FRow = Row;
  e->FCol = Col;
  Add(std::move(e));
}

uint8_t TOutArray::PeekKind() const {
  std::lock_guard<std::mutex> guard(FLock);
  // Only the ring needs checking. The overflow is non-empty only while the ring is full, because
  // Add spills only then (or behind earlier spills) and each Pop refills the freed slot at once.
  if (FReadIndex == FWriteIndex) return okNone;
  return FSlots[FReadIndex]->FKind;
}

uint8_t TOutArray::Pop(TOutElement*& Element) {
  std::lock_guard<std::mutex> guard(FLock);
  Element = nullptr;
  if (FReadIndex == FWriteIndex) return okNone;
  Element = FSlots[FReadIndex].get();
  const uint8_t kind = Element->FKind;
  ReleasePrevious();
  return kind;
}

void TOutArray::ReleasePrevious() {
  // The element handed out now stays alive until the next Pop; the one handed
  // out before it is freed here.
  FPrevious = std::move(FSlots[FReadIndex]);
  FReadIndex = Next(FReadIndex);
  // A slot came free: the oldest waiting element moves into the ring.
  if (!FOverflow.empty()) {
    // The ring was full, so after this move and the advance of FWriteIndex it is full again.
    FSlots[FWriteIndex] = std::move(FOverflow.front());
    FOverflow.pop_front();
    FWriteIndex = Next(FWriteIndex);
  }
}

int TOutArray::PendingCount() const {
  std::lock_guard<std::mutex> guard(FLock);
  // For example, read 1020 and write 5 give (5 - 1020 + 1024) % 1024 = 9, the slots 1020..1024 and
  // 1..4.
  const int ring = (FWriteIndex - FReadIndex + kSlots) % kSlots;
  return ring + static_cast<int>(FOverflow.size());
}

int TOutArray::ReadIndex() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FReadIndex;
}

int TOutArray::WriteIndex() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FWriteIndex;
}

// ---- colour names ----

namespace {

struct TNamedColor {
  const char* Name;
  uint32_t Bgr;  // 0x00BBGGRR
};

constexpr TNamedColor kNamedColors[] = {
    {"clBlack", 0x000000},     {"clMaroon", 0x000080},    {"clGreen", 0x008000},
    {"clOlive", 0x008080},     {"clNavy", 0x800000},      {"clPurple", 0x800080},
    {"clTeal", 0x808000},      {"clGray", 0x808080},      {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},       {"clLime", 0x00FF00},      {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF},   {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},     {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},     {"clMedGray", 0xA4A0A0},
};

// Packs the colour as 0x00BBGGRR and drops alpha. For example, QColor(255,128,0) gives 0x000080FF.
uint32_t ToBgr(const QColor& c) {
  return (static_cast<uint32_t>(c.blue()) << 16) | (static_cast<uint32_t>(c.green()) << 8) |
         static_cast<uint32_t>(c.red());
}

QColor FromBgr(uint32_t v) {
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

}  // namespace

QString ColorToString(const QColor& Color) {
  const uint32_t bgr = ToBgr(Color);
  // The first exact match wins, and no two table entries share a value, so each named colour
  // round-trips. For example, 0x030201 has no name and becomes "$00030201".
  for (const auto& n : kNamedColors)
    if (n.Bgr == bgr) return QString::fromLatin1(n.Name);
  return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

QColor StringToColor(const QString& Text) {
  const QString t = Text.trimmed();
  for (const auto& n : kNamedColors)
    if (t.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0) return FromBgr(n.Bgr);
  // After the names come "$" hex or plain decimal. Values up to 32 bits are accepted, but the top
  // byte is dropped, so "$01000000" gives black. Negative, larger or unparsable text throws.
  bool ok = false;
  qint64 v = 0;
  if (t.startsWith('$'))
    v = t.mid(1).toLongLong(&ok, 16);
  else
    v = t.toLongLong(&ok, 10);
  if (!ok || v < 0 || v > 0xFFFFFFFFLL)
    throw std::invalid_argument("'" + Text.toStdString() + "' is not a valid colour");
  return FromBgr(static_cast<uint32_t>(v) & 0xFFFFFF);
}

bool OutTextToBool(const QString& Text) {
  bool ok = false;
  // Numbers are read after trimming, words are not: " -1 " is true, while " true" and "yes" are
  // false.
  const qlonglong n = Text.trimmed().toLongLong(&ok);
  if (ok) return n != 0;
  return Text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}
