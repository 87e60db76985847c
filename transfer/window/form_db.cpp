/*
 * Builds the database settings dialog: editable combo boxes for server, database name and user
 * with preset texts, a masked password field and a digits-only port field, laid out as a labelled
 * form above OK and Cancel. The dialog only holds the widgets; the caller fills the combos' lists
 * and texts, runs exec and reads the values back.
 */
#include "transfer/window/form_db.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
QComboBox* MakeCombo(QWidget* parent, const char* name, const char* text) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(true);
  // Enter in the combo does not add the typed text to the list, so the list holds only what the
  // caller puts there, while currentText still returns what was typed.
  combo->setInsertPolicy(QComboBox::NoInsert);
  // These texts stand only until the caller sets its own.
  combo->setEditText(text);
  combo->setMinimumWidth(200);
  return combo;
}
}  // namespace

TformDB::TformDB(QWidget* parent) : QDialog(parent) {
  setObjectName("formDB");
  setWindowTitle("Настройки подключения к БД");
  cbServer = MakeCombo(this, "cbServer", "localhost");
  cbName = MakeCombo(this, "cbName", "ZORB");
  cbUser = MakeCombo(this, "cbUser", "root");
  etPassword = new QLineEdit(this);
  etPassword->setObjectName("etPassword");
  etPassword->setEchoMode(QLineEdit::Password);
  etPassword->setStyleSheet("lineedit-password-character: 42");  // one "*" per character
  etPort = new QLineEdit("3306", this);
  etPort->setObjectName("etPort");
  // Digits only, as typed; a number too large is caught when confirmed.
  etPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), etPort));

  auto* form = new QFormLayout;
  form->addRow("Сервер:", cbServer);
  form->addRow("Имя базы:", cbName);
  form->addRow("Пользователь:", cbUser);
  form->addRow("Пароль:", etPassword);
  form->addRow("Порт:", etPort);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addWidget(buttons);
}
