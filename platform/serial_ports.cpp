/*
 * Copies each port QSerialPortInfo lists into a TPortFacts, keeping the listing order; VendorId is
 * copied even when HasVendorId is false.
 */
#include "platform/serial_ports.h"

#include <QSerialPortInfo>

std::vector<TPortFacts> SystemPortFacts() {
  std::vector<TPortFacts> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    TPortFacts facts;
    facts.PortName = info.portName();
    facts.Description = info.description();
    facts.Manufacturer = info.manufacturer();
    facts.HasVendorId = info.hasVendorIdentifier();
    facts.VendorId = info.vendorIdentifier();
    ports.push_back(facts);
  }
  return ports;
}
