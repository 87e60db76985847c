#pragma once
// A command set on the real port and modem workers, talking to a virtual panel
// over a pseudo-terminal, with the log captured.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/com_port_worker.h"
#include "link/dev_korvant.h"
#include "link/log_writer.h"
#include "link/modem_worker.h"
#include "virtual_panel.h"

class TCaptureLog : public TLogWriter {
 public:
  void Write(const std::string& text) override {
    std::lock_guard<std::mutex> lock(m_);
    lines_.push_back(text);
  }
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(m_);
    return lines_;
  }
  std::string All() const {
    std::string all;
    for (const std::string& l : Lines()) all += l + "\n";
    return all;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_);
    lines_.clear();
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> lines_;
};

class DevKorvantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel.Start();
    port = std::make_unique<TComPortWorker>(panel.DevicePath(), 0, &log, true);
    port->Reopen();
    modem = std::make_unique<TModemWorker>(port.get(), "", false, &log, false);
    // The panel here answers at once and in one go: a short quiet gap will do.
    modem->QuietGapMs = 20;
    dev = std::make_unique<TDevKorvant>(modem.get());
  }
  void TearDown() override {
    dev.reset();
    modem.reset();
    port.reset();
    panel.Stop();
  }

  // Short time-outs for the exchanges a test lets fail.
  void ShortTimeouts(int ms = 150) {
    TDevKorvantTimeouts t;
    t.CableConnectMs = t.CableDisconnectMs = t.SettingMs = t.ShortMs = t.MediumMs = t.LongMs =
        t.MFlagMs = t.EraseMs = ms;
    t.RangePerRecordMs = ms / 4;
    t.RangeMinMs = ms;
    dev->SetTimeouts(t);
  }

  // Lines the panel received, without their line ends.
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (const auto& l : panel.Received()) out.push_back(l.text);
    return out;
  }
  // The lines the panel received once it has `n` of them: the last line of an
  // exchange that gave up may still be on its way to the panel.
  std::vector<std::string> SentOnceReceived(size_t n) const {
    panel.WaitForLine("", std::chrono::seconds(10), n - 1);
    return Sent();
  }
  std::string LastSent() const {
    auto s = Sent();
    return s.empty() ? std::string() : s.back();
  }
  void ClearSent() { panel.ClearReceived(); }

  VirtualPanel panel;
  TCaptureLog log;
  std::unique_ptr<TComPortWorker> port;
  std::unique_ptr<TModemWorker> modem;
  std::unique_ptr<TDevKorvant> dev;
};
