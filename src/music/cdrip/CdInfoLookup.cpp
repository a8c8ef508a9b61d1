/*
 * Decides whether the disc in the drive has CDDB information, asking the server when no answer is
 * cached. FindDiscInfo passes its cheap checks first (setting, network, disc), then queries behind
 * a progress dialog and turns an inexact answer into a choice for the user. A failed or declined
 * look-up is recorded on the disc information with SetNoCDDBInfo, and the final HasCDDBInfo
 * reports the outcome.
 */
#include "music/cdrip/CdInfoLookup.h"

#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "filesystem/File.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "network/cddb/Xcddb.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/MediaManager.h"
#include "profiles/ProfilesManager.h"
#include "settings/Settings.h"

namespace MUSIC_CDRIP
{

std::string OneLine(const std::string& text)
{
  std::string line;
  for (const char c : text)
  {
    if (c == '\r' || c == '\n')
      break;
    // The cast matters where char is signed: bytes from 0x80 up would be negative, fail the
    // comparison and tear holes into UTF-8 text. "No\tmatch\r\nBye" becomes "Nomatch".
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f)
      line += c;
  }
  return line;
}

bool FindDiscInfo(bool requery)
{
  if (!CSettings::Get().GetBool(CSettings::SETTING_AUDIOCDS_USECDDB))
    return false;
  const std::shared_ptr<CNetwork> network = NETWORK::GetNetwork();
  if (!network || network->GetInterfaceList().empty())
    return false;
  const std::shared_ptr<MEDIA_DETECT::CDiscInfo> info = CMediaManager::GetInstance().GetCdInfo();
  if (!info || info->GetTrackCount() <= 0)
    return false;

  const std::string cacheFolder = CProfilesManager::GetInstance().GetCDDBFolder();
  CDDB::Xcddb cddb;
  cddb.setCacheDir(cacheFolder);
  // With the cached file gone, isCDCached below no longer holds the query back.
  if (requery)
    XFILE::CFile::Delete(cddb.GetCacheFile(info->GetCddbDiscId()));

  if (info->HasCDDBInfo() && !cddb.isCDCached(info.get()))
  {
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    auto* progress = windows.GetWindow<CGUIDialogProgress>(WindowDialogProgress);
    auto* select = windows.GetWindow<CGUIDialogSelect>(WindowDialogSelect);
    if (progress == nullptr || select == nullptr)
      return false;
    progress->SetHeading(CVariant(255));
    progress->SetLine(0, CVariant(""));
    progress->SetLine(1, CVariant(256));
    progress->SetLine(2, CVariant(""));
    progress->ShowProgressBar(false);
    progress->Open();

    // The call blocks until the server has answered; the progress dialog is closed before another
    // dialog opens.
    const bool found = cddb.queryCDinfo(info.get());
    progress->Close();
    if (!found)
    {
      const int error = cddb.getLastError();
      if (error == CDDB::Xcddb::E_WAIT_FOR_INPUT)
      {
        select->Reset();
        select->SetHeading(CVariant(255));
        // The inexact matches count from 1 and end at the first empty title.
        for (int i = 1; !cddb.getInexactTitle(i).empty(); ++i)
        {
          std::string entry = cddb.getInexactTitle(i);
          const std::string& artist = cddb.getInexactArtist(i);
          if (!artist.empty())
            entry += " - " + artist;
          select->Add(entry);
        }
        select->Open();
        // The dialog counts from 0 and the matches from 1, so the third entry has index 2 and is
        // requested as 3. A negative index means nothing was chosen, which counts as no
        // information.
        const int chosen = select->GetSelectedIndex();
        if (chosen < 0 || !cddb.queryCDinfo_inexaxt_list_select(info.get(), chosen + 1))
          info->SetNoCDDBInfo();
      }
      else
      {
        info->SetNoCDDBInfo();
        // 202: the server knows no such disc, which is no error to show.
        if (error != 202)
          CGUIDialogOK::ShowAndGetInput(
              CVariant(255), CVariant(257),
              CVariant(
                  TextUtils::Format("[%d] %s", error, OneLine(cddb.getLastErrorText()).c_str())),
              CVariant(0));
      }
    }
  }
  return info->HasCDDBInfo();
}

} // namespace MUSIC_CDRIP
