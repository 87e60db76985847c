/*
 * Keeps, for each form, a table of Russian and English texts keyed by identifiers such as
 * "Control.Caption". It merges texts from an ini-style language file into those tables and puts
 * the active language's texts onto a form's widgets. TTranslationStore builds one table per form
 * name on the first request; texts loaded from a file before that form exists are kept,
 * case-folded, and laid over the table when it is built. TFormTranslator is a child object of a
 * form that registers the form's table and attaches itself to TLangDispatcher. The dispatcher
 * re-applies every live translator when the language changes or a file is loaded, and swaps Qt's
 * own translator as well.
 */
#include "config/window/translation.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTranslator>
#include <QTreeWidget>
#include <QWidget>

#include "link/shared_texts.h"
#include "platform/ini_file.h"
#include "platform/language.h"

// ---- TTranslationTable ----

TTranslationTable::TTranslationTable(QString FormName) : FFormName(std::move(FormName)) {}

// Text index 0 is Russian and index 1 is English. Adding an identifier that already exists
// overwrites both of its texts and keeps its position.
TTranslationTable& TTranslationTable::Add(const QString& Id, const QString& Ru,
                                          const QString& En) {
  SetText(Id, 0, Ru);
  SetText(Id, 1, En);
  return *this;
}

// Identifiers are the control name, a dot and the property name; Apply splits them at the last
// dot.
TTranslationTable& TTranslationTable::Caption(const QString& Control, const QString& Ru,
                                              const QString& En) {
  return Add(Control + ".Caption", Ru, En);
}

TTranslationTable& TTranslationTable::Hint(const QString& Control, const QString& Ru,
                                           const QString& En) {
  return Add(Control + ".Hint", Ru, En);
}

// The list is stored as one text joined with newlines, and Apply splits it again at each newline.
TTranslationTable& TTranslationTable::Items(const QString& Control, const QStringList& Ru,
                                            const QStringList& En) {
  return Add(Control + ".Items", Ru.join('\n'), En.join('\n'));
}

TTranslationTable& TTranslationTable::Columns(const QString& Control, const QStringList& Ru,
                                              const QStringList& En) {
  return Add(Control + ".Columns", Ru.join('\n'), En.join('\n'));
}

// An unknown identifier, or a language outside 0..1, gives an empty string, the same as a stored
// empty text.
QString TTranslationTable::Text(const QString& Id, int Lang) const {
  auto it = FIndex.constFind(Id);
  if (it == FIndex.cend() || Lang < 0 || Lang > 1) return QString();
  return FEntries[*it].Text[Lang];
}

bool TTranslationTable::Has(const QString& Id) const { return FIndex.contains(Id); }

// Tries an exact match first, then a case-insensitive one, and returns the stored spelling so that
// SetText updates that entry instead of adding a new one. An empty result means no match.
QString TTranslationTable::FindId(const QString& Id) const {
  if (FIndex.contains(Id)) return Id;
  auto it = FFoldedIndex.constFind(Id.toCaseFolded());
  return it == FFoldedIndex.cend() ? QString() : FEntries[*it].Id;
}

// A new identifier is appended, so entries keep their insertion order, which Apply and SaveFile
// follow. The folded index keeps only the first identifier for each folded spelling.
void TTranslationTable::SetText(const QString& Id, int Lang, const QString& Text) {
  if (Lang < 0 || Lang > 1) return;
  auto it = FIndex.find(Id);
  if (it == FIndex.end()) {
    it = FIndex.insert(Id, FEntries.size());
    const QString folded = Id.toCaseFolded();
    if (!FFoldedIndex.contains(folded)) FFoldedIndex.insert(folded, FEntries.size());
    FEntries.push_back(TEntry{Id, {}});
  }
  FEntries[*it].Text[Lang] = Text;
}

// ---- language file ----

