#pragma once
// The panel's refusal of a command: the letters "NOK" where it would answer
// "OK", upper case as the panel sends them ("nok" is no refusal). Its last two
// letters are the "OK" that ends a reply, so a refusal must never be read as
// that "OK". RefusalAt is what both programs take a refusal in a reply to be.
#include <cstddef>
#include <string>
#include <string_view>

namespace panelreply {

inline constexpr std::string_view kRefusal = "NOK";

// True when a refusal begins at text[at].
inline bool RefusalAt(std::string_view text, std::size_t at) {
  return at <= text.size() && text.substr(at).starts_with(kRefusal);
}

// Cuts every refusal out of text, also one that a cut brings together, in one
// pass, so that a wait for "OK" never ends at one. Its first `clean`
// characters hold none already (text that an earlier read cleaned); only what
// follows them, and the seam, is searched.
void CutRefusals(std::string& text, std::size_t clean);

}  // namespace panelreply
