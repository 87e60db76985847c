#pragma once
// The panel's last NMEA RMC sentence (reply to "+PGPS") and the two text helpers
// that read it.
#include <string>
#include <string_view>

struct TNMEA {
  std::string Sentence;  // always begins with "$" once created

  static TNMEA Create(const std::string& text);
  static TNMEA FromText(const std::string& text);
  std::string ToText() const { return Sentence; }
  void EnsureDollar();

  // Status, position (signed ddmm.mmmm) and local date-time (day count) of the
  // sentence. False when the status is not "A" or a field does not read; the
  // values that did read are still filled, the others are 0.
  bool ParseRMC(double& lat, double& lon, double& time) const;
};

// Field n (from 1) of a comma-separated sentence; "" beyond the 30th comma and
// after the last comma.
std::string NmeaField(std::string_view sentence, int n);

// The text with every "." replaced by ",".
std::string DotToComma(std::string_view text);
