#include "addons/DescriptorIndexer.h"

#include "core/FileStamp.h"
#include "core/VRINTinyXML.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace ADDON
{

namespace
{

std::string Attribute(const TiXmlElement* element, const char* name)
{
  const char* value = element->Attribute(name);
  return value != nullptr ? value : "";
}

void CopyElement(const TiXmlElement& from, CPluginConfigElement& to)
{
  to.name = from.ValueStr();
  for (const TiXmlAttribute* attribute = from.FirstAttribute(); attribute != nullptr;
       attribute = attribute->Next())
    to.attributes.emplace_back(attribute->Name(), attribute->Value());
  for (const TiXmlNode* child = from.FirstChild(); child != nullptr; child = child->NextSibling())
  {
    if (const TiXmlText* text = child->ToText())
    {
      to.value = to.value.value_or("") + text->ValueStr();
      continue;
    }
    if (const TiXmlElement* element = child->ToElement())
    {
      to.children.emplace_back();
      CopyElement(*element, to.children.back());
    }
  }
}

// What a scan saw of one descriptor file, so an unchanged file is neither
// read nor reported again.
struct CScannedFile
{
  CFileStamp stamp;
  PluginInfoPtr plugin;
};

class CIndexContext : public IPluginContext
{
public:
  int RegisterPluginCollection(const std::string& folder) override
  {
    if (folder.empty())
      return PluginErrorIo;
    if (std::find(m_collections.begin(), m_collections.end(), folder) == m_collections.end())
      m_collections.push_back(folder);
    return PluginOk;
  }

  int RegisterLogger(PluginLogger logger, int minSeverity) override
  {
    m_logger = std::move(logger);
    m_minSeverity = minSeverity;
    return PluginOk;
  }

  int ScanPlugins(int /*flags*/) override
  {
    std::map<std::string, PluginInfoPtr> found;
    std::map<std::string, CScannedFile> scanned;
    for (const std::string& collection : m_collections)
    {
      std::error_code error;
      std::vector<std::filesystem::path> folders;
      for (std::filesystem::directory_iterator it(collection, error), end; !error && it != end;
           it.increment(error))
      {
        if (it->is_directory(error))
          folders.push_back(it->path());
      }
      // A missing collection simply holds no add-on.
      std::sort(folders.begin(), folders.end());
      for (const std::filesystem::path& folder : folders)
      {
        const std::string file = (folder / "addon.xml").string();
        struct stat info
        {};
        if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
          continue;
        CScannedFile entry;
        const auto known = m_scanned.find(file);
        if (known != m_scanned.end() && known->second.stamp == CFileStamp::Of(info))
          entry = known->second;
        else
        {
          entry = {CFileStamp::Of(info), nullptr};
          int status = PluginOk;
          entry.plugin = Load(folder.string(), status);
        }
        scanned[file] = entry;
        if (!entry.plugin)
          continue;
        // The first collection that holds an id wins: the user's before the
        // installation's.
        if (!found.emplace(entry.plugin->identifier, entry.plugin).second)
          Log(PluginLogDebug, "add-on in " + folder.string() + " is hidden by another of that id",
              entry.plugin->identifier);
      }
    }
    m_scanned = std::move(scanned);
    m_plugins = std::move(found);
    return PluginOk;
  }

  PluginInfoPtr GetPluginInfo(const std::string& id, int& status) override
  {
    const auto found = m_plugins.find(id);
    status = found != m_plugins.end() ? PluginOk : PluginErrorUnknown;
    return found != m_plugins.end() ? found->second : nullptr;
  }

  std::vector<PluginInfoPtr> GetPluginsInfo(int& status) override
  {
    std::vector<PluginInfoPtr> plugins;
    plugins.reserve(m_plugins.size());
    for (const auto& entry : m_plugins)
      plugins.push_back(entry.second);
    status = PluginOk;
    return plugins;
  }

  std::vector<PluginExtensionPtr> GetExtensionsInfo(const std::string& extPoint,
                                                    int& status) override
  {
    std::vector<PluginExtensionPtr> extensions;
    for (const auto& entry : m_plugins)
    {
      for (const CPluginExtension& extension : entry.second->extensions)
      {
        if (extension.extPointId == extPoint)
          extensions.emplace_back(entry.second, &extension);
      }
    }
    status = PluginOk;
    return extensions;
  }

  PluginInfoPtr LoadPluginDescriptor(const std::string& folder, int& status) override
  {
    return Load(folder, status);
  }

  PluginInfoPtr LoadPluginDescriptorFromMemory(const std::string& text, int& status) override
  {
    if (text.size() > CDescriptorIndexer::MaxDescriptorText)
    {
      status = PluginErrorResource;
      Log(PluginLogError, "descriptor of " + std::to_string(text.size()) + " bytes refused", "");
      return nullptr;
    }
    CVRINTinyXML document;
    if (!document.Parse(text, TIXML_ENCODING_UTF8))
    {
      status = PluginErrorMalformed;
      Log(PluginLogError,
          "descriptor in memory does not parse: line " + std::to_string(document.ErrorRow()) +
              ": " + document.ErrorDesc(),
          "");
      return nullptr;
    }
    return Read(document.RootElement(), "", "descriptor in memory", status);
  }

  PluginInfoPtr LoadPluginDescriptorFromElement(const TiXmlElement& element, int& status) override
  {
    return Read(&element, "", "descriptor in an index", status);
  }

  int UninstallPlugin(const std::string& id) override
  {
    const auto found = m_plugins.find(id);
    if (found == m_plugins.end())
      return PluginErrorUnknown;
    // The next scan reads its folder afresh.
    for (auto it = m_scanned.begin(); it != m_scanned.end();)
      it = it->second.plugin == found->second ? m_scanned.erase(it) : std::next(it);
    m_plugins.erase(found);
    return PluginOk;
  }

private:
  PluginInfoPtr Load(const std::string& folder, int& status)
  {
    const std::string file = (std::filesystem::path(folder) / "addon.xml").string();
    CVRINTinyXML document;
    if (!document.LoadFile(file))
    {
      status = PluginErrorMalformed;
      Log(PluginLogError,
          "unable to read " + file + ": line " + std::to_string(document.ErrorRow()) + ": " +
              document.ErrorDesc(),
          "");
      return nullptr;
    }
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
      path.pop_back();
    return Read(document.RootElement(), path, file, status);
  }

  PluginInfoPtr Read(const TiXmlElement* root, const std::string& folder, const std::string& source,
                     int& status)
  {
    std::string error;
    PluginInfoPtr plugin = CDescriptorIndexer::ReadDescriptor(root, folder, error);
    if (!plugin)
    {
      status = PluginErrorMalformed;
      Log(PluginLogError, source + " is no add-on: " + error, "");
      return nullptr;
    }
    status = PluginOk;
    return plugin;
  }

  void Log(int severity, const std::string& message, const std::string& pluginId) const
  {
    if (m_logger && severity >= m_minSeverity)
      m_logger(severity, message, pluginId);
  }

  std::vector<std::string> m_collections;
  PluginLogger m_logger;
  int m_minSeverity = PluginLogError;
  std::map<std::string, CScannedFile> m_scanned;
  std::map<std::string, PluginInfoPtr> m_plugins;
};

} // namespace

void CDescriptorIndexer::SetFatalErrorHandler(std::function<void(const std::string&)> handler)
{
  m_fatalErrorHandler = std::move(handler);
}

int CDescriptorIndexer::Init()
{
  m_initialized = true;
  return PluginOk;
}

void CDescriptorIndexer::Destroy()
{
  m_initialized = false;
}

std::unique_ptr<IPluginContext> CDescriptorIndexer::CreateContext(int& status)
{
  if (!m_initialized)
  {
    status = PluginErrorResource;
    return nullptr;
  }
  status = PluginOk;
  return std::make_unique<CIndexContext>();
}

const CPluginConfigElement* CDescriptorIndexer::LookupCfgElement(const CPluginConfigElement* base,
                                                                 const std::string& path) const
{
  if (base == nullptr || path.empty() || path[0] == '@')
    return nullptr;
  for (const CPluginConfigElement& child : base->children)
  {
    if (child.name == path)
      return &child;
  }
  return nullptr;
}

std::optional<std::string> CDescriptorIndexer::LookupCfgValue(const CPluginConfigElement* base,
                                                              const std::string& path) const
{
  if (base == nullptr || path.empty())
    return std::nullopt;
  if (path[0] == '@')
  {
    for (const auto& attribute : base->attributes)
    {
      if (attribute.first == path.substr(1))
        return attribute.second;
    }
    return std::nullopt;
  }
  const CPluginConfigElement* child = LookupCfgElement(base, path);
  if (child == nullptr)
    return std::nullopt;
  return child->value.value_or("");
}

bool CDescriptorIndexer::IsSafeId(const std::string& id)
{
  if (id.empty() || id == "." || id == "..")
    return false;
  return std::none_of(id.begin(), id.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
  });
}

