#pragma once
// The database settings dialog of Kortrans: server, database name and user with
// their recently used values, password, port.
#include <QDialog>

class QComboBox;
class QLineEdit;

class TformDB : public QDialog {
 public:
  explicit TformDB(QWidget* parent = nullptr);

  QComboBox* cbServer;
  QComboBox* cbName;
  QComboBox* cbUser;
  QLineEdit* etPassword;
  QLineEdit* etPort;  // digits only
};
