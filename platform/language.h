#pragma once
// The interface language of the configuration program. The active language is read
// atomically from any thread; it is changed only on the GUI thread, which then runs the
// change listeners (the Qt side turns them into its language-changed signal).
// Texts that depend on the language and are read by worker threads (link/shared_texts.h)
// follow the same atomic value, so they switch as a whole at the moment of the store.
#include <functional>

enum class TLanguage : int { Russian = 0, English = 1 };

inline constexpr int kLanguageCount = 2;

// The active language; Russian until SetActiveLanguage is called. Any thread.
TLanguage ActiveLanguage();

// Makes Lang active and then runs every listener, in the order they were added, with the
// new language. Setting the language that is already active does nothing (no listener
// runs). Call on the GUI thread only.
void SetActiveLanguage(TLanguage Lang);

// The number under which a language is stored in settings files and shown in the
// language list: 1 Russian, 2 English. Any other stored number reads as Russian.
int LanguageNumber(TLanguage Lang);
TLanguage LanguageFromNumber(int Number);

using TLanguageListener = std::function<void(TLanguage)>;
using TLanguageListenerId = int;

// Adds a listener run after every change of the active language; returns its id. A
// listener may add or remove listeners; changes take effect from the next switch.
TLanguageListenerId AddLanguageListener(TLanguageListener Listener);
void RemoveLanguageListener(TLanguageListenerId Id);
