/*
 * Parses a field's text as a decimal integer within Min..Max, or throws TFieldValueError quoting
 * the text, and the range when it is out of bounds.
 */
#include "config/session/field_rows.h"

#include <string>

namespace field {

int32_t IntOf(const QString& Text, int32_t Min, int32_t Max) {
  const QString t = Text.trimmed();
  bool ok = false;
  // Parsing into 64 bits lets the Min..Max check catch values beyond int32 before the narrowing
  // cast.
  const qlonglong n = t.toLongLong(&ok);
  if (t.isEmpty() || !ok) throw TFieldValueError("\"" + Text.toStdString() + "\"");
  if (n < Min || n > Max)
    throw TFieldValueError("\"" + Text.toStdString() + "\" (" + std::to_string(Min) + ".." + std::to_string(Max) + ")");
  return static_cast<int32_t>(n);
}

}  // namespace field
