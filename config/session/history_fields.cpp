// The History page's field rows, with the exchanges of the rows that no conversion covers.
#include "config/session/page_rows.h"

#include "config/session/controller.h"

namespace {

// The command loop reads the page's first page when the page is read.
bool ReadHistory(TFieldContext& ctx) {
  ctx.controller.ReadHistoryPage();
  return true;
}
const TFieldRow kRows[] = {{.control = "lv1", .read = &ReadHistory}};

}  // namespace

std::span<const TFieldRow> HistoryFields() { return kRows; }
