// Paging through the ring: page bounds, the cache, crossing the ring's end,
// progress, Remote_RID around the parts, and what stops the reading.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "transfer/core/history_decode.h"
#include "transfer/core/history_pager.h"

namespace {

// A ring held in memory that records what was asked of it.
struct FakeRing {
  std::vector<std::pair<int, int>> reads;
  std::vector<std::vector<std::string>> pages;  // names of each stored page
  std::vector<int> steps, maxima, remote;
  std::vector<std::string> messages;
  int failReadAt = -1;   // the read with this index fails
  int failStoreAt = -1;  // the page with this index is not stored
  int stopAfterPages = -1;
  bool failRemote = false;

  THistoryPager::THooks Hooks() {
    THistoryPager::THooks h;
    h.ReadSource = [this](int first, int last, TRecordList& list) {
      if (static_cast<int>(reads.size()) == failReadAt) return false;
      reads.push_back({first, last});
      for (int n = first; n <= last; ++n) list.push_back({RecordNumberText(n), "T" + std::to_string(n)});
      return true;
    };
    h.StorePage = [this](const TRecordList& page) {
      if (static_cast<int>(pages.size()) == failStoreAt) return false;
      std::vector<std::string> names;
      for (const auto& l : page) names.push_back(l.Name);
      pages.push_back(names);
      return true;
    };
    h.SetRemoteRID = [this](int rid) {
      remote.push_back(rid);
      return !failRemote;
    };
    h.StopRequested = [this] { return stopAfterPages >= 0 && static_cast<int>(pages.size()) >= stopAfterPages; };
    h.OnMessage = [this](const std::string& m) { messages.push_back(m); };
    h.OnProgressMax = [this](int n) { maxima.push_back(n); };
    h.OnProgressStep = [this](int n) { steps.push_back(n); };
    return h;
  }
};

using Reads = std::vector<std::pair<int, int>>;

TEST(HistoryPager, PagesOfTenThenTheRest) {
  FakeRing ring;
  THistoryPager pager(ring.Hooks());
  EXPECT_TRUE(pager.ReadRing(25, false));
  EXPECT_EQ(ring.maxima, std::vector<int>{25});
  EXPECT_EQ(ring.remote, std::vector<int>{25});
  EXPECT_EQ(ring.reads, (Reads{{0, 9}, {10, 19}, {20, 24}}));
  EXPECT_EQ(ring.steps, (std::vector<int>{10, 10, 5}));
  ASSERT_EQ(ring.pages.size(), 3u);
  EXPECT_EQ(ring.pages[2], (std::vector<std::string>{"0014", "0015", "0016", "0017", "0018"}));
}

TEST(HistoryPager, NeverWrappedWithPointerZeroReadsNothing) {
  FakeRing ring;
  THistoryPager pager(ring.Hooks());
  EXPECT_TRUE(pager.ReadRing(0, false));
  EXPECT_EQ(ring.maxima, std::vector<int>{0});
  EXPECT_EQ(ring.remote, std::vector<int>{0});
  EXPECT_TRUE(ring.reads.empty());
}

TEST(HistoryPager, WrappedRingReadsOldestFirstAndReusesTheCache) {
  FakeRing ring;
  THistoryPager pager(ring.Hooks());
  TRecordList wrapTest;
  ASSERT_TRUE(pager.GetRecords(kMaxRecordIndex, 1, wrapTest));
  ASSERT_EQ(wrapTest.size(), 1u);
  EXPECT_EQ(wrapTest[0].Name, "FFDF");

  EXPECT_TRUE(pager.ReadRing(65490, true));
  EXPECT_EQ(ring.maxima, std::vector<int>{kMaxRecordIndex});
  EXPECT_EQ(ring.remote, (std::vector<int>{65535, 65490}));
  // 65490..65503 in a page of 10 and a rest of 4, the last record from the
  // cache; then 0..65489.
  EXPECT_EQ(ring.reads[0], (std::pair{65503, 65503}));
  EXPECT_EQ(ring.reads[1], (std::pair{65490, 65499}));
  EXPECT_EQ(ring.reads[2], (std::pair{65500, 65502}));
  EXPECT_EQ(ring.reads[3], (std::pair{0, 9}));
  EXPECT_EQ(ring.reads.back(), (std::pair{65480, 65489}));
  EXPECT_EQ(ring.pages[1], (std::vector<std::string>{"FFDC", "FFDD", "FFDE", "FFDF"}));
  EXPECT_EQ(ring.pages.size(), 2u + 6549u);
  EXPECT_EQ(pager.CachedCount(), 65504u);
}

TEST(HistoryPager, WrappedRingWithPointerZero) {
  FakeRing ring;
  THistoryPager pager(ring.Hooks());
  EXPECT_TRUE(pager.ReadRing(0, true));
  EXPECT_EQ(ring.pages.size(), 6551u);
  EXPECT_EQ(ring.steps.back(), 4);
  EXPECT_EQ(ring.remote, (std::vector<int>{65535, 0}));
}

TEST(HistoryPager, CachedRecordsSplitTheRuns) {
  FakeRing ring;
  THistoryPager pager(ring.Hooks());
  pager.AddToCache({{"0005", "c5"}, {"0009", "c9"}, {"0005", "second"}, {"zz", "x"}});
  TRecordList list;
  ASSERT_TRUE(pager.GetRecords(4, 8, list));
  EXPECT_EQ(ring.reads, (Reads{{4, 4}, {6, 8}, {10, 11}}));
  ASSERT_EQ(list.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list[i].Name, RecordNumberText(4 + i));
  EXPECT_EQ(list[1].Value, "c5");  // the first line for a number wins

  ring.reads.clear();
  ASSERT_TRUE(pager.GetRecords(4, 8, list));  // all cached now
  EXPECT_TRUE(ring.reads.empty());
}

TEST(HistoryPager, CrossingTheRingsEnd) {
  FakeRing ring;
  THistoryPager pager(ring.Hooks());
  TRecordList list;
  ASSERT_TRUE(pager.GetRecords(65500, 10, list));
  EXPECT_EQ(ring.reads, (Reads{{65500, 65503}, {0, 5}}));
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front().Name, "FFDC");
  EXPECT_EQ(list.back().Name, "0005");
}

