#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TiXmlElement;

namespace ADDON
{

// The records the descriptor index hands out. Each is a copy owned by the
// caller: nothing in it points into the index, so a rescan or the end of
// the index never invalidates one.

// One element of a descriptor's extension, with its attributes and children
// in document order.
struct CPluginConfigElement
{
  std::string name;
  // The element's text; none when it has no text child.
  std::optional<std::string> value;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<CPluginConfigElement> children;
};

struct CPluginInfo;

struct CPluginExtension
{
  // The add-on it belongs to; it owns this extension.
  const CPluginInfo* plugin = nullptr;
  std::string extPointId;
  // The "extension" element itself.
  CPluginConfigElement configuration;
};

struct CPluginImport
{
  std::string pluginId;
  std::string version;
  bool optional = false;
};

// One add-on's descriptor. Missing texts are empty.
struct CPluginInfo
{
  std::string identifier;
  std::string name;
  std::string version;
  std::string providerName;
  // The add-on's folder (no trailing separator; "" for a descriptor read
  // from memory).
  std::string pluginPath;
  // The oldest version this one is compatible with.
  std::string abiBcVersion;
  std::vector<CPluginImport> imports;
  std::vector<CPluginExtension> extensions;

  CPluginInfo() = default;
  // Extensions point at their record, so a copy is made through Clone only.
  CPluginInfo(const CPluginInfo&) = delete;
  CPluginInfo& operator=(const CPluginInfo&) = delete;
};

using PluginInfoPtr = std::shared_ptr<const CPluginInfo>;
// Keeps its add-on's record alive.
using PluginExtensionPtr = std::shared_ptr<const CPluginExtension>;

// Framework status codes; 0 is success.
enum PluginStatus : int
{
  PluginOk = 0,
  PluginErrorResource = 1,
  PluginErrorUnknown = 2,
  PluginErrorIo = 3,
  PluginErrorMalformed = 4,
  PluginErrorConflict = 5,
};

// Log severities of the framework.
enum PluginLogSeverity : int
{
  PluginLogDebug = 0,
  PluginLogInfo = 1,
  PluginLogWarning = 2,
  PluginLogError = 3,
};

// severity, message, add-on id ("" when the line concerns none).
using PluginLogger =
    std::function<void(int severity, const std::string& message, const std::string& pluginId)>;

// One index of descriptors: the folders it scans and the add-ons found in
// them. Calls are made under the add-on manager's lock, or on a context of
// the caller's own.
class IPluginContext
{
public:
  virtual ~IPluginContext() = default;

  // A folder whose child folders each hold one add-on (real path).
  virtual int RegisterPluginCollection(const std::string& folder) = 0;
  // Lines below minSeverity are not passed on.
  virtual int RegisterLogger(PluginLogger logger, int minSeverity) = 0;
  // Reads the collections again: added, changed and removed add-ons.
  virtual int ScanPlugins(int flags) = 0;
  // Null with a non-zero status for an unknown id.
  virtual PluginInfoPtr GetPluginInfo(const std::string& id, int& status) = 0;
  virtual std::vector<PluginInfoPtr> GetPluginsInfo(int& status) = 0;
  // Every extension of that point, over all add-ons.
  virtual std::vector<PluginExtensionPtr> GetExtensionsInfo(const std::string& extPoint,
                                                            int& status) = 0;
  // The descriptor of one add-on folder (real path); null when it has none
  // that reads.
  virtual PluginInfoPtr LoadPluginDescriptor(const std::string& folder, int& status) = 0;
  // A whole descriptor document held in memory.
  virtual PluginInfoPtr LoadPluginDescriptorFromMemory(const std::string& text, int& status) = 0;
  // A descriptor element of a document parsed already (an entry of a
  // repository index), read where it is rather than printed and parsed again.
  virtual PluginInfoPtr LoadPluginDescriptorFromElement(const TiXmlElement& element,
                                                        int& status) = 0;
  // Forgets the add-on until the next scan finds it again.
  virtual int UninstallPlugin(const std::string& id) = 0;
};

// The descriptor framework: its set-up, contexts and the look-ups in the
// configuration of an extension. Paths of the look-ups are one step: a
// child element name, or '@' and an attribute name of the base.
class IPluginFramework
{
public:
  virtual ~IPluginFramework() = default;

  virtual void SetFatalErrorHandler(std::function<void(const std::string& message)> handler) = 0;
  virtual int Init() = 0;
  virtual void Destroy() = 0;
  // Null with a non-zero status when none can be made.
  virtual std::unique_ptr<IPluginContext> CreateContext(int& status) = 0;
  virtual const CPluginConfigElement* LookupCfgElement(const CPluginConfigElement* base,
                                                       const std::string& path) const = 0;
  // None when the base, the child or the attribute is missing; a child
  // without text reads as "".
  virtual std::optional<std::string> LookupCfgValue(const CPluginConfigElement* base,
                                                    const std::string& path) const = 0;
};

} // namespace ADDON
