/*
 * Fills two service slots so that the settings conditions and the window layer reach the
 * peripherals manager without including it.
 */
#include "peripherals/PeripheralsWiring.h"

#include "peripherals/Peripherals.h"
#include "platform/win32/WinEventsServices.h"
#include "settings/ApplicationSettingConditionsServices.h"

void WirePeripherals()
{
  using PERIPHERALS::CPeripherals;
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [](ApplicationSettingConditionsServices& conditions) {
        conditions.getNumberOfPeripherals = []() -> std::size_t {
          // Asking for the count must not create the manager, so before it exists the answer is 0.
          // Registering an observer below does create it, since the observer needs something to
          // attach to.
          CPeripherals* peripherals = CPeripherals::Existing();
          return peripherals != nullptr ? peripherals->GetNumberOfPeripherals() : 0;
        };
      });
  CServiceStore<WinEventsServices>::Update([](WinEventsServices& events) {
    // The observer is told after each scan that changed the devices.
    events.registerPeripheralsObserver = [](Observer& observer) {
      CPeripherals::GetInstance().RegisterObserver(&observer);
    };
  });
}
