/*
 * Rips one CD track into an encoded file as a job. DoWork drives it: it chooses the file to write,
 * opens the track, has SetupEncoder build and label the encoder, then calls RipChunk until the
 * end, a failure or a cancel. A remote target goes through a temporary file that is copied over at
 * the end. The encoded result is kept only on success; the other paths delete it.
 */
#include "music/cdrip/CDDARipJob.h"

#include "addons/AddonMgr.h"
#include "addons/binary/kinds/AudioEncoder.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "filesystem/File.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "jobs/services/SysInfo.h"
#include "music/cdrip/Encoder.h"
#include "music/cdrip/EncoderFFmpeg.h"
#include "music/cdrip/RipNames.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <cstdlib>
#include <unistd.h>

namespace MUSIC_CDRIP
{
namespace
{
constexpr const char* BuiltinAac = "audioencoder.vrin.builtin.aac";
constexpr const char* BuiltinWma = "audioencoder.vrin.builtin.wma";

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

std::string Joined(const std::vector<std::string>& values)
{
  return TextUtils::Join(values, CAdvancedSettings::GetInstance().musicItemSeparator);
}
} // namespace

// The output path is made legal once here, so both the writing and the job comparison use the
// cleaned form.
CCDDARipJob::CCDDARipJob(const std::string& input, const std::string& output,
                         const MUSIC_INFO::CMusicInfoTag& tag, bool eject)
    : m_tag(tag), m_input(input), m_output(CUtil::MakeLegalPath(output, 1)), m_eject(eject)
{}

CCDDARipJob::~CCDDARipJob() = default;

bool CCDDARipJob::operator==(const CJob* job) const
{
  // The type names must match before the static_cast, which checks nothing itself. Tag and eject
  // flag do not count: two jobs with the same input and output are equal.
  if (job == nullptr || std::string(job->GetType()) != GetType())
    return false;
  const auto* other = static_cast<const CCDDARipJob*>(job);
  return other->m_input == m_input && other->m_output == m_output;
}

int CCDDARipJob::GetTrackNumber() const
{
  return TrackNumberOfPath(m_input);
}

// Creates an empty file and returns its path, or an empty string on failure. The caller has to
// delete the file.
std::string CCDDARipJob::MakeTempFile() const
{
  std::string folder = CSpecialPaths::TranslatePath("special://temp/");
  if (folder.empty())
    return "";
  if (folder.back() != '/')
    folder += '/';
  const std::string extension = PathUtils::GetExtension(m_output);
  // mkstemps replaces the six X characters in place. The suffix length tells it how much text
  // follows them, so a four-character extension passes 4 and survives unchanged.
  std::string name = folder + "riptrackXXXXXX" + extension;
  // mkstemps opens the new name exclusively: nobody can have planted it.
  const int fd = mkstemps(name.data(), static_cast<int>(extension.size()));
  if (fd < 0)
    return "";
  close(fd);
  return name;
}

// Returns null when no encoder can be made for the setting or when Init fails.
std::unique_ptr<CEncoder> CCDDARipJob::SetupEncoder(XFILE::CFile& reader, const std::string& file)
{
  const std::string id = CSettings::Get().GetString(CSettings::SETTING_AUDIOCDS_ENCODER);
  std::shared_ptr<IEncoder> implementation;
  if (id == BuiltinAac || id == BuiltinWma)
  {
    auto ffmpeg = std::make_shared<CEncoderFFmpeg>();
    ADDON::AddonPtr addon;
    if (ADDON::CAddonMgr::GetInstance().GetAddon(id, addon))
    {
      // The setting is a choice index.
      const int index = std::atoi(addon->GetSetting("bitrate").c_str());
      // Index 0 gives 128000 and index 2 gives 192000. Text that is not a number reads as 0 and so
      // gives the base rate.
      ffmpeg->SetBitRate(static_cast<int64_t>(index) * 32000 + 128000);
    }
    implementation = ffmpeg;
  }
  else
  {
    ADDON::AddonPtr addon;
    if (ADDON::CAddonMgr::GetInstance().GetAddon(id, addon, ADDON::ADDON_AUDIOENCODER, true))
    {
      // A copy of one's own: its library instance lives as long as this rip.
      auto encoder = std::dynamic_pointer_cast<ADDON::CAudioEncoder>(addon->Clone());
      if (encoder)
      {
        encoder->Create();
        implementation = encoder;
      }
    }
  }
  if (!implementation)
    return nullptr;

  auto encoder = std::make_unique<CEncoder>(implementation);
  IEncoder& fields = encoder->Fields();
  // The descriptive fields are filled before Init, so they are in place when the encoder starts on
  // the file.
  fields.m_strComment = "Ripped with " + CSysInfo::GetAppName();
  fields.m_strArtist = Joined(m_tag.GetArtist());
  fields.m_strAlbumArtist = Joined(m_tag.GetAlbumArtist());
  fields.m_strTitle = m_tag.GetTitle();
  fields.m_strAlbum = m_tag.GetAlbum();
  fields.m_strGenre = Joined(m_tag.GetGenre());
  fields.m_strTrack = TextUtils::Format("%li", static_cast<long>(m_tag.GetTrackNumber()));
  fields.m_strYear = m_tag.GetYearString();
  fields.m_iTrackLength = static_cast<int>(reader.GetLength());
  if (!encoder->Init(file, Channels, SampleRate, BitsPerSample))
    return nullptr;
  return encoder;
}

// Handles one block and tells DoWork how to go on: 0 for another block, 1 when the read gave
// nothing, 2 at the end of the track, and a negative value for an encoding error.
int CCDDARipJob::RipChunk(XFILE::CFile& reader, CEncoder& encoder, int& percent)
{
  percent = 0;
  uint8_t buffer[ChunkBytes];
  const ssize_t read = reader.Read(buffer, sizeof(buffer));
  if (read <= 0)
    return 1;
  const int encoded = encoder.Encode(static_cast<int>(read), buffer);
  const int64_t position = reader.GetPosition();
  const int64_t length = reader.GetLength();
  // An unknown length leaves the percentage at 0 and avoids a division by zero. Position 500 of
  // 2000 gives 25.
  if (length > 0)
    percent = static_cast<int>(position * 100 / length);
  // The end is recognised by position right after the last block, so a complete rip never gets to
  // an empty read, which counts as a failure.
  if (position == length)
    return 2;
  // An Encode result of 1 becomes 0 and keeps the loop going; 0 becomes -1 and ends it.
  return encoded - 1;
}

bool CCDDARipJob::DoWork()
{
  CLog::Log(LOGINFO, "Start ripping track %s to %s", m_input.c_str(), m_output.c_str());
  if (m_output.empty())
  {
    CLog::Log(LOGERROR, "CCDDARipper: Error opening file");
    return false;
  }
  // A network file is written locally first and copied once complete.
  std::string temporary;
  if (PathUtils::IsRemote(m_output))
  {
    temporary = MakeTempFile();
    if (temporary.empty())
    {
      CLog::Log(LOGERROR, "CCDDARipper: Error opening file");
      return false;
    }
  }
  // Names the file the encoder writes, whichever it is, so the cleanup below needs no case
  // distinction.
  const std::string& written = temporary.empty() ? m_output : temporary;

  XFILE::CFile reader;
  std::unique_ptr<CEncoder> encoder;
  // SetupEncoder runs only after a successful open, because it asks the reader for its length.
  if (!reader.Open(m_input, XFILE::FILE_OPEN_CACHED) || !(encoder = SetupEncoder(reader, written)))
  {
    CLog::Log(LOGERROR, "Error: CCDDARipper::Init failed");
    reader.Close();
    encoder.reset();
    XFILE::CFile::Delete(written);
    return false;
  }

  // The progress display is optional: without a dialog the handle stays null and the rip runs all
  // the same.
  CGUIDialogProgressBarHandle* handle = nullptr;
  if (auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogExtendedProgressBar>(
          WindowDialogExtendedProgress))
  {
    handle = dialog->GetHandle(Localized(605));
    if (handle != nullptr)
      handle->SetText(TextUtils::Format("%02i. %s - %s", GetTrackNumber(),
                                        m_tag.GetArtistString().c_str(), m_tag.GetTitle().c_str()));
  }

  int result = 0;
  int percent = 0;
  int shown = 0;
  bool cancelled = false;
  do
  {
    result = RipChunk(reader, *encoder, percent);
    // Asked after each block, so a cancel takes effect before the next read. It also wins over a
    // block that had just reached the end.
    if (ShouldCancel(static_cast<unsigned int>(percent), 100))
    {
      cancelled = true;
      break;
    }
    // The display is updated only when the whole percentage rises, not for each block.
    if (percent > shown)
    {
      shown = percent;
      if (handle != nullptr)
        handle->SetPercentage(static_cast<float>(percent));
    }
  } while (result == 0);

  // Closing can fail too, so its result counts towards success. The encoder is then destroyed
  // before the file is copied or deleted, as it may still hold it.
  const bool closed = encoder->Close();
  encoder.reset();
  reader.Close();

  bool success = !cancelled && result == 2 && closed;
  if (cancelled)
  {
    CLog::Log(LOGWARNING, "User Cancelled CDDA Rip");
    XFILE::CFile::Delete(written);
  }
  else if (result == 1)
    CLog::Log(LOGERROR, "CDDARipper: Error ripping %s", m_input.c_str());
  else if (result < 0)
    CLog::Log(LOGERROR, "CDDARipper: Error encoding %s", m_input.c_str());
  else if (!closed)
    CLog::Log(LOGERROR, "CDDARipper: Error encoding %s", m_input.c_str());

  if (success && !temporary.empty())
  {
    if (!XFILE::CFile::Copy(temporary, m_output))
    {
      CLog::Log(LOGERROR, "CDDARipper: Error copying file from %s to %s", temporary.c_str(),
                m_output.c_str());
      // A partial copy is removed from the target; the temporary file goes whether or not the copy
      // worked.
      XFILE::CFile::Delete(m_output);
      success = false;
    }
    XFILE::CFile::Delete(temporary);
  }
  else if (!success && !cancelled)
  {
    // A truncated file would be scanned as a song.
    CLog::Log(LOGERROR, "CDDARipper: Deleting the unfinished %s", written.c_str());
    XFILE::CFile::Delete(written);
  }

  if (success)
  {
    CLog::Log(LOGINFO, "Finished ripping %s", m_input.c_str());
    // A failed or cancelled rip leaves the disc in the drive.
    if (m_eject)
    {
      CLog::Log(LOGINFO, "Ejecting CD");
      CMediaManager& media = CMediaManager::GetInstance();
      media.Eject(media.TranslateDevicePath(""));
    }
  }
  // No path returns early once the handle is obtained, so the progress entry is finished on
  // failure and cancel as well.
  if (handle != nullptr)
    handle->MarkFinished();
  return success;
}

} // namespace MUSIC_CDRIP
