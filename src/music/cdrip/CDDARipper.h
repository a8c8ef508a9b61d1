#pragma once

#include "jobs/JobQueue.h"

#include <string>

class CFileItem;
namespace MUSIC_INFO
{
class CMusicInfoTag;
}

namespace MUSIC_CDRIP
{

// The process-wide ripper: one job per track, run one at a time in the
// order queued, into the recording folder under the names the user's
// format makes of the disc's tags.
class CCDDARipper : public CJobQueue
{
public:
  static CCDDARipper& GetInstance();

  CCDDARipper();
  ~CCDDARipper() override;

  // One "cdda://" track of a listing; false when it is none or no folder
  // can be made for it.
  bool RipTrack(const CFileItem& item);
  // Every audio track of the disc in the default drive.
  bool RipCD();

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

  // The folder for a track with this tag, created: the recording folder
  // and the album folder of the name format. legalType: 1 for names legal
  // on Windows file systems (local and SMB folders), else 0.
  static bool CreateAlbumDir(const MUSIC_INFO::CMusicInfoTag& tag, std::string& folder,
                             int& legalType);
  // The file name of a track: its label by the name format, and the
  // extension of the encoder add-on chosen.
  static std::string GetTrackName(const CFileItem& item);
};

} // namespace MUSIC_CDRIP
