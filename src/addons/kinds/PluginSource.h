#pragma once

#include "addons/Addon.h"

#include <cstdint>
#include <set>
#include <string>

namespace ADDON
{

// A script or plug-in, listed under each kind of content it provides.
class CPluginSource : public CAddon
{
public:
  enum Content : int32_t
  {
    UNKNOWN = 0,
    AUDIO = 1,
    IMAGE = 2,
    EXECUTABLE = 3,
    VIDEO = 4,
  };

  explicit CPluginSource(const CPluginExtension* ext);
  explicit CPluginSource(const AddonProps& props);
  CPluginSource(const CPluginSource& other) = default;
  ~CPluginSource() override;

  AddonPtr Clone() const override;
  // The first content type it provides (video, audio, image, executable),
  // else its own type.
  TYPE FullType() const override;
  // True only for the content types it provides.
  bool IsType(TYPE type) const override;

  bool Provides(Content content) const;
  const std::set<Content>& ProvidedContent() const { return m_providedContent; }

  // Exact words: "Video" is no content.
  static Content ContentFromText(const std::string& text);

private:
  // Adds the blank-separated words; a script that provides nothing runs as
  // a program.
  void SetProvides(const std::string& content);

  std::set<Content> m_providedContent;
};

} // namespace ADDON
