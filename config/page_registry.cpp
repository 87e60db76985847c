#include "config/page_registry.h"

#include "config/controller.h"
#include "config/form_common.h"
#include "config/form_events.h"
#include "config/form_gprs.h"
#include "config/form_phones.h"

namespace {

template <typename Page>
TformIncl* Create(QWidget* owner) {
  return new Page(owner);
}

}  // namespace

const std::vector<TPageInfo>& PageTable() {
  static const std::vector<TPageInfo> pages = {
      {"formCommon", 0, &TSharedTexts::strz1, &Create<TformCommon>, true, true, false},
      {"formGPRS", 1, &TSharedTexts::strz2, &Create<TformGPRS>, true, true, false},
      {"formEvents", 2, &TSharedTexts::strz4, &Create<TformEvents>, true, true, false},
      {"formPhones", 5, &TSharedTexts::strz7, &Create<TformPhones>, true, true, false},
  };
  return pages;
}
