/*
 * Walks a panel's record ring in pages of ten through hooks: ReadSource supplies runs of record
 * lines, StorePage takes each page, SetRemoteRID stores the ring pointer before each span is
 * walked, and a stop request is checked after each page. A cache sized to the whole ring keeps
 * every line the source returned, so a number asked for again is served without a second fetch.
 * SetRemoteRID and the progress hooks may be left empty.
 */
#include "transfer/core/history_pager.h"

#include "transfer/core/history_decode.h"

namespace {
const char* const kReadError = "Ошибка при чтении истории!";
const char* const kRidError = "Ошибка! Не могу обновить RID в БД.";
}  // namespace

THistoryPager::THistoryPager(THooks hooks)
    : hooks_(std::move(hooks)), cache_(kMaxRecordIndex + 1), cached_(kMaxRecordIndex + 1, false) {}

// A wrapped ring is walked from the pointer to the top, then from 0 to just below the pointer.
// False comes only from a stop between those halves; a failed pointer update or range ends the
// walk but still returns true.
bool THistoryPager::ReadRing(int rid, bool wrapped) {
  auto setRemote = [this](int value) {
    if (!hooks_.SetRemoteRID || hooks_.SetRemoteRID(value)) return true;
    Message(kRidError);
    return false;
  };
  if (wrapped) {
    if (hooks_.OnProgressMax) hooks_.OnProgressMax(kMaxRecordIndex);
    if (!setRemote(65535)) return true;
    if (!ReadRange(rid, kMaxRecordIndex)) return true;
    if (!setRemote(rid)) return true;
    if (Stopped()) return false;
    ReadRange(0, rid - 1);
    return true;
  }
  if (hooks_.OnProgressMax) hooks_.OnProgressMax(rid);
  if (!setRemote(rid)) return true;
  ReadRange(0, rid - 1);
  return true;
}

bool THistoryPager::ReadRange(int first, int last) {
  if (Stopped()) return false;
  const int count = last - first + 1;
  if (count <= 0) return true;
  // For 25 records from 0 this gives pages 0..9 and 10..19, then a short page of 5 from 20. A page
  // that fails, or a stop after it, ends the range.
  const int pages = count / 10, rest = count % 10;
  TRecordList page;
  auto one = [&](int from, int n) {
    page.clear();
    if (!GetRecords(from, n, page)) {
      Message(kReadError);
      return false;
    }
    if (hooks_.OnProgressStep) hooks_.OnProgressStep(n);
    if (!hooks_.StorePage(page)) return false;
    return !Stopped();
  };
  for (int i = 0; i < pages; ++i)
    if (!one(first + 10 * i, 10)) return false;
  if (rest > 0 && !one(last - rest + 1, rest)) return false;
  return true;
}

bool THistoryPager::GetRecords(int first, int count, TRecordList& list) {
  list.clear();
  if (count <= 0) return true;
  // A run past the top wraps to 0: 10 records from 65500 become 65500..65503, then 0..5, and the
  // second part is fetched only if the first succeeded.
  if (first + count - 1 > kMaxRecordIndex) {
    TRecordList part;
    bool ok = GetRecords(first, kMaxRecordIndex - first + 1, part);
    list.insert(list.end(), part.begin(), part.end());
    if (ok) {
      ok = GetRecords(0, first + count - (kMaxRecordIndex + 1), part);
      list.insert(list.end(), part.begin(), part.end());
    }
    return ok;
  }
  // Consecutive uncached numbers are gathered into one ReadSource call, made when a cached record
  // ends the gap, so the list stays in number order.
  int gap = 0;
  std::string text;
  for (int b = first; b < first + count; ++b) {
    if (!FindCached(b, text)) {
      ++gap;
      continue;
    }
    if (gap > 0) {
      if (!FetchRun(b - gap, b - 1, list)) return false;
      gap = 0;
    }
    list.push_back({RecordNumberText(b), text});
  }
  if (gap > 0) return FetchRun(first + count - gap, first + count - 1, list);
  return true;
}

bool THistoryPager::FetchRun(int first, int last, TRecordList& out) {
  TRecordList fetched;
  if (!hooks_.ReadSource(first, last, fetched)) return false;
  AddToCache(fetched);
  out.insert(out.end(), fetched.begin(), fetched.end());
  return true;
}

bool THistoryPager::FindCached(int n, std::string& text) const {
  if (n < 0 || n > kMaxRecordIndex || !cached_[n]) return false;
  text = cache_[n];
  return true;
}

void THistoryPager::AddToCache(const TRecordList& list) {
  for (const TRecordLine& line : list) {
    int n;
    // The first line cached for a number stays; later lines for it and numbers beyond the ring are
    // ignored.
    if (!ParseRecordNumber(line.Name, n) || n > kMaxRecordIndex || cached_[n]) continue;
    cache_[n] = line.Value;
    cached_[n] = true;
    ++cachedCount_;
  }
}
