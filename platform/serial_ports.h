#pragma once
// The serial ports of this computer as the system lists them, for the
// connection dialogs of both programs. Library korports, the one part of
// platform/ that uses Qt (its serial port listing).
#include <QString>
#include <vector>

// What the system lists about one port.
struct TPortFacts {
  QString PortName;
  QString Description;
  QString Manufacturer;
  quint16 VendorId = 0;
  bool HasVendorId = false;
};

// Every port the system lists, in its order.
std::vector<TPortFacts> SystemPortFacts();
