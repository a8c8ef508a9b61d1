#include "windows/WindowsWiring.h"

#include "database/DatabaseServices.h"
#include "windows/ViewDatabase.h"

#include <memory>

// The database manager creates and upgrades the view-mode database.
void WireWindows()
{
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createViewDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<CViewDatabase>();
    };
  });
}
