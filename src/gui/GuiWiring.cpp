#include "gui/GuiWiring.h"

#include "core/LocalizedStringServices.h"
#include "core/ServiceStore.h"
#include "gui/LocalizeStrings.h"

#include <cstdint>
#include <string>

void WireGui()
{
  // Until a language is loaded into the application's table, each id has
  // the empty text.
  CServiceStore<LocalizedStringServices>::Update([](LocalizedStringServices& strings) {
    strings.getLocalizedString = [](uint32_t id) {
      return CLocalizeStrings::GetApplicationStrings().Get(id);
    };
  });
}
