#pragma once
// Secrets kept out of the logs of both programs: the passwords and the master
// key go over the line in the clear but never show in a log line.
#include <cstddef>
#include <string>
#include <string_view>

// What a hidden value shows as in Kortuner's log, whatever its length.
inline constexpr std::string_view kSecretMask = "********";

// The secret panel word ("gprspswd", "gprspsw1", "servpswd", "masterkey") a
// command line starts with ("+" + word, letters in any case), or empty.
std::string_view SecretWordOf(std::string_view line);

// A command line as logged: whatever follows "+" + word becomes kSecretMask.
std::string HideArgument(std::string_view line, std::string_view word);

// Text as logged: the value after each `key` (found in any letter case; a ">"
// right after a key that does not end in one belongs to the key) up to the
// end of its line, at most `limit` characters of it, becomes `mask` as a
// whole, or one "*" per character when `mask` is empty.
std::string HideValuesAfter(std::string_view text, std::string_view key, std::string_view mask = {},
                            size_t limit = std::string_view::npos);

// A secret logged on its own: one "*" per character of its UTF-8 text.
std::string StarsFor(std::string_view utf8);