TEST(HistoryPager, WhatStopsTheReading) {
  {  // a page that cannot be fetched
    FakeRing ring;
    ring.failReadAt = 1;
    THistoryPager pager(ring.Hooks());
    EXPECT_FALSE(pager.ReadRange(0, 29));
    EXPECT_EQ(ring.pages.size(), 1u);
    EXPECT_EQ(ring.messages, std::vector<std::string>{"Ошибка при чтении истории!"});
  }
  {  // a page that cannot be stored
    FakeRing ring;
    ring.failStoreAt = 1;
    THistoryPager pager(ring.Hooks());
    EXPECT_FALSE(pager.ReadRange(0, 29));
    EXPECT_EQ(ring.reads.size(), 2u);
  }
  {  // a stop ends the reading after the current page
    FakeRing ring;
    ring.stopAfterPages = 2;
    THistoryPager pager(ring.Hooks());
    EXPECT_FALSE(pager.ReadRange(0, 29));
    EXPECT_EQ(ring.pages.size(), 2u);
    FakeRing wrapped;
    wrapped.stopAfterPages = 2;
    THistoryPager pager2(wrapped.Hooks());
    EXPECT_TRUE(pager2.ReadRing(65484, true));
    EXPECT_EQ(wrapped.remote, (std::vector<int>{65535}));  // still reading the upper part
    EXPECT_EQ(wrapped.pages.size(), 2u);
  }
  {  // a stop between the two parts of a wrapped ring: no second part, no fill due
    FakeRing ring;
    bool stop = false;
    THistoryPager::THooks hooks = ring.Hooks();
    hooks.SetRemoteRID = [&](int rid) {
      ring.remote.push_back(rid);
      stop = rid != 65535;
      return true;
    };
    hooks.StopRequested = [&] { return stop; };
    THistoryPager pager(hooks);
    EXPECT_FALSE(pager.ReadRing(65484, true));
    EXPECT_EQ(ring.reads, (Reads{{65484, 65493}, {65494, 65503}}));
    EXPECT_EQ(ring.remote, (std::vector<int>{65535, 65484}));
  }
  {  // Remote_RID cannot be set: reported, nothing read, the fill still runs
    FakeRing ring;
    ring.failRemote = true;
    THistoryPager pager(ring.Hooks());
    EXPECT_TRUE(pager.ReadRing(25, false));
    EXPECT_TRUE(ring.reads.empty());
    EXPECT_EQ(ring.messages, std::vector<std::string>{"Ошибка! Не могу обновить RID в БД."});
  }
}

}  // namespace
