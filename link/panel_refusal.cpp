#include "link/panel_refusal.h"

#include <algorithm>

namespace panelreply {

void CutRefusals(std::string& text, std::size_t clean) {
  // One pass: the text kept so far ends at `kept` and holds no refusal; each
  // letter taken onto its end can only complete a refusal there, which is then
  // dropped, so a refusal that a cut brings together goes as well. "NOK" cannot
  // overlap itself, so every order of cuts ends in this same text.
  std::size_t kept = std::min(clean, text.size());
  for (std::size_t i = kept; i < text.size(); ++i) {
    text[kept++] = text[i];
    if (kept >= kRefusal.size() && RefusalAt(std::string_view(text.data(), kept), kept - kRefusal.size()))
      kept -= kRefusal.size();
  }
  text.resize(kept);
}

}  // namespace panelreply
