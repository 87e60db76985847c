#pragma once
// The file loader of Kortrans: a worker thread that reads a history text file
// (header lines VER, ID, PSWD, PGPS, RID, then one line per record) and runs the
// same ring transfer into the database as the device session does, with the
// file in place of the panel. One file per thread; it ends after its transfer.
//
// No Qt here: events are plain callbacks fired on the loader thread, in order;
// the window wraps each into a blocking call on its own thread, and while it
// waits for the loader to end it keeps serving them (poll Finished()).
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "transfer/core/history_pager.h"

class TMyDB;
struct TMSOpt;

// Events of the loader; each may be left empty.
struct TDBEvents {
  std::function<void(const std::string&)> OnMessage;  // a log line
  std::function<void(bool)> OnConnected;
  std::function<void(bool)> OnMenus;
  std::function<void(int)> OnProgressMax;
  std::function<void(int)> OnProgressStep;
};

class TDBThread {
 public:
  // Created suspended. Creates its own database object with opt, which connects
  // at once on the calling thread (a failure leaves it unconnected).
  explicit TDBThread(const TMSOpt& opt);
  // Terminates and waits for the thread.
  ~TDBThread();
  TDBThread(const TDBThread&) = delete;
  TDBThread& operator=(const TDBThread&) = delete;

  TDBEvents Events;  // assign before Start

  void SetFileName(const std::string& fileName) { FFileName = fileName; }
  void Start();

  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  bool Finished() const { return finished_; }
  void WaitFor();

  // Record source of the ring walk: the lines of records first..last from the
  // loaded file, in order; a record the file lacks is left out (and counted).
  bool ReadFileRecords(int first, int last, TRecordList& list);

  // Pages stored per database transaction (each holds its pages' rows and the
  // last page's Local_RID). Tests may lower it.
  void SetPagesPerTransaction(int pages) { pagesPerTransaction_ = pages > 0 ? pages : 1; }

 private:
  struct TFileLine {
    std::string Name, Value;  // around the first ">"; no ">" = empty name
  };

  void Execute();
  bool LoadFile();
  void IndexRecordLines();
  void Transfer();
  bool CheckObject(int& obj);
  bool ReadPosition(int obj);
  bool ReadRID(int& rid);
  void ReadHistory(int obj);
  bool StorePage(int obj, const TRecordList& page);
  bool CommitPages();
  void FillPosition(int obj, int rid, int wrapped);

  void DoMessage(const std::string& text);
  void DoConnected(bool b);
  void DoMenus(bool b);
  void DoProgressMax(int n);
  void DoProgressStep(int n);

  std::unique_ptr<TMyDB> FDB;
  std::vector<TFileLine> FFileLines;
  std::unordered_map<int, std::size_t> recordLine_;  // record number -> its line
  std::unordered_set<int> damagedRecords_;  // numbers whose only lines do not decode
  int FMajor = -1, FMinor = -1;
  std::string FVersion;
  std::string FFileName;
  int pagesPerTransaction_ = 100;
  int pagesPending_ = 0;
  int recordsAsked_ = 0;    // records the ring walk asked the file for
  int recordsMissing_ = 0;  // ... and did not find in it

  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};
