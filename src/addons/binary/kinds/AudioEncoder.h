#pragma once

#include "addons/binary/AddonDll.h"
#include "addons/binary/kinds/IEncoder.h"

#include <memory>
#include <string>

namespace ADDON
{

using AudioEncoderDll =
    CAddonDll<DllAddon<AudioEncoder, AUDIOENC_PROPS>, AudioEncoder, AUDIOENC_PROPS>;

// An audio-encoder add-on driven as an IEncoder. The caller creates the
// binary instance first; every call checks that it runs. A library call
// that throws is caught as for every kind: logged once, the library
// unloaded, the call answering false or 0.
class CAudioEncoder : public AudioEncoderDll, public IEncoder
{
public:
  explicit CAudioEncoder(const AddonProps& props);
  explicit CAudioEncoder(const CPluginExtension* ext);
  CAudioEncoder(const CAudioEncoder& other) = default;
  ~CAudioEncoder() override;

  AddonPtr Clone() const override { return std::make_shared<CAudioEncoder>(*this); }

  bool Init(AUDIOENC_CALLBACKS* callbacks) override;
  int Encode(int bytes, uint8_t* data) override;
  bool Close() override;

  const std::string& Extension() const { return m_extension; }
  bool HasContext() const { return m_context != nullptr; }

private:
  std::string m_extension;
  void* m_context = nullptr;
};

} // namespace ADDON