namespace {

const char* const kLangSuffix[2] = {":Russian", ":English"};

// For example, a line break becomes backslash-n and a backslash is doubled. A text with a blank at
// either end or a leading quote is wrapped in quotes.
QString Escape(const QString& Text) {
  QString out;
  for (QChar c : Text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  // Blanks and control characters at the ends (the file trims them), or quotes,
  // would not survive the file.
  auto trimmed = [](QChar c) { return c.isSpace() || c.unicode() <= ' '; };
  // Unescape removes one surrounding pair of quotes. Without this wrapping, a text that is itself
  // "a", in quotes, would load back as a, without them.
  if (!out.isEmpty() && (trimmed(out.front()) || trimmed(out.back()) || out.front() == '"'))
    out = '"' + out + '"';
  return out;
}

// Removes one outer pair of quotes, then undoes the escapes: backslash-n and backslash-r become
// line breaks, and a backslash before any other character keeps that character. A lone trailing
// backslash stays as it is.
QString Unescape(QString Text) {
  if (Text.size() >= 2 && Text.front() == '"' && Text.back() == '"') Text = Text.mid(1, Text.size() - 2);
  QString out;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text[i];
    if (c == '\\' && i + 1 < Text.size()) {
      const QChar n = Text[++i];
      if (n == 'n')
        out += '\n';
      else if (n == 'r')
        out += '\r';
      else
        out += n;
    } else {
      out += c;
    }
  }
  return out;
}

// A function-local static exists as soon as it is first used, so registrars built during static
// initialization in other files always find it ready.
std::vector<std::pair<QString, TTableBuilder>>& Registry() {
  static std::vector<std::pair<QString, TTableBuilder>> items;
  return items;
}

}  // namespace

// ---- TTranslationStore ----

TTranslationStore& TTranslationStore::Instance() {
  static TTranslationStore store;
  return store;
}

// An existing table is returned unchanged and Builder is ignored. Otherwise the table comes from
// Builder, or starts empty, and any overlay texts for its identifiers are laid over it.
TTranslationTable& TTranslationStore::Table(const QString& FormName, TTableBuilder Builder) {
  auto it = FTables.find(FormName);
  if (it != FTables.end()) return it->second;
  TTranslationTable table = Builder ? Builder() : TTranslationTable(FormName);
  // The language file's texts for this form's identifiers, loaded before it
  // registered. Identifiers the form does not have are of no use to it.
  const QString form = FormName.toCaseFolded();
  for (int lang = 0; lang < 2; ++lang) {
    const auto texts = FOverlay[lang].constFind(form);
    if (texts == FOverlay[lang].cend()) continue;
    for (const auto& e : table.Entries()) {
      const auto text = texts->constFind(e.Id.toCaseFolded());
      // Matching is on folded identifiers, so a file key "btnok.caption" sets the entry
      // "BtnOK.Caption".
      if (text != texts->cend()) table.SetText(QString(e.Id), lang, *text);
    }
  }
  // The case-folded name lets LoadFile find this table from a section name spelled in any case.
  FFormNames.insert(form, FormName);
  return FTables.emplace(FormName, std::move(table)).first->second;
}

TTranslationTable* TTranslationStore::Find(const QString& FormName) {
  auto it = FTables.find(FormName);
  return it == FTables.end() ? nullptr : &it->second;
}

std::vector<QString> TTranslationStore::FormNames() const {
  std::vector<QString> names;
  for (const auto& [name, table] : FTables) names.push_back(name);
  return names;
}

