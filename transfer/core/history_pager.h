#pragma once
// Reading a history ring in pages of ten from some record source (the panel or
// a loaded history text file) and handing each page to a store. The same walk
// serves the device session and the file loader.
//
// Usage: fill THooks, then ReadRing(rid, wrapped) once the write pointer and
// the wrap state are known; pages go to StorePage oldest first.
#include <functional>
#include <string>
#include <vector>

#include "transfer/core/history_decode.h"

class THistoryPager {
 public:
  struct THooks {
    // Fetches records first..last (first <= last, both inside the ring) into the
    // list, in record order. False when the source fails (its own message).
    std::function<bool(int first, int last, TRecordList& list)> ReadSource;
    // Stores one page. False stops the reading (the store reports why).
    std::function<bool(const TRecordList& page)> StorePage;
    // Database only: sets obj.Remote_RID; false is reported and stops reading.
    std::function<bool(int rid)> SetRemoteRID;
    std::function<bool()> StopRequested;
    std::function<void(const std::string&)> OnMessage;
    std::function<void(int)> OnProgressMax;
    std::function<void(int)> OnProgressStep;
  };

  explicit THistoryPager(THooks hooks);

  // The ring transfer after the wrap test: a wrapped ring rid..65503 then
  // 0..rid-1, otherwise 0..rid-1; Remote_RID set around the parts. Returns
  // false only when the stop came between the two parts of a wrapped ring
  // (then no position fill is due); true means "fill the position now".
  bool ReadRing(int rid, bool wrapped);

  // Reads and stores first..last in pages of 10 (the rest last).
  bool ReadRange(int first, int last);

  // The lines of count records from first (crossing the ring's end), cached
  // lines first, each run of missing ones fetched with one source call.
  bool GetRecords(int first, int count, TRecordList& list);

  // Record n's text when a line for it was fetched during the session.
  bool FindCached(int n, std::string& text) const;

  // Keeps lines fetched from the source; the first line for a number wins.
  void AddToCache(const TRecordList& list);
  std::size_t CachedCount() const { return cachedCount_; }

 private:
  bool Stopped() const { return hooks_.StopRequested && hooks_.StopRequested(); }
  void Message(const std::string& text) const {
    if (hooks_.OnMessage) hooks_.OnMessage(text);
  }
  bool FetchRun(int first, int last, TRecordList& out);

  THooks hooks_;
  std::vector<std::string> cache_;  // by record number; empty = not fetched
  std::vector<bool> cached_;
  std::size_t cachedCount_ = 0;
};
