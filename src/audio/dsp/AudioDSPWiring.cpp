#include "audio/dsp/AudioDSPWiring.h"

#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "database/DatabaseServices.h"

#include <memory>

void WireAudioDSP()
{
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createADSPDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<ActiveAE::CActiveAEDSPDatabase>();
    };
  });
}