// Throws when the path is not a regular file. Only sections ending in ":Russian" or ":English"
// (any case) are read, and other sections are ignored. For example, "formMain:English" gives form
// "formMain" and language 1.
void TTranslationStore::LoadFile(const std::string& Path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(Path, ec))
    throw std::runtime_error("Language file \"" + Path + "\" not found");
  TIniFile ini(Path);  // raises EIniFileError (a runtime_error) when unreadable
  std::map<QString, std::map<QString, QString>> loaded[2];
  for (const std::string& section : ini.ReadSections()) {
    const QString sec = QString::fromStdString(section);
    for (int lang = 0; lang < 2; ++lang) {
      const QString suffix = QString::fromLatin1(kLangSuffix[lang]);
      if (!sec.endsWith(suffix, Qt::CaseInsensitive)) continue;
      const QString form = sec.left(sec.size() - suffix.size());
      for (const std::string& key : ini.ReadSection(section))
        loaded[lang][form][QString::fromStdString(key)] =
            Unescape(QString::fromStdString(ini.ReadString(section, key, "")));
    }
  }
  // Every text goes into the overlay, for tables built later. A table that already exists is
  // updated at once, but only for identifiers it already has.
  for (int lang = 0; lang < 2; ++lang) {
    for (auto& [form, texts] : loaded[lang]) {
      const QString folded = form.toCaseFolded();
      auto name = FFormNames.constFind(folded);
      TTranslationTable* table = name == FFormNames.cend() ? nullptr : Find(*name);
      QHash<QString, QString>& overlay = FOverlay[lang][folded];
      for (auto& [id, text] : texts) {
        overlay.insert(id.toCaseFolded(), text);
        // Only the form's own identifiers: an unknown one names nothing.
        if (table)
          if (const QString key = table->FindId(id); !key.isEmpty()) table->SetText(key, lang, text);
      }
    }
  }
}

// Writes every table built so far, in both languages, into a fresh file. The sections and escaping
// are the ones LoadFile reads, so a saved file loads back the same texts.
void TTranslationStore::SaveFile(const std::string& Path) const {
  TIniFile ini;
  ini.SetFileName(Path);
  for (const auto& [name, table] : FTables) {
    for (int lang = 0; lang < 2; ++lang) {
      const std::string section = (name + QString::fromLatin1(kLangSuffix[lang])).toStdString();
      for (const auto& e : table.Entries())
        ini.WriteString(section, e.Id.toStdString(), Escape(e.Text[lang]).toStdString());
    }
  }
  ini.UpdateFile();
}

// ---- shared texts ----

namespace {

// Index 0 holds the tables of texts whose MainWindow flag is false, and index 1 those whose flag
// is true.
const char* const kSharedTextForm[2] = {"fParam", "formMain"};  // message texts, main window's strings

}  // namespace

// Adds the built-in Russian and English text of each shared text whose MainWindow flag equals
// MainWindow, reading them through member pointers.
void AddSharedTexts(TTranslationTable& Table, bool MainWindow) {
  const TSharedTexts& ru = BuiltInSharedTexts(TLanguage::Russian);
  const TSharedTexts& en = BuiltInSharedTexts(TLanguage::English);
  for (const TSharedTextId& t : SharedTextIds())
    if (t.MainWindow == MainWindow)
      Table.Add(QString::fromLatin1(t.Id), QString::fromStdString(ru.*t.Text), QString::fromStdString(en.*t.Text));
}

// Starts each language from SharedTextsFor and replaces each text whose identifier is in the
// matching table. Without that table, the texts are left as they were.
void ReloadSharedTexts() {
  TTranslationStore& store = TTranslationStore::Instance();
  const TTranslationTable* tables[2] = {store.Find(QString::fromLatin1(kSharedTextForm[0])),
                                        store.Find(QString::fromLatin1(kSharedTextForm[1]))};
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    const TLanguage language = static_cast<TLanguage>(lang);
    TSharedTexts texts = SharedTextsFor(language);
    for (const TSharedTextId& t : SharedTextIds()) {
      const TTranslationTable* table = tables[t.MainWindow ? 1 : 0];
      const QString id = QString::fromLatin1(t.Id);
      if (table && table->Has(id)) texts.*t.Text = table->Text(id, lang).toStdString();
    }
    ReplaceSharedTexts(language, texts);
  }
}

// ---- TTableRegistrar ----

TTableRegistrar::TTableRegistrar(const char* FormName, TTableBuilder Builder) {
  Registry().emplace_back(QString::fromLatin1(FormName), Builder);
}

const std::vector<std::pair<QString, TTableBuilder>>& TTableRegistrar::All() { return Registry(); }

// ---- TFormTranslator ----