PluginInfoPtr CDescriptorIndexer::ReadDescriptor(const TiXmlElement* root,
                                                 const std::string& folder, std::string& error)
{
  if (root == nullptr || root->ValueStr() != "addon")
  {
    error = "the root element is not \"addon\"";
    return nullptr;
  }
  auto plugin = std::make_shared<CPluginInfo>();
  plugin->identifier = Attribute(root, "id");
  if (!IsSafeId(plugin->identifier))
  {
    error = "unsafe or missing id";
    return nullptr;
  }
  plugin->name = Attribute(root, "name");
  plugin->version = Attribute(root, "version");
  plugin->providerName = Attribute(root, "provider-name");
  plugin->pluginPath = folder;

  for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement())
  {
    if (child->ValueStr() == "backwards-compatibility")
      plugin->abiBcVersion = Attribute(child, "abi");
    else if (child->ValueStr() == "requires")
    {
      for (const TiXmlElement* import = child->FirstChildElement("import"); import != nullptr;
           import = import->NextSiblingElement("import"))
      {
        CPluginImport record{Attribute(import, "addon"), Attribute(import, "version"),
                             Attribute(import, "optional") == "true"};
        if (record.pluginId.empty())
        {
          error = "an import names no add-on";
          return nullptr;
        }
        plugin->imports.push_back(std::move(record));
      }
    }
    else if (child->ValueStr() == "extension")
    {
      CPluginExtension extension;
      extension.plugin = plugin.get();
      extension.extPointId = Attribute(child, "point");
      if (extension.extPointId.empty())
      {
        error = "an extension names no point";
        return nullptr;
      }
      CopyElement(*child, extension.configuration);
      plugin->extensions.push_back(std::move(extension));
    }
  }
  return plugin;
}

} // namespace ADDON
