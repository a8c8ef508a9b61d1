/*
 * Works through a list of library videos as a job: an item without art gets a frame as its thumb,
 * while one with art only has its stream details looked up. Store writes what was found to the
 * database, then announces the change and posts the item to the windows. Cancelling is checked
 * between items, so what was stored before it stays.
 */
#include "video/scanner/VideoFrameArtJob.h"

#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/Variant.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/scanner/VideoScannerServices.h"

#include <string>
#include <utility>

CVideoFrameArtJob::CVideoFrameArtJob(std::vector<std::shared_ptr<CFileItem>> items)
    : m_items(std::move(items))
{}

CVideoFrameArtJob::~CVideoFrameArtJob() = default;

bool CVideoFrameArtJob::DoWork()
{
  const auto& services = *GetServices<VideoScannerServices>();
  const auto total = static_cast<unsigned int>(m_items.size());
  unsigned int frames = 0;
  unsigned int taken = 0;
  unsigned int withArt = 0;
  unsigned int probed = 0;
  for (unsigned int i = 0; i < total; ++i)
  {
    // Set by the manager's cancel, as at quit.
    if (CancelledOnThisThread())
    {
      CLog::Log(LOGNOTICE, "VideoFrameArtJob: cancelled after %u of %u videos", i, total);
      return false;
    }
    CFileItem& item = *m_items[i];
    // Read before frameArt runs, because the tag may gain stream details during that call; only
    // newly gained ones are stored.
    const bool hadStreams = item.GetVideoInfoTag()->HasStreamDetails();
    if (item.GetArt().empty())
    {
      ++frames;
      const std::string frame = services.frameArt(item);
      if (!frame.empty())
      {
        Store(item, frame, !hadStreams && item.GetVideoInfoTag()->HasStreamDetails());
        ++taken;
      }
    }
    else
    {
      ++withArt;
      if (services.streamDetails(item))
      {
        Store(item, "", true);
        ++probed;
      }
    }
    // Drops the job's reference once the item is done, so a long list does not hold finished items
    // until the end.
    m_items[i].reset();
  }
  CLog::Log(LOGNOTICE, "VideoFrameArtJob: %u of %u frames taken, stream details of %u of %u", taken,
            frames, probed, withArt);
  return true;
}

void CVideoFrameArtJob::Store(CFileItem& item, const std::string& frame, bool streamsFound)
{
  CVideoInfoTag& tag = *item.GetVideoInfoTag();
  {
    CVideoDatabase db;
    // Without a database the item is neither changed nor announced.
    if (!db.Open())
      return;
    if (!frame.empty())
      db.SetArtForItem(tag.m_iDbId, tag.m_type.Text(), "thumb", frame);
    if (streamsFound)
    {
      // A negative file id in the tag means the id has to be looked up by path.
      const int fileId = tag.m_iFileId >= 0 ? tag.m_iFileId : db.GetFileId(item.GetPath());
      db.SetStreamDetailsForFileId(tag.GetStreamDetails(), fileId);
    }
    db.Close();
  }
  if (!frame.empty())
    item.SetArt("thumb", frame);

  CVariant data(CVariant::VariantTypeObject);
  data["item"]["id"] = tag.m_iDbId;
  data["item"]["type"] = tag.m_type.Text();
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::VideoLibrary, "vrin",
                                                             "OnUpdate", data);
  // The message carries a copy of the item, made after SetArt so that it includes the new thumb.
  CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateItem, 0,
                      std::make_shared<CFileItem>(item));
  CGUIWindowManager::GetInstance().SendThreadMessage(message);
}
