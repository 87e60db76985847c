/*
 * Sends each log message to its memo widget through the shared TOutArray, with both AddMemo flags
 * set.
 */
#include "config/log_memo_writer.h"

#include <QString>

#include "config/out_array.h"

TLogMemoWriter::TLogMemoWriter(QWidget* Memo, TOutArray* OutArray)
    : FMemo(Memo), FOutArray(OutArray) {}

void TLogMemoWriter::Write(const std::string& Msg) {
  FOutArray->AddMemo(FMemo, QString::fromStdString(Msg), true, true);
}
