/*
 * Masks secrets before text reaches a log: a command line starting with "+" and a secret word
 * keeps only that prefix, a block of text has the value after each key hidden, and a lone secret
 * becomes stars. Matching folds case byte by byte, and nothing is kept between calls.
 */
#include "link/log_secrets.h"

#include <cctype>
#include <vector>

namespace {

// Words whose values and arguments never reach the log in the clear.
constexpr std::string_view kSecretWords[] = {"gprspswd", "gprspsw1", "servpswd", "masterkey"};

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// An empty key yields npos, so HideValuesAfter with an empty key returns the text unchanged.
size_t FindNoCase(std::string_view s, std::string_view what, size_t from = 0) {
  if (what.empty() || s.size() < what.size()) return std::string_view::npos;
  for (size_t i = from; i + what.size() <= s.size(); ++i)
    if (StartsWithNoCase(s.substr(i), what)) return i;
  return std::string_view::npos;
}

}  // namespace

// Only a "+" in the first column counts, and the word need only begin the rest, so "+ServPswd=1"
// matches.
std::string_view SecretWordOf(std::string_view line) {
  if (line.empty() || line[0] != '+') return {};
  for (std::string_view w : kSecretWords)
    if (StartsWithNoCase(line.substr(1), w)) return w;
  return {};
}

// The prefix keeps the case it was sent in; a bare "+gprspswd" gets no mask.
std::string HideArgument(std::string_view line, std::string_view word) {
  std::string out(line.substr(0, 1 + word.size()));
  if (line.size() > out.size()) out += kSecretMask;
  return out;
}

std::string HideValuesAfter(std::string_view text, std::string_view key, std::string_view mask, size_t limit) {
  // Every key is looked for, also one inside a value hidden already (an
  // answer may arrive while another waits, so values and keys can mix).
  std::vector<bool> hidden(text.size(), false);
  // Example: key "pswd" on "pswd>abc" steps over the ">" and hides "abc".
  const bool skipGt = key.empty() || key.back() != '>';
  // Each search restarts one past the last match, so overlapping keys are all found.
  for (size_t k = FindNoCase(text, key); k != std::string_view::npos; k = FindNoCase(text, key, k + 1)) {
    size_t v = k + key.size();
    if (skipGt && v < text.size() && text[v] == '>') ++v;
    // At most limit characters are marked, stopping at CR or LF, so the line end survives.
    for (size_t n = 0; n < limit && v < text.size() && text[v] != '\r' && text[v] != '\n'; ++v, ++n)
      hidden[v] = true;
  }
  std::string out;
  // A run of hidden characters becomes one mask; with an empty mask, "abc" becomes "***".
  for (size_t i = 0; i < text.size(); ++i) {
    if (!hidden[i]) out += text[i];
    else if (mask.empty()) out += '*';
    else if (i == 0 || !hidden[i - 1]) out += mask;
  }
  return out;
}

// UTF-8 continuation bytes are skipped, so a two-byte letter gives one star.
std::string StarsFor(std::string_view utf8) {
  std::string out;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) out += '*';
  return out;
}
