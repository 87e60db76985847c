#pragma once
// Log sink of the line layer: each worker writes its exchanges through one.
#include <string>

class TLogWriter {
 public:
  virtual ~TLogWriter();
  virtual void Write(const std::string& text) = 0;
};
