#include "music/scanner/MusicScannerWiring.h"

#include "core/Variant.h"
#include "dialogs/GUIDialogProgress.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "music/database/MusicDatabaseServices.h"

namespace
{

CGUIDialogProgress* ProgressDialog()
{
  return CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(WindowDialogProgress);
}

} // namespace

void WireMusicScanner()
{
  CServiceStore<MusicDatabaseServices>::Update([](MusicDatabaseServices& music) {
    music.openCleanupProgress = [] {
      CGUIDialogProgress* dialog = ProgressDialog();
      if (dialog == nullptr)
        return false;
      dialog->SetHeading(CVariant(700));
      dialog->SetLine(0, CVariant(""));
      dialog->SetLine(1, CVariant(318));
      dialog->SetLine(2, CVariant(330));
      dialog->SetPercentage(0);
      dialog->Open();
      dialog->ShowProgressBar(true);
      return true;
    };
    music.stepCleanupProgress = [](int line, int percentage) {
      if (CGUIDialogProgress* dialog = ProgressDialog())
      {
        dialog->SetLine(1, CVariant(line));
        dialog->SetPercentage(percentage);
        dialog->Progress();
      }
    };
    // At once: a closing animation left to the next frame keeps the
    // dialog modal until an event wakes the idle main loop, and that
    // event's key goes to the dialog.
    music.closeCleanupProgress = [] {
      if (CGUIDialogProgress* dialog = ProgressDialog())
        dialog->Close(true);
    };
  });
}
