#pragma once

#include "addons/PluginFramework.h"

#include <cstddef>
#include <string>

class TiXmlElement;

namespace ADDON
{

// The descriptor index of the system: addon.xml files read with the core's
// XML document (its depth limit included), one add-on a child folder of each
// collection. An id that could leave its folder (empty, "." or "..", a
// separator, a control character) makes the descriptor no add-on.
class CDescriptorIndexer : public IPluginFramework
{
public:
  // Repository indexes come from the network; none is near this size.
  static constexpr size_t MaxDescriptorText = 16 * 1024 * 1024;

  void SetFatalErrorHandler(std::function<void(const std::string& message)> handler) override;
  int Init() override;
  void Destroy() override;
  std::unique_ptr<IPluginContext> CreateContext(int& status) override;
  const CPluginConfigElement* LookupCfgElement(const CPluginConfigElement* base,
                                               const std::string& path) const override;
  std::optional<std::string> LookupCfgValue(const CPluginConfigElement* base,
                                            const std::string& path) const override;

  // The record of a descriptor's root element; null with the reason in
  // error when it is no add-on.
  static PluginInfoPtr ReadDescriptor(const TiXmlElement* root, const std::string& folder,
                                      std::string& error);
  static bool IsSafeId(const std::string& id);

private:
  std::function<void(const std::string& message)> m_fatalErrorHandler;
  bool m_initialized = false;
};

} // namespace ADDON
