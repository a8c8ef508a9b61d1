/*
 * Passes a track's tags, PCM format and data to an audio-encoder library. Init creates and starts
 * a context, Encode feeds it blocks, and Close finishes and frees it. A non-null m_context marks
 * an encoding under way, and Encode and Close do nothing without it.
 */
#include "addons/binary/kinds/AudioEncoder.h"

#include "addons/AddonMgr.h"
#include "addons/PluginFramework.h"

namespace ADDON
{

CAudioEncoder::CAudioEncoder(const AddonProps& props) : AudioEncoderDll(props) {}

CAudioEncoder::CAudioEncoder(const CPluginExtension* ext)
    : AudioEncoderDll(ext),
      m_extension(CAddonMgr::GetInstance().GetExtValue(&ext->configuration, "@extension"))
{}

CAudioEncoder::~CAudioEncoder()
{
  // A context left by a failed finish is the library's; it goes with it.
  Destroy();
}

bool CAudioEncoder::Init(AUDIOENC_CALLBACKS* callbacks)
{
  if (!IsInitialized())
    return false;
  try
  {
    m_context = Table()->Create(callbacks);
    if (m_context == nullptr)
      return false;
    // Tags and format are read here, so they must be set before Init. If Start answers false the
    // context stays, and Close can still finish and free it.
    return Table()->Start(m_context, m_iInChannels, m_iInSampleRate, m_iInBitsPerSample,
                          m_strTitle.c_str(), m_strArtist.c_str(), m_strAlbumArtist.c_str(),
                          m_strAlbum.c_str(), m_strYear.c_str(), m_strTrack.c_str(),
                          m_strGenre.c_str(), m_strComment.c_str(), m_iTrackLength);
  }
  catch (...)
  {
    m_context = nullptr;
    HandleCurrentException("m_pStruct->Start (CAudioEncoder::Init)");
  }
  return false;
}

int CAudioEncoder::Encode(int bytes, uint8_t* data)
{
  if (!IsInitialized() || m_context == nullptr)
    return 0;
  try
  {
    return Table()->Encode(m_context, bytes, data);
  }
  catch (...)
  {
    // Dropped without Free after a throw; later calls then stop at the null check.
    m_context = nullptr;
    HandleCurrentException("m_pStruct->Encode (CAudioEncoder::Encode)");
  }
  return 0;
}

bool CAudioEncoder::Close()
{
  if (!IsInitialized() || m_context == nullptr)
    return false;
  try
  {
    // Finish comes before Free because it still needs the context. If it answers false the context
    // is kept.
    if (!Table()->Finish(m_context))
      return false;
    Table()->Free(m_context);
    m_context = nullptr;
    return true;
  }
  catch (...)
  {
    m_context = nullptr;
    HandleCurrentException("m_pStruct->Finish (CAudioEncoder::Close)");
  }
  return false;
}

} // namespace ADDON