namespace {

// QMenu is checked first because a menu is also a window widget and would otherwise get a window
// title instead of a menu title. Objects of any other type are left untouched.
void SetCaption(QObject* Target, const QString& Text) {
  // A menu is a pop-up window of its own; its caption is its title in the menu bar.
  if (auto* m = qobject_cast<QMenu*>(Target)) {
    m->setTitle(Text);
  } else if (auto* w = qobject_cast<QWidget*>(Target); w && w->isWindow()) {
    w->setWindowTitle(Text);
  } else if (auto* l = qobject_cast<QLabel*>(Target)) {
    l->setText(Text);
  } else if (auto* b = qobject_cast<QAbstractButton*>(Target)) {
    b->setText(Text);
  } else if (auto* g = qobject_cast<QGroupBox*>(Target)) {
    g->setTitle(Text);
  } else if (auto* a = qobject_cast<QAction*>(Target)) {
    a->setText(Text);
  }
}

void SetHintText(QObject* Target, const QString& Text) {
  if (auto* w = qobject_cast<QWidget*>(Target))
    w->setToolTip(Text);
  else if (auto* a = qobject_cast<QAction*>(Target))
    a->setToolTip(Text);
}

// Only combo boxes take items. When the count changes, the list is rebuilt with signals blocked,
// keeping the old index if it still fits. For example, index 4 with a new list of 3 items gives
// -1.
void SetItems(QObject* Target, const QStringList& Items) {
  auto* c = qobject_cast<QComboBox*>(Target);
  if (!c) return;
  // Same number of items: only their texts change, the selection stays.
  if (c->count() == Items.size()) {
    for (int i = 0; i < Items.size(); ++i) c->setItemText(i, Items[i]);
    return;
  }
  const QSignalBlocker block(c);
  const int index = c->currentIndex();
  c->clear();
  c->addItems(Items);
  c->setCurrentIndex(index < c->count() ? index : -1);
}

void SetColumns(QObject* Target, const QStringList& Columns) {
  if (auto* t = qobject_cast<QTreeWidget*>(Target))
    t->setHeaderLabels(Columns);
  else if (auto* g = qobject_cast<QTableWidget*>(Target))
    g->setHorizontalHeaderLabels(Columns);
}

// English maps to index 1, and every other language to 0 (Russian).
int LangIndex() { return ActiveLanguage() == TLanguage::English ? 1 : 0; }

// Another form inside this one (a page or a dialog owned by a window) has a
// translator of its own; its controls belong to its table, not to this one.
bool IsOtherForm(const QObject* Object, const TFormTranslator* Self) {
  // Any object with a translator child other than Self is treated as another form, and FindControl
  // skips its whole subtree.
  for (const QObject* child : Object->children())
    if (auto* t = qobject_cast<const TFormTranslator*>(child); t && t != Self) return true;
  return false;
}

// The form's control of that name, level by level, outside the other forms.
QObject* FindControl(QObject* Form, const QString& Name, const TFormTranslator* Self) {
  QObjectList level = Form->children();
  while (!level.isEmpty()) {
    QObjectList next;
    for (QObject* o : level) {
      if (IsOtherForm(o, Self)) continue;
      if (o->objectName() == Name) return o;
      next += o->children();
    }
    level = next;
  }
  return nullptr;
}

}  // namespace

// As a child of the form, the translator is deleted with it. Builder is used only if no table
// exists for FormName yet.
TFormTranslator::TFormTranslator(QWidget* Form, const QString& FormName, TTableBuilder Builder)
    : QObject(Form), FForm(Form), FFormName(FormName) {
  setObjectName("siLang1");
  TTranslationStore::Instance().Table(FormName, Builder);
  TLangDispatcher::Instance().Attach(this);
}

TFormTranslator::~TFormTranslator() { TLangDispatcher::Instance().Detach(this); }

// The constructor has already registered the table, so no builder is needed here.
const TTranslationTable& TFormTranslator::Table() const {
  return TTranslationStore::Instance().Table(FFormName, nullptr);
}

QString TFormTranslator::Str(const QString& Id) const { return Str(Id, LangIndex()); }

QString TFormTranslator::Str(const QString& Id, int Lang) const {
  return Table().Text(Id, Lang);
}

