#pragma once
// A port worker on the client side of a pseudo-terminal; the test plays the
// other end (the panel or the modem) on the master side.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/com_port_worker.h"
#include "link/log_writer.h"
#include "pty_pair.h"

using namespace std::chrono_literals;

class MemoryLog : public TLogWriter {
 public:
  void Write(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(text);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Answers each command line (up to CR LF) with the next reply of its script,
// and keeps every line it received.
class ScriptedPeer {
 public:
  ScriptedPeer(PtyPair& pty, std::vector<std::string> replies) : pty_(pty) {
    thread_ = std::thread([this, replies] {
      for (const std::string& reply : replies) {
        std::string line = pty_.Read(3000ms, "\r\n");
        if (line.empty()) return;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          received_.push_back(line);
        }
        pty_.Write(reply);
      }
    });
  }
  ~ScriptedPeer() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::string> Received() {
    Join();
    return received_;
  }

 private:
  PtyPair& pty_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> received_;
};

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = std::make_unique<TComPortWorker>(pty.SlavePath(), 0, &log, true);
    port->Reopen();
  }
  // Bytes the client wrote, as the other end sees them.
  std::string Sent(std::chrono::milliseconds wait = 100ms) { return pty.Read(wait); }

  PtyPair pty;
  MemoryLog log;
  std::unique_ptr<TComPortWorker> port;
};
