/*
 * Fills slots in three service tables, through which their users reach the GUI and the music
 * database. WireMusicScanner only stores the lambdas; their bodies run when a slot is called. The
 * clean-up slots share one progress dialog and belong in the order open, step, close, while the
 * scraper and import slots open a CMusicDatabase of their own for each call.
 */
#include "music/scanner/MusicScannerWiring.h"

#include "addons/scrapers/ScrapersServices.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/WindowIDs.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseServices.h"
#include "music/scanner/MusicLibraryBuiltins.h"
#include "pictures/lib/TextureCache.h"
#include "settings/MediaSettingsServices.h"

namespace
{

// Looked up anew for each call, so no pointer is kept; the result can be null, which the callers
// check.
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
      // False tells the caller that no dialog was opened.
      if (dialog == nullptr)
        return false;
      // The texts and the percentage are set before Open, so the dialog does not come up with what
      // an earlier use left in it.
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
    music.exportImage = [](const std::string& image, const std::string& destination) {
      return CTextureCache::GetInstance().Export(image, destination);
    };
    music.queueNotification = [](int type, const std::string& caption, const std::string& text,
                                 unsigned int displayMs, bool withSound, unsigned int messageMs) {
      CGUIDialogKaiToast::QueueNotification(type, caption, text, displayMs, withSound, messageMs);
    };
    music.showOkDialog = [](int heading, const std::string& text) {
      CGUIDialogOK::ShowAndGetInput(CVariant(heading), CVariant(text));
    };
    music.resetLibraryBools = [] { CGUIInfoManager::GetInstance().ResetLibraryBools(); };
  });
  CServiceStore<ScrapersServices>::Update([](ScrapersServices& scrapers) {
    scrapers.isMusicScraperInUse = [](const std::string& addonId) {
      CMusicDatabase db;
      // A database that does not open counts as the scraper not being in use.
      if (!db.Open())
        return false;
      const bool used = db.ScraperInUse(addonId);
      db.Close();
      return used;
    };
  });
  CServiceStore<MediaSettingsServices>::Update([](MediaSettingsServices& table) {
    table.importMusicLibrary = [](const std::string& file) {
      CMusicDatabase db;
      if (!db.Open())
        return;
      db.ImportFromXML(file);
      db.Close();
    };
  });
}
