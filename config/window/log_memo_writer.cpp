#include "config/window/log_memo_writer.h"

#include <QString>

#include "config/window/out_array.h"

TLogMemoWriter::TLogMemoWriter(QWidget* Memo, TOutArray* OutArray)
    : FMemo(Memo), FOutArray(OutArray) {}

void TLogMemoWriter::Write(const std::string& Msg) {
  // Commands and replies are logged with the CR LF they travel with; the memo
  // starts a new line for every entry anyway, so a line break at the very end
  // would only leave an empty line after it. Breaks inside the text stay.
  std::string::size_type end = Msg.size();
  while (end > 0 && (Msg[end - 1] == '\r' || Msg[end - 1] == '\n')) --end;
  FOutArray->AddMemo(FMemo, QString::fromStdString(Msg.substr(0, end)), true, true);
}
