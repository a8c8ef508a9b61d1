#include "windows/WindowsWiring.h"

#include "database/DatabaseServices.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "windows/GUIViewStateWindowPrograms.h"
#include "windows/ViewDatabase.h"
#include "windows/ViewStateSettings.h"

#include <memory>

// The database manager creates and upgrades the view-mode database; the
// lock checks read the settings level the view-state settings keep; the
// factory makes the view states of this library's windows.
void WireWindows()
{
  CGUIViewState::RegisterCreator(ViewStateClass::WindowPrograms,
                                 [](int, const CFileItemList& items) -> CGUIViewState* {
                                   return new CGUIViewStateWindowPrograms(items);
                                 });
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createViewDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<CViewDatabase>();
    };
  });
  CServiceStore<GUIPasswordServices>::Update([](GUIPasswordServices& password) {
    password.getSettingLevel = [] {
      const CViewStateSettings* settings = CViewStateSettings::Created();
      return settings != nullptr ? settings->GetSettingLevel() : 0;
    };
    password.setSettingLevel = [](int level) {
      if (CViewStateSettings* settings = CViewStateSettings::Created())
        settings->SetSettingLevel(level);
    };
  });
}
