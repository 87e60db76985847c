#pragma once
// TLogMemoWriter: the link layer's log sink for the configuration program. Every
// line becomes a time-stamped memo element of the output queue, so workers never
// touch the memo. Safe from any thread (the queue is).
#include <string>

#include "link/log_writer.h"

class QWidget;
class TOutArray;

class TLogMemoWriter : public TLogWriter {
 public:
  // Neither the memo (a QPlainTextEdit) nor the queue is owned.
  TLogMemoWriter(QWidget* Memo, TOutArray* OutArray);
  void Write(const std::string& Msg) override;  // UTF-8 text

  QWidget* FMemo;
  TOutArray* FOutArray;
};
