#pragma once
// TformMKeyChange: changes the panel's 4-character master key with one line,
// "+masterkey" + current key + new key. Texts are Russian only. The keys never
// reach the log in clear (the command set masks the line).
#include <functional>
#include <string>

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TformMKeyChange : public QDialog {
  Q_OBJECT
 public:
  // Sender: sends the change and returns whether the panel accepted it (the
  // controller's SendMasterKey). An empty sender means no connection: failure.
  using TSender = std::function<bool(const std::string& Current, const std::string& New)>;
  explicit TformMKeyChange(QWidget* Parent = nullptr, TSender Sender = {});

  void OKBtnClick();
  // Escape and the close button: ignored while the change is under way.
  void reject() override;

  QLabel* Label1;
  QLineEdit* CurMKey;
  QLabel* Label2;
  QLineEdit* NewMKey;
  QFrame* Bevel1;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  // Shows the result boxes; tests replace it. Error: true for the error boxes.
  std::function<void(const QString& Text, bool Error)> FShowBox;

 private:
  TSender FSender;
  bool FSending = false;
};
