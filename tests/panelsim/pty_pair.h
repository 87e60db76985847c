#pragma once
// A pseudo-terminal pair in raw mode: the client opens SlavePath() like any
// serial device, the test side reads and writes the master descriptor.
#include <chrono>
#include <string>

class PtyPair {
 public:
  PtyPair();   // throws std::runtime_error when no pty can be had
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }

  // Writes all bytes to the master side.
  void Write(const std::string& bytes);
  // Reads what arrives within the time-out (stops early once `until` is seen,
  // when given). Returns what was read.
  std::string Read(std::chrono::milliseconds timeout, const std::string& until = "");
  // Drops everything pending on the master side.
  void Drain();
  // Closes the master side: the client then sees a hang-up.
  void CloseMaster();

 private:
  int master_ = -1;
  int slaveKeep_ = -1;  // keeps the slave side alive between client opens
  std::string slavePath_;
};
