#pragma once
// What the main window's source files share beyond its class; for them alone.
#include <string>

#include <QString>

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
