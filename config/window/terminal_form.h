#pragma once
// TTerminalForm: the hidden terminal. Sends one raw line (no "+" added) to the
// connected panel; the exchange shows only in the log. Texts are Russian only.
#include <functional>
#include <string>

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

class TTerminalForm : public QWidget {
  Q_OBJECT
 public:
  explicit TTerminalForm(QWidget* Parent = nullptr);

  // The window sets the sender (the controller's terminal line); without one,
  // Send does nothing. Exceptions of the sender reach the caller's handler.
  void SetSender(std::function<void(const std::string&)> Sender) { FSender = std::move(Sender); }
  // Sends the line; ignored while a line is still under way.
  void SendButtonClick();

  QLineEdit* Command;
  QPushButton* SendButton;

 private:
  std::function<void(const std::string&)> FSender;
  bool FSending = false;
};
