#pragma once

#include "addons/binary/AddonDll.h"
#include "filesystem/IDirectory.h"
#include "music/MusicInfoTag.h"
#include "music/tags/IMusicInfoTagLoader.h"
#include "player/audioonly/ICodec.h"

#include <memory>
#include <string>

namespace ADDON
{

using AudioDecoderDll =
    CAddonDll<DllAddon<AudioDecoder, AUDIODEC_PROPS>, AudioDecoder, AUDIODEC_PROPS>;

// An audio-decoder add-on: one object is the player's codec, a tag reader
// and the folder of a file's tracks. The factory's object is only copied;
// each user creates and owns its copy. Paths reach the library translated
// to real ones. No lock: a copy serves one thread.
class CAudioDecoder : public AudioDecoderDll,
                      public ICodec,
                      public MUSIC_INFO::IMusicInfoTagLoader,
                      public XFILE::IFileDirectory
{
public:
  explicit CAudioDecoder(const AddonProps& props);
  explicit CAudioDecoder(const CPluginExtension* ext);
  CAudioDecoder(const CAudioDecoder& other);
  ~CAudioDecoder() override;

  AddonPtr Clone() const override { return std::make_shared<CAudioDecoder>(*this); }

  // ICodec
  bool Init(const std::string& file, unsigned int cacheSize) override;
  void DeInit() override;
  bool CanSeek() override { return true; }
  int64_t Seek(int64_t time) override;
  int ReadPCM(uint8_t* buffer, int size, int* actualSize) override;
  bool CanInit() override { return true; }
  CAEChannelInfo GetChannelInfo() override;

  // IMusicInfoTagLoader
  bool Load(const std::string& fileName, MUSIC_INFO::CMusicInfoTag& tag,
            MUSIC_INFO::EmbeddedArt* art = nullptr) override;

  // The music-file folder: one item a track, numbered from 1.
  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool ContainsFiles(const CURL& url) override;
  bool Exists(const CURL&) override { return true; }
  bool AllowAll() const override { return true; }
  int GetCacheType(const CURL&) const override { return 1; }
  int GetTrackCount(const std::string& file);

  // The users' matching rules (see the wiring): the codec takes a whole
  // element of the lists, tags and folders any part of the extension text.
  bool DecodesExtension(const std::string& type) const;
  bool DecodesMimeType(const std::string& mimeType) const;
  bool ReadsTagsOf(const std::string& extension) const;
  bool ListsTracksOf(const std::string& extension) const;

  const std::string& Extensions() const { return m_extension; }
  bool ReadsTags() const { return m_tags; }
  bool HoldsTracks() const { return m_tracks; }
  const std::string& TrackExtension() const { return m_trackExtension; }

private:
  std::string m_extension;
  std::string m_mimetype;
  void* m_context = nullptr;
  bool m_tags = false;
  bool m_tracks = false;
  const int* m_channel = nullptr;
  std::string m_trackExtension;
  MUSIC_INFO::CMusicInfoTag m_musicTag;
};

} // namespace ADDON
