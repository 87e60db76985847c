#pragma once
// The settings pages' field rows: what each page reads and writes, in order,
// with the input rules its edits run and the hooks of the rows no conversion
// covers (the *_fields.cpp files). They belong to the session, which runs the
// rows' exchanges; the pages build their controls from the same rows.
#include <span>
#include <string>

#include <QString>

#include "config/session/field_rows.h"

// ---- Common page ----
// The page's input rules, as text in and text out.
namespace CommonInput {
// etPI on change: above 255 -> "255", not a number (empty included) -> "1".
QString PIChange(const QString& text);
// etPI on key up: "0" -> "1".
QString PIKeyUp(const QString& text);
// etGPST on change: above 255 -> "255", not a number -> "0".
QString GPSTChange(const QString& text);
// meSafemodon on change: blanks become "0"; below 10 -> "010", above 255 ->
// "255", otherwise three digits with leading zeros.
QString SafemodonChange(const QString& text);
}  // namespace CommonInput

// The Common page's rows, in the order they are built, read and written.
std::span<const TFieldRow> CommonFields();

// ---- GPRS page ----
namespace GprsRows {
// The identification password the server expects has this many characters.
inline constexpr int kPasswordLength = 8;
// Older panels hold no more of the alternative server's address.
inline constexpr int kShortIpLength = 15;
inline constexpr int kWideIpLength = 30;
}  // namespace GprsRows

// The page's input rules, as text in and text out.
namespace GprsInput {
// etPort, etPort1 on change: a number above 65535 becomes "65535"; a text that
// is no number is left alone.
QString PortChange(const QString& text);
}  // namespace GprsInput

// The GPRS page's rows, in the order they are built, read and written.
std::span<const TFieldRow> GprsFields();

// ---- GPS page ----
// The GPS page's rows, in the order they are built, read and written.
std::span<const TFieldRow> GPSFields();

namespace GpsInput {
// The minutes an item of cbTunfix / cbTunfix2 stands for: "2 мин" to "48 мин",
// then "50 мин" to "60 мин" (there is no item for 49 minutes).
int MinutesOfItem(int Index);
// The "tunfix" value written for the page: "FF" when the restart is off,
// otherwise the item's minutes times 4 as two upper-case hex digits.
std::string TunFixText(bool RestartOn, int Index);
}  // namespace GpsInput

// ---- Phones page ----
namespace PhoneRows {
inline constexpr int kNumbers = 10;  // engineering numbers, rows 1 to 10 of the grid SG1
}  // namespace PhoneRows

// The page's input rules, as text in and text out.
namespace PhonesInput {
// etTime on change: above 254 -> "254", then 0 -> "1"; a text that is no
// number becomes empty.
QString TimeChange(const QString& text);
}  // namespace PhonesInput

// The Phones page's rows, in the order they are built, read and written.
std::span<const TFieldRow> PhonesFields();

// ---- Keys page ----
namespace KeyRows {
inline constexpr int kSlots = 5;  // key slots of the panel
inline constexpr const char* kEmptySlot = "FFFFFFFFFFFFFFFF";
inline constexpr int kKeyLength = 16;  // hexadecimal digits of a key code
}  // namespace KeyRows

// The Keys page's rows, in the order they are built, read and written.
std::span<const TFieldRow> KeysFields();

// ---- Flags page ----
// The Flags page's rows, in the order they are built and read.
std::span<const TFieldRow> FlagsFields();

// ---- History page ----
// The History page's one row: its read shows the newest page of records.
std::span<const TFieldRow> HistoryFields();

// ---- Events page ----
// The Events page's rows, in the order they are built.
std::span<const TFieldRow> EventsFields();

// The page's field rules, text in and text out; each runs on every change of
// its field's text (typed, loaded from a settings file or read from the panel).
namespace EventsInput {
QString Me71(const QString& text);         // 5..20 s, two digits
QString FeedPause(const QString& text);    // 0,5..4,0 s, one decimal, decimal comma
QString FeedTime(const QString& text);     // 40..254 s, three digits
QString Ident(const QString& text);        // 20..50 s, two digits
QString IdentTime(const QString& text);    // 1..255 s, three digits
QString Disound(const QString& text);      // 0..254 s, three digits
QString Reg6Delay(const QString& text);    // mode 6 delays: digits only, at most 254
// A decimal field's text ("0,5") as tenths of a second; false when it is none.
bool Tenths(const QString& text, int& tenths);
}  // namespace EventsInput
