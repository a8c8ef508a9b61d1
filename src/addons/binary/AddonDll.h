#pragma once

#include "addons/Addon.h"
#include "addons/binary/AddonInterface.h"
#include "addons/binary/DllAddon.h"
#include "commands/AnnouncementManager.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <string>

class TiXmlElement;

namespace ADDON
{

class CAddonCallbacks;

// What every binary add-on kind shares, whatever its table: finding and
// loading the library (a child loads a private copy), creating the add-on
// with the callback table, its status, settings and announcements, and the
// guard around each call. A C++ exception from the library is logged once,
// marks the add-on not running and unloads the library; a fault (SIGSEGV)
// inside the library is not caught here and ends in the crash report.
// No lock: the owning kind drives it from one thread, announcements arrive
// on the announcing thread.
class CAddonDllBase : public CAddon, public ANNOUNCEMENT::IAnnouncer
{
public:
  explicit CAddonDllBase(const AddonProps& props);
  explicit CAddonDllBase(const CPluginExtension* ext);
  // A child: the record is copied, every pointer starts empty, so each
  // loaded library has one owner.
  CAddonDllBase(const CAddonDllBase& other);
  // Destroys whatever is loaded, running or not.
  ~CAddonDllBase() override;

  // The base's save, then the values go to a running add-on.
  void SaveSettings() override;
  std::string GetSetting(const std::string& key) override;

  // 4 without a library or when the call fails. Inline: add-ons are asked
  // for their status often, and the guard costs nothing until it catches.
  virtual ADDON_STATUS GetStatus()
  {
    if (m_pDll == nullptr || !m_pDll->Loaded())
      return ADDON_STATUS_UNKNOWN;
    try
    {
      return m_pDll->GetStatus();
    }
    catch (...)
    {
      HandleCurrentException("m_pDll->GetStatus()");
    }
    return ADDON_STATUS_UNKNOWN;
  }
  virtual void Stop();
  virtual bool CheckAPIVersion() { return true; }
  virtual bool LoadDllSettings();
  // Always 0; a setting that asked for more starts one status handler.
  virtual ADDON_STATUS TransferSettings();

  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override;

  // 0 running (also after 3 and 5, without announcements), 6 when the
  // library is missing, does not load or is refused, else the add-on's
  // status (4 when its creation threw).
  ADDON_STATUS Create();
  void Destroy();
  bool LoadDll();

  bool IsInitialized() const { return m_bInitialized; }
  bool IsChild() const { return m_bChild; }
  bool IsDllLoaded() const { return m_pDll != nullptr && m_pDll->Loaded(); }
  // The file the wrapper loads; "" without a wrapper.
  std::string DllFile() const { return m_pDll ? m_pDll->GetFile() : std::string(); }
  CAddonCallbacks* Callbacks() const { return m_pCallbacks.get(); }

  // The element for one library setting record: "bool" for type 1, "enum"
  // with every choice followed by "|" for type 2, bare for any other.
  static TiXmlElement* MakeSetting(TiXmlElement& element, const ADDON_StructSetting& setting);

protected:
  virtual std::unique_ptr<CDllAddonExports> MakeDll(const std::string& file) const = 0;
  virtual size_t TableSize() const = 0;

  // In a catch block: the program's own unchecked exceptions go on, any
  // other goes to HandleException. The kinds guard their table calls here.
  void HandleCurrentException(const char* context);

  void* m_pTable = nullptr;
  void* m_pProps = nullptr;
  bool m_bChild = false;

private:
  // Clears the running flag, unloads the library (the wrapper stays) and
  // logs the failure with the add-on's author.
  void HandleException(const char* what, const char* context);
  template<class Call>
  bool Guarded(const char* context, Call&& call);
  void FetchSavedSettings();

  std::unique_ptr<CAddonCallbacks> m_pCallbacks;
  std::unique_ptr<CDllAddonExports> m_pDll;
  bool m_bInitialized = false;
  bool m_bNeedSavedSettings = false;
};

// One kind's instance: the library wrapper, the function table the library
// fills and the record handed to its creation.
template<class TDll, class TTable, class TProps>
class CAddonDll : public CAddonDllBase
{
public:
  using CAddonDllBase::CAddonDllBase;
  CAddonDll(const CAddonDll& other) = default;

  AddonPtr Clone() const override { return std::make_shared<CAddonDll>(*this); }

  // Null until the library is loaded.
  TTable* Table() const { return static_cast<TTable*>(m_pTable); }
  // Set by the kind before Create; not owned.
  void SetProps(TProps* props) { m_pProps = props; }

protected:
  std::unique_ptr<CDllAddonExports> MakeDll(const std::string& file) const override
  {
    return std::make_unique<TDll>(file);
  }
  size_t TableSize() const override { return sizeof(TTable); }
};

} // namespace ADDON