// The target is the form itself when the control part equals the form name or the form's object
// name. Unknown controls and properties are skipped. For example, "OkButton.Caption" sets the text
// of the child named OkButton.
void TFormTranslator::Apply() {
  if (!FForm) return;
  const int lang = LangIndex();
  for (const auto& e : Table().Entries()) {
    const qsizetype dot = e.Id.lastIndexOf('.');
    // With no dot (-1) or a leading dot, the entry is a named string read through Str.
    if (dot <= 0) continue;  // a named string
    const QString control = e.Id.left(dot);
    const QString prop = e.Id.mid(dot + 1);
    QObject* target = (control == FFormName || control == FForm->objectName())
                          ? static_cast<QObject*>(FForm.data())
                          : FindControl(FForm.data(), control, this);
    if (!target) continue;
    const QString& text = e.Text[lang];
    if (prop == QLatin1String("Caption"))
      SetCaption(target, text);
    else if (prop == QLatin1String("Hint"))
      SetHintText(target, text);
    else if (prop == QLatin1String("Items"))
      SetItems(target, text.split('\n'));
    else if (prop == QLatin1String("Columns"))
      SetColumns(target, text.split('\n'));
  }
}

// ---- TLangDispatcher ----

TLangDispatcher& TLangDispatcher::Instance() {
  static TLangDispatcher dispatcher;
  return dispatcher;
}

// The listener re-applies Qt's translator, then every form, then reports the new language number.
TLangDispatcher::TLangDispatcher() {
  setObjectName("siLangDispatcher");
  FFileName = QString::fromLatin1(kLanguageFileName);
  ApplyQtTranslation(::ActiveLanguage());
  AddLanguageListener([this](TLanguage Lang) {
    ApplyQtTranslation(Lang);
    ApplyAll();
    emit LanguageChanged(LanguageNumber(Lang));
  });
}

int TLangDispatcher::ActiveLanguage() const { return LanguageNumber(::ActiveLanguage()); }

void TLangDispatcher::SetActiveLanguage(int N) {
  // Only language numbers 1 and 2 are accepted; any other number is ignored.
  if (N != 1 && N != 2) return;
  ::SetActiveLanguage(LanguageFromNumber(N));
}

void TLangDispatcher::ApplyQtTranslation(TLanguage Lang) {
  if (!QCoreApplication::instance()) return;
  if (!FQtTranslator) FQtTranslator = new QTranslator(this);
  // The previous translator is removed first, so switching away from Russian leaves none
  // installed. A failed load also leaves none installed.
  QCoreApplication::removeTranslator(FQtTranslator);
  // Qt's texts are English; Russian comes from Qt's own translations
  // ("qtbase_ru" in Qt's translations folder). Without them Qt's dialogs stay English.
  if (Lang == TLanguage::Russian &&
      FQtTranslator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(FQtTranslator);
}

void TLangDispatcher::LoadAllFromFile(const std::string& Path) {
  // LoadFile throws before anything is re-applied, so a bad file leaves every form unchanged.
  TTranslationStore::Instance().LoadFile(Path);
  ReloadSharedTexts();  // also when the forms that own them are gone
  ApplyAll();
}

void TLangDispatcher::Attach(TFormTranslator* Translator) {
  FTranslators.emplace_back(Translator);
}

void TLangDispatcher::Detach(TFormTranslator* Translator) {
  FTranslators.erase(std::remove_if(FTranslators.begin(), FTranslators.end(),
                                    [Translator](const QPointer<TFormTranslator>& p) {
                                      // Pointers to translators that were already deleted are
                                      // dropped in the same pass.
                                      return p.isNull() || p.data() == Translator;
                                    }),
                     FTranslators.end());
}

void TLangDispatcher::ApplyAll() {
  // A handler may create or free forms and so attach or detach translators. Iterating a copy keeps
  // the loop valid, and the null check skips translators deleted along the way.
  const auto translators = FTranslators;  // a handler may create or free forms
  for (const auto& t : translators) {
    if (!t) continue;
    t->Apply();
    emit t->ChangeLanguage();
  }
}
