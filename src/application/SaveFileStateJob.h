#pragma once

#include "jobs/Job.h"
#include "video/Bookmark.h"
#include "video/VideoInfoTag.h"

#include <memory>
#include <optional>

class CAudioSettings;
class CFileItem;
class CVideoSettings;

// A snapshot of a played item's state (watched, resume point, stream
// details, per-file settings) and its way into the libraries, so that the
// player can go at once. Items carry no video tag of their own: a library
// item's tag comes beside it. Whatever fails is logged and skipped; the job
// itself always succeeds.
class CSaveFileStateJob : public CJob
{
public:
  CSaveFileStateJob(const CFileItem& item, const CFileItem& updateItem, const CBookmark& bookmark,
                    bool updatePlayCount, const CVideoSettings& videoSettings,
                    const CAudioSettings& audioSettings,
                    std::optional<CVideoInfoTag> tag = std::nullopt,
                    std::optional<CVideoInfoTag> updateTag = std::nullopt);
  ~CSaveFileStateJob() override;

  bool DoWork() override;
  // Each save is its own work; the queue tells jobs apart by identity.
  bool operator==(const CJob* job) const override { return job == this; }

  // The item and its tag as the save left them (a stack part becomes the
  // stack it belongs to).
  const CFileItem& GetItem() const { return *m_item; }
  const std::optional<CVideoInfoTag>& GetVideoInfoTag() const { return m_tag; }

private:
  std::string TrackingPath() const;
  void SaveVideoState(const std::string& path);
  void SaveAudioState(const std::string& path);
  void SaveAudioDspState();

  std::unique_ptr<CFileItem> m_item;
  std::unique_ptr<CFileItem> m_updateItem;
  CBookmark m_bookmark;
  bool m_updatePlayCount;
  std::unique_ptr<CVideoSettings> m_videoSettings;
  std::unique_ptr<CAudioSettings> m_audioSettings;
  std::optional<CVideoInfoTag> m_tag;
  std::optional<CVideoInfoTag> m_updateTag;
};
