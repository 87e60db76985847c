#pragma once
// TfParam: the parameters dialog, where the user picks the interface language.
// The switch takes effect at once; closing the dialog does not undo it.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

class TFormTranslator;

class TfParam : public QDialog {
  Q_OBJECT
 public:
  explicit TfParam(QWidget* Parent = nullptr);

  // Installs the shared message texts from this dialog's table (link/shared_texts.h
  // switches them with the language); nothing else of this dialog is kept by code.
  void UpdateStrings();
  // Sizes the dialog to its controls and its whole title (called with every language).
  void FitToContents();
  // Switches the language to the selected item's number (index + 1).
  void cbLanguageChange();
  void OKClick() { accept(); }

  QLabel* Label24;
  QComboBox* cbLanguage;
  QPushButton* Button1;
  TFormTranslator* siLang1;

 signals:
  // After a switch (also to the language already active): the number to store.
  void LanguageSelected(int N);
};
