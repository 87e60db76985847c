#pragma once
// What the Kortuner benchmarks share: an offscreen program folder of their own,
// a wait that keeps the window's events served, and an answer to the
// connection dialog with the virtual panel's device.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

#include "config/window/dlg_connect.h"
#include "config/window/out_appliers.h"
#include "platform/program_folder.h"
#include "virtual_panel.h"

// Processes the window's events until `done` holds or the time-out passes.
inline bool BenchWaitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// A temporary program folder (current.ini) that is also the current folder
// (windows.ini); message boxes are dropped.
class TBenchFolder {
 public:
  TBenchFolder() {
    OverrideProgramFolder(FFolder.path().toStdString());
    QDir::setCurrent(FFolder.path());
    SetOutMessageBox([](const QString&) {});
  }

 private:
  QTemporaryDir FFolder;
};

// While it runs, the connection dialog is answered with the panel's device
// over the cable.
class TBenchConnectAnswer {
 public:
  explicit TBenchConnectAnswer(const VirtualPanel& Panel) {
    FDriver.setInterval(10);
    QObject::connect(&FDriver, &QTimer::timeout, [&Panel] {
      if (auto* dlg = dynamic_cast<TdlgConnect*>(QApplication::activeModalWidget())) {
        dlg->ComPorts->setEditable(true);
        dlg->ComPorts->setEditText(QString::fromStdString(Panel.DevicePath()));
        dlg->rb1->setChecked(true);
        dlg->OKBtn->click();
      }
    });
    FDriver.start();
  }

 private:
  QTimer FDriver;
};
