#pragma once
// Interface texts in Russian and English, switched while the program runs.
//
// Every form has its own translation table: identifiers with a Russian and an
// English text. The same identifier may mean different texts on different forms,
// so a text is found by form and identifier. Two kinds of identifiers:
//   "<control>.Caption"  label/button/group box text, action or menu text, or the
//                        window title when <control> is the form's own name
//   "<control>.Hint"     tool tip
//   "<control>.Items"    combo box items (one per line; the selection is kept)
//   "<control>.Columns"  header labels of a list view or grid (one per line)
//   anything else        a named string that the form's code looks up (Str)
//
// A form owns one TFormTranslator (member siLang1) over its table. It attaches to
// the dispatcher (TLangDispatcher, member siLangDispatcher of the main window),
// which switches every attached translator at once: each applies its texts and
// then emits ChangeLanguage, on which the form reloads what its code keeps.
// The active language itself lives in platform/language.h, so texts read by
// worker threads switch as a whole.
//
// The language file "kortuner.sil" beside the program may replace any table
// text: CP1251, sections "[<form>:Russian]" and "[<form>:English]", lines
// "<identifier>=<text>"; in a text "\n" is a line break and "\\" a backslash, and
// a text in double quotes keeps its blanks at both ends.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QWidget>

#include "platform/language.h"

class QTranslator;

class TTranslationTable {
 public:
  struct TEntry {
    QString Id;
    QString Text[2];  // [0] Russian, [1] English
  };

  explicit TTranslationTable(QString FormName = QString());
  const QString& FormName() const { return FFormName; }

  // Adds or replaces an identifier; returns *this for chaining.
  TTranslationTable& Add(const QString& Id, const QString& Ru, const QString& En);
  TTranslationTable& Caption(const QString& Control, const QString& Ru, const QString& En);
  TTranslationTable& Hint(const QString& Control, const QString& Ru, const QString& En);
  TTranslationTable& Items(const QString& Control, const QStringList& Ru,
                           const QStringList& En);
  TTranslationTable& Columns(const QString& Control, const QStringList& Ru,
                             const QStringList& En);

  // Language index 0 Russian, 1 English. An unknown identifier gives an empty text.
  QString Text(const QString& Id, int Lang) const;
  bool Has(const QString& Id) const;
  // The table's identifier that matches Id in any letter case; empty when none.
  QString FindId(const QString& Id) const;
  const std::vector<TEntry>& Entries() const { return FEntries; }
  // Replaces one language's text of an identifier (adds the identifier when new).
  void SetText(const QString& Id, int Lang, const QString& Text);

 private:
  QString FFormName;
  std::vector<TEntry> FEntries;
  QHash<QString, size_t> FIndex;
  QHash<QString, size_t> FFoldedIndex;  // case-folded identifier -> first entry of that spelling
};

// Builds a form's built-in table.
using TTableBuilder = TTranslationTable (*)();

// Every form's table, built-in texts overlaid with the language file. GUI thread.
class TTranslationStore {
 public:
  static TTranslationStore& Instance();
  // Registers a form's built-in table once; later calls return the stored table
  // (with whatever the language file changed).
  TTranslationTable& Table(const QString& FormName, TTableBuilder Builder);
  // The stored table, or nullptr when the form has not registered one.
  TTranslationTable* Find(const QString& FormName);
  std::vector<QString> FormNames() const;

  // Reads a language file and overlays its texts. Throws std::runtime_error when
  // the file is missing or cannot be read; nothing changes then.
  void LoadFile(const std::string& Path);
  // Writes every registered table in the language file's format (owner may edit).
  void SaveFile(const std::string& Path) const;

 private:
  // Forms and identifiers are matched without regard to letter case, like the
  // file's sections and keys; the keys below are case-folded.
  std::map<QString, TTranslationTable> FTables;
  QHash<QString, QString> FFormNames;                   // folded form -> registered name
  QHash<QString, QHash<QString, QString>> FOverlay[2];  // folded form -> folded id -> text
};

// Lets a program that has not created the forms (the language file generator)
// know every form's built-in table. A form's .cpp holds one static registrar.
class TTableRegistrar {
 public:
  TTableRegistrar(const char* FormName, TTableBuilder Builder);
  static const std::vector<std::pair<QString, TTableBuilder>>& All();
};

class TFormTranslator : public QObject {
  Q_OBJECT
 public:
  // Form: the widget whose children the table names (its objectName is the form's
  // name in the table unless FormName says otherwise). Attaches to the dispatcher.
  TFormTranslator(QWidget* Form, const QString& FormName, TTableBuilder Builder);
  ~TFormTranslator() override;

  // Applies the active language's texts to the form's controls. Call once at the
  // end of the form's construction; the dispatcher calls it at every switch.
  // Controls of another translated form inside this one (a page, a dialog) are
  // left to that form's table, even when they have the same name.
  void Apply();
  // A named string (or any identifier) in the active language.
  QString Str(const QString& Id) const;
  QString Str(const QString& Id, int Lang) const;
  const TTranslationTable& Table() const;
  QWidget* Form() const { return FForm; }

 signals:
  // After the texts of a new language were applied.
  void ChangeLanguage();

 private:
  friend class TLangDispatcher;
  QPointer<QWidget> FForm;
  QString FFormName;
};

// Switches every attached form between the languages. GUI thread. Qt's own
// texts (file dialogs, message box buttons) follow the language too.
class TLangDispatcher : public QObject {
  Q_OBJECT
 public:
  static TLangDispatcher& Instance();

  // 1 Russian, 2 English.
  int ActiveLanguage() const;
  // Switches to language N (1 or 2): every attached translator applies its texts
  // and emits ChangeLanguage, in attach order, then LanguageChanged is emitted.
  // The language already active, or any other number, changes nothing.
  void SetActiveLanguage(int N);

  // Overlays the language file's texts on every table and reapplies the active
  // language. Throws std::runtime_error when the file cannot be read.
  void LoadAllFromFile(const std::string& Path);
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& Name) { FFileName = Name; }

  void Attach(TFormTranslator* Translator);
  void Detach(TFormTranslator* Translator);

 signals:
  void LanguageChanged(int N);

 private:
  TLangDispatcher();
  void ApplyAll();
  void ApplyQtTranslation(TLanguage Lang);
  std::vector<QPointer<TFormTranslator>> FTranslators;
  QTranslator* FQtTranslator = nullptr;
  QString FFileName;
};

// The shared texts (link/shared_texts.h) as named strings of a table, as built
// in: the 43 message texts belong to fParam's table, the main window's named
// strings (strz*, strer*, strpopupFile) to formMain's.
void AddSharedTexts(TTranslationTable& Table, bool MainWindow);
// Installs the shared texts of both languages as those two tables hold them now
// (a table not registered yet leaves its texts as they are). GUI thread.
void ReloadSharedTexts();

// The language file's name beside the program.
inline constexpr const char* kLanguageFileName = "kortuner.sil";
