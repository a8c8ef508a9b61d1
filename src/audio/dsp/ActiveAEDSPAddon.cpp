/*
 * Runs one DSP add-on library through its whole life, from loading and version check over guarded
 * calls to teardown. Create loads the library, has it fill the function table, checks the versions
 * in that table and reads name, version and capabilities; m_ready turns true only when the last
 * step has succeeded. The stream and processing methods then go through Guarded, which lends them
 * the table and turns a thrown failure into a teardown plus a fixed answer. m_library, m_table and
 * m_initialized belong together and are changed by LoaderCreate and LoaderDestroy, while
 * ResetProperties puts the remaining state back to its defaults.
 */
#include "audio/dsp/ActiveAEDSPAddon.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "paths/PathServices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace ActiveAE
{

namespace
{

// Statuses as the library's Create reports them. LoaderCreate passes them on, except that 3 and 5
// reach the caller as 0.
constexpr int ADDON_STATUS_OK = 0;
constexpr int ADDON_STATUS_NEED_SETTINGS = 3;
constexpr int ADDON_STATUS_UNKNOWN = 4;
constexpr int ADDON_STATUS_NEED_SAVED_SETTINGS = 5;
constexpr int ADDON_STATUS_PERMANENT_FAILURE = 6;

// A null text from the add-on reads as empty.
std::string Text(const char* text)
{
  // The text is copied at once, so the result does not depend on how long the add-on keeps its
  // buffer. Building a string from a null pointer would be undefined behaviour.
  return text != nullptr ? std::string(text) : std::string();
}

std::string Translate(const std::string& path)
{
  return GetServices<PathServices>()->translatePath(path);
}

} // namespace

CActiveAEDSPAddon::CActiveAEDSPAddon(std::shared_ptr<const IAudioDSPAddonRecord> record)
    : m_record(std::move(record))
{
  // Reads the paths from m_record straight away, so the record must not be null. The parameter has
  // been moved from by now and is empty.
  ResetProperties(-1);
}

CActiveAEDSPAddon::~CActiveAEDSPAddon()
{
  // Destroy returns at once for an add-on that never became ready, so LoaderDestroy follows to
  // release a library that an unsuccessful Create left loaded.
  Destroy();
  LoaderDestroy();
}

const char* CActiveAEDSPAddon::ToString(int result)
{
  // The answers are string literals, so the pointer stays valid for good. Codes not listed here,
  // including ones an add-on makes up, end in the default.
  switch (result)
  {
    case AE_DSP_ERROR_NO_ERROR:
      return "no error";
    case AE_DSP_ERROR_NOT_IMPLEMENTED:
      return "not implemented";
    case AE_DSP_ERROR_REJECTED:
      return "rejected by the backend";
    case AE_DSP_ERROR_INVALID_PARAMETERS:
      return "invalid parameters for this method";
    case AE_DSP_ERROR_INVALID_SAMPLERATE:
      return "invalid samplerate for this method";
    case AE_DSP_ERROR_INVALID_IN_CHANNELS:
      return "invalid input channel layout for this method";
    case AE_DSP_ERROR_INVALID_OUT_CHANNELS:
      return "invalid output channel layout for this method";
    case AE_DSP_ERROR_FAILED:
      return "the command failed";
    default:
      return "unknown error";
  }
}

int CActiveAEDSPAddon::CompareVersions(const std::string& a, const std::string& b)
{
  // Both texts are walked in step, one number per round. "0.1.10" against "0.1.8" gives 0=0, 1=1,
  // then 10>8 and so 1, where a comparison as text would put 0.1.10 first.
  const char* pa = a.c_str();
  const char* pb = b.c_str();
  // Runs until both texts are used up. At the end of the shorter one strtoul reads no digits,
  // gives 0 and does not advance, so "5.10" against "5.10.0" compares 0 with 0 and ends as equal.
  while (*pa != '\0' || *pb != '\0')
  {
    char* end = nullptr;
    const unsigned long na = std::strtoul(pa, &end, 10);
    pa = *end == '.' ? end + 1 : end;
    const unsigned long nb = std::strtoul(pb, &end, 10);
    pb = *end == '.' ? end + 1 : end;
    // The numbers are compared before the check for other text, so digits in front of a suffix
    // still count: "0.1.8-beta" against "0.1.8" compares 8 with 8, then stops at "-beta" and
    // answers 0.
    if (na != nb)
      return na < nb ? -1 : 1;
    // Text that is no number ends the comparison rather than looping on it.
    if ((*pa != '\0' && !std::isdigit(static_cast<unsigned char>(*pa))) ||
        (*pb != '\0' && !std::isdigit(static_cast<unsigned char>(*pb))))
      break;
  }
  return 0;
}

void CActiveAEDSPAddon::ResetProperties(int clientId)
{
  // m_props holds bare pointers into m_userPath and m_addonPath. Both strings must be set before
  // the pointers are taken, and changing either later without renewing m_props would leave the
  // pointers dangling.
  m_userPath = Translate(m_record->Profile());
  m_addonPath = Translate(m_record->Path());
  m_props = std::make_unique<AE_DSP_PROPERTIES>();
  m_props->strUserPath = m_userPath.c_str();
  m_props->strAddonPath = m_addonPath.c_str();

  m_menuEntries.clear();
  m_ready = false;
  m_inUse = false;
  m_clientId = clientId;
  // These names stay until GetAddonProperties succeeds, so LogException shows "unknown" as the
  // add-on's name for a failure during creation.
  m_dspName = "unknown";
  m_dspVersion = "unknown";
  m_friendlyName = "unknown";
  m_features = AEDSPAddonFeatures{};
  m_dspApiVersion = "0.0.0";
}

void CActiveAEDSPAddon::LogException(const char* callName) const
{
  // Only writes the log line; what happens to the add-on is up to the caller. The name comes from
  // m_friendlyName, so this has to run before ResetProperties overwrites it.
  CLog::Log(LOGERROR,
            "ActiveAE DSP - Unhandled exception caught while trying to call '%s' on add-on "
            "'%s', becomes diabled. Please contact the developer of this add-on: %s",
            callName, m_friendlyName.c_str(), m_record->Author().c_str());
}

bool CActiveAEDSPAddon::LogError(int result, const char* method) const
{
  // AE_DSP_ERROR_IGNORE_ME counts as success here and leaves no log line. A returned error code is
  // only logged and does not tear down the add-on, unlike an exception caught by Guarded.
  if (result == AE_DSP_ERROR_NO_ERROR || result == AE_DSP_ERROR_IGNORE_ME)
    return true;
  CLog::Log(LOGERROR, "ActiveAE DSP - %s - addon '%s' returned an error: %s", method,
            m_friendlyName.c_str(), ToString(result));
  return false;
}

// R is deduced from the failure argument, so the type of that literal decides what the method can
// return: false gives bool, 0u gives unsigned int.
template<class R, class Call>
R CActiveAEDSPAddon::Guarded(const char* callName, R failure, Call&& call)
{
  // No table means there is no library to call. The failure value is returned without a log line
  // and without a teardown.
  if (!m_table)
    return failure;
  try
  {
    return call(*m_table);
  }
  catch (const VrinCommons::UncheckedException&)
  {
    // This handler must stand before the catch-all, which would otherwise take the program's own
    // exception for an add-on failure and destroy the add-on.
    throw;
  }
  catch (const VrinCommons::UncheckedException*)
  {
    // A handler for a reference does not match a thrown pointer, so the pointer form needs its
    // own.
    throw;
  }
  catch (...)
  {
    LogException(callName);
  }
  // Not ready afterwards, whatever state the failure came in: the library
  // goes and nothing calls into it until the next Create.
  Destroy();
  // Destroy does the work only for a ready add-on; this call covers one that is loaded but not
  // ready. The library got m_props in its Create, so it has to be gone before ResetProperties
  // replaces that object.
  LoaderDestroy();
  ResetProperties(-1);
  return failure;
}

int CActiveAEDSPAddon::LoaderCreate()
{
  // Releases a library left from an earlier attempt before m_library and m_table are filled again.
  LoaderDestroy();
  // This value is what the caller gets when the library's Create throws, because the assignment
  // from that call then never takes place.
  int status = ADDON_STATUS_UNKNOWN;
  CLog::Log(LOGDEBUG, "ADDON: Dll Initializing - %s", m_record->Name().c_str());
  m_initialized = false;

  m_library = GetServices<AudioDSPAddonServices>()->loadLibrary(*m_record);
  if (!m_library)
    return ADDON_STATUS_PERMANENT_FAILURE;
  m_table = std::make_unique<AudioDSP>();
  // Entries the library does not fill in must read as null, since the calls test for null before
  // they use an entry.
  std::memset(m_table.get(), 0, sizeof(AudioDSP));
  // The table has to be filled before CheckAPIVersion calls through it, and the owner is set
  // before Create so that the library already has it when its own start-up code runs.
  m_library->GetAddon(m_table.get());
  m_library->SetOwner(this);
  // Comes before the library's Create, so a refused add-on never runs it. m_initialized is still
  // false then, and LoaderDestroy later skips the matching Destroy call.
  if (!CheckAPIVersion())
    return ADDON_STATUS_PERMANENT_FAILURE;

  try
  {
    status = m_library->Create(m_props.get());
    if (status == ADDON_STATUS_OK)
    {
      // Notes that the library's Create succeeded. LoaderDestroy calls the library's Destroy only
      // when this is set.
      m_initialized = true;
      return status;
    }
    // An add-on that asks for settings counts as created: a status of 3 from the library becomes 0
    // here, and CActiveAEDSPAddon::Create goes on to read its properties.
    if (status == ADDON_STATUS_NEED_SETTINGS || status == ADDON_STATUS_NEED_SAVED_SETTINGS)
    {
      // Setting transfer is the add-on system's; the add-on runs meanwhile.
      m_initialized = true;
      return ADDON_STATUS_OK;
    }
    // Other statuses go back to the caller unchanged. m_initialized stays false, so the library's
    // Destroy will not be called for them.
    CLog::Log(LOGERROR,
              "ADDON: Dll %s - Client returned bad status (%i) from Create and is not usable",
              m_record->Name().c_str(), status);
    return status;
  }
  catch (const VrinCommons::UncheckedException&)
  {
    throw;
  }
  catch (const VrinCommons::UncheckedException*)
  {
    throw;
  }
  catch (...)
  {
    CLog::Log(LOGERROR,
              "ADDON: Dll %s, throws an exception '%s' during %s. Contact developer '%s' with bug "
              "reports",
              m_record->Name().c_str(), "unknown", "m_pDll->Create", m_record->Author().c_str());
  }
  m_initialized = false;
  // The table goes before the library, because its entries point to functions of that library.
  m_table.reset();
  m_library.reset();
  return status;
}

void CActiveAEDSPAddon::LoaderDestroy()
{
  if (m_library)
  {
    try
    {
      // Destroy is paired with a successful Create. A library that was loaded but refused is
      // released without it.
      if (m_initialized)
        m_library->Destroy();
    }
    catch (const VrinCommons::UncheckedException&)
    {
      throw;
    }
    catch (...)
    {
      CLog::Log(LOGERROR,
                "ADDON: Dll %s, throws an exception '%s' during %s. Contact developer '%s' with "
                "bug reports",
                m_record->Name().c_str(), "unknown", "m_pDll->Unload", m_record->Author().c_str());
    }
    // Also reached after a failure in the library's Destroy, which is logged and does not stop the
    // release.
    m_table.reset();
    m_library.reset();
    CLog::Log(LOGINFO, "ADDON: Dll Destroyed - %s", m_record->Name().c_str());
  }
  // Without a library only these resets run, so calling LoaderDestroy twice in a row is allowed.
  m_table.reset();
  m_initialized = false;
}

int CActiveAEDSPAddon::Create(int clientId)
{
  // A negative id is refused before Destroy runs, so an add-on that is already running stays as it
  // is.
  if (clientId < 0)
    return ADDON_STATUS_UNKNOWN;

  // The order matters: Destroy ends with ResetProperties(-1) and would wipe the new id if it ran
  // second.
  Destroy();
  ResetProperties(clientId);

  CLog::Log(LOGDEBUG, "ActiveAE DSP - %s - creating audio dsp add-on instance '%s'",
            "ActiveAE::CActiveAEDSPAddon::Create", m_record->Name().c_str());
  int status = ADDON_STATUS_UNKNOWN;
  bool ready = false;
  try
  {
    status = LoaderCreate();
    // Status 0 alone does not mean usable. When GetAddonProperties fails the method still returns
    // 0 but m_ready stays false, so callers have to ask IsReady as well.
    if (status == ADDON_STATUS_OK)
      ready = GetAddonProperties();
  }
  catch (const VrinCommons::UncheckedException&)
  {
    throw;
  }
  catch (const VrinCommons::UncheckedException*)
  {
    throw;
  }
  catch (...)
  {
    LogException("ActiveAE::CActiveAEDSPAddon::Create");
    LoaderDestroy();
    ready = false;
  }
  // Set last, so while the add-on is being created HasMenuEntries answers false and CallMenuHook
  // does nothing.
  m_ready = ready;
  return status;
}

void CActiveAEDSPAddon::Destroy()
{
  if (!m_ready)
    return;
  // Cleared before the library is released, so a nested call to Destroy during the release returns
  // at once.
  m_ready = false;
  CLog::Log(LOGDEBUG, "ActiveAE DSP - %s - destroying audio dsp add-on '%s'",
            "ActiveAE::CActiveAEDSPAddon::Destroy", m_friendlyName.c_str());
  try
  {
    LoaderDestroy();
  }
  catch (const VrinCommons::UncheckedException&)
  {
    throw;
  }
  catch (...)
  {
    LogException("ActiveAE::CActiveAEDSPAddon::Destroy");
  }
  // Runs after a logged failure too. The id becomes -1, and menu entries, names and capabilities
  // are dropped.
  ResetProperties(-1);
}

bool CActiveAEDSPAddon::DllLoaded() const
{
  // Tells only that a library is held. It can be true for an add-on whose versions were refused,
  // so IsReady is the test for one that can be used.
  return m_library != nullptr;
}

bool CActiveAEDSPAddon::CheckAPIVersion()
{
  // The table's own calls are guarded here without destroying: a refused
  // add-on just fails its creation.
  auto read = [this](const char* callName, const char* (*entry)(), std::string& text) {
    try
    {
      // The thrown int lands in the catch-all below, so a missing entry is logged and refused in
      // the same way as one that throws.
      if (entry == nullptr)
        throw 0;
      text = Text(entry());
      return true;
    }
    catch (const VrinCommons::UncheckedException&)
    {
      throw;
    }
    catch (const VrinCommons::UncheckedException*)
    {
      throw;
    }
    catch (...)
    {
      LogException(callName);
      return false;
    }
  };

  // Read straight into the member, so GetDSPAPIVersion shows the add-on's version even when it is
  // refused.
  if (!read("GetAudioDSPAPIVersion()", m_table->GetAudioDSPAPIVersion, m_dspApiVersion))
    return false;
  // Only a lower bound: with a minimum of 0.1.8, "0.1.7" is refused while "0.1.10" and "1.0.0"
  // pass.
  if (m_dspApiVersion.empty() || CompareVersions(m_dspApiVersion, DSP_API_VERSION) < 0)
  {
    CLog::Log(LOGERROR,
              "ActiveAE DSP - Add-on '%s' is using an incompatible API version. MIVO minimum API "
              "version = '%s', add-on API version '%s'",
              m_record->Name().c_str(), DSP_API_VERSION, m_dspApiVersion.c_str());
    return false;
  }

  std::string guiVersion;
  if (!read("GetGUIAPIVersion()", m_table->GetGUIAPIVersion, guiVersion))
    return false;
  // Numeric comparison matters for this minimum: "5.9.0" is refused against 5.10.0 because 9 is
  // less than 10, although it sorts higher as text.
  if (guiVersion.empty() || CompareVersions(guiVersion, GUI_API_VERSION) < 0)
  {
    CLog::Log(LOGERROR,
              "ActiveAE DSP - Add-on '%s' is using an incompatible GUI API version. MIVO minimum "
              "GUI API version = '%s', add-on GUI API version '%s'",
              m_record->Name().c_str(), GUI_API_VERSION, guiVersion.c_str());
    return false;
  }
  return true;
}

bool CActiveAEDSPAddon::GetAddonProperties()
{
  // Results are gathered in locals and stored only after the last call, so a failure halfway
  // leaves the members at their defaults.
  AEDSPAddonFeatures features{};
  std::string name;
  std::string version;
  // Moved on before each step, so that the catch-all names the call that failed.
  const char* callName = "GetAddonCapabilities()";
  try
  {
    if (m_table->GetAddonCapabilities == nullptr)
      throw 0;
    // Stricter than LogError: AE_DSP_ERROR_IGNORE_ME also ends the creation here.
    if (m_table->GetAddonCapabilities(&features) != AE_DSP_ERROR_NO_ERROR)
    {
      CLog::Log(LOGERROR,
                "ActiveAE DSP - couldn't get the capabilities for add-on '%s'. Please contact "
                "the developer of this add-on: %s",
                m_friendlyName.c_str(), m_record->Author().c_str());
      return false;
    }
    callName = "GetDSPName()";
    if (m_table->GetDSPName == nullptr)
      throw 0;
    name = Text(m_table->GetDSPName());
    callName = "GetDSPVersion()";
    if (m_table->GetDSPVersion == nullptr)
      throw 0;
    version = Text(m_table->GetDSPVersion());
  }
  catch (const VrinCommons::UncheckedException&)
  {
    throw;
  }
  catch (const VrinCommons::UncheckedException*)
  {
    throw;
  }
  catch (...)
  {
    LogException(callName);
    return false;
  }
  m_dspName = name;
  // From here on log lines show the add-on's own name. m_ready is left to Create.
  m_friendlyName = name;
  m_dspVersion = version;
  m_features = features;
  return true;
}

// The add-on's list as it builds it: an entry added twice is there twice,
// and a removal takes the first copy only.
void CActiveAEDSPAddon::AddMenuHook(const AEDSPMenuHook& hook)
{
  m_menuEntries.push_back(hook);
}

void CActiveAEDSPAddon::RemoveMenuHook(const AEDSPMenuHook& hook)
{
  // Only hookId is compared, so the other fields of hook may differ from the stored entry. An
  // unknown id changes nothing.
  const auto found = std::find_if(
      m_menuEntries.begin(), m_menuEntries.end(),
      [&hook](const AEDSPMenuHook& entry) { return entry.hookId == hook.hookId; });
  if (found != m_menuEntries.end())
    m_menuEntries.erase(found);
}

bool CActiveAEDSPAddon::HasMenuEntries(int category) const
{
  if (!m_ready)
    return false;
  // With a single entry of category 2, asking for 3 gives false; adding an entry of category 0
  // makes it true. Asking for 0 itself finds only entries of category 0.
  return std::any_of(m_menuEntries.begin(), m_menuEntries.end(), [category](const auto& entry) {
    return entry.category == category || entry.category == 0;
  });
}

void CActiveAEDSPAddon::CallMenuHook(const AEDSPMenuHook& hook, const AEDSPMenuCallData& item)
{
  // An item with category -1 is dropped here and never reaches the add-on.
  if (!m_ready || item.category == -1)
    return;
  // Guarded needs a return value, so 0 stands in for the result that is not used.
  Guarded("ActiveAE::CActiveAEDSPAddon::CallMenuHook", 0, [&](AudioDSP& table) {
    if (table.CallMenuHook == nullptr)
      throw 0;
    table.CallMenuHook(&hook, &item);
    return 0;
  });
}

// A missing entry counts as a failure inside the library.
#define AE_DSP_ENTRY(table, name) ((table).name != nullptr ? (table).name : throw 0)

int CActiveAEDSPAddon::StreamCreate(const AEDSPStreamSetup* setup, const AEDSPStreamInfo* info,
                                    AEDSPStreamHandle* handle)
{
  constexpr const char* method = "ActiveAE::CActiveAEDSPAddon::StreamCreate";
  // -1 means that no library is loaded or that the call threw. Otherwise the caller gets the
  // add-on's own code, error codes included.
  return Guarded(method, -1, [&](AudioDSP& table) {
    const int result = AE_DSP_ENTRY(table, StreamCreate)(setup, info, handle);
    if (result == AE_DSP_ERROR_NO_ERROR)
      m_inUse = true;
    LogError(result, method);
    return result;
  });
}

void CActiveAEDSPAddon::StreamDestroy(const AEDSPStreamHandle* handle)
{
  Guarded("ActiveAE::CActiveAEDSPAddon::StreamDestroy", 0, [&](AudioDSP& table) {
    AE_DSP_ENTRY(table, StreamDestroy)(handle);
    return 0;
  });
  // Placed after Guarded, so the flag is cleared even when the call failed or no library was
  // loaded.
  m_inUse = false;
}

bool CActiveAEDSPAddon::StreamIsModeSupported(const AEDSPStreamHandle* handle, int type,
                                              unsigned int modeNumber, int uniqueModeId)
{
  constexpr const char* method = "ActiveAE::CActiveAEDSPAddon::StreamIsModeSupported";
  return Guarded(method, false, [&](AudioDSP& table) {
    const int result = AE_DSP_ENTRY(table, StreamIsModeSupported)(handle, type, modeNumber,
                                                                  uniqueModeId);
    // Only AE_DSP_ERROR_NO_ERROR means supported. AE_DSP_ERROR_IGNORE_ME gives false without a log
    // line, since LogError passes over it.
    if (result == AE_DSP_ERROR_NO_ERROR)
      return true;
    LogError(result, method);
    return false;
  });
}

int CActiveAEDSPAddon::StreamInitialize(const AEDSPStreamHandle* handle,
                                        const AEDSPStreamSetup* setup)
{
  constexpr const char* method = "ActiveAE::CActiveAEDSPAddon::StreamInitialize";
  return Guarded(method, -1, [&](AudioDSP& table) {
    const int result = AE_DSP_ENTRY(table, StreamInitialize)(handle, setup);
    // The answer of LogError is not needed; the code itself goes back to the caller, who decides
    // what to do with it.
    LogError(result, method);
    return result;
  });
}

bool CActiveAEDSPAddon::InputProcess(const AEDSPStreamHandle* handle, const float** in,
                                     unsigned int frames)
{
  return Guarded("ActiveAE::CActiveAEDSPAddon::InputProcess", false, [&](AudioDSP& table) {
    // The entry's answer is read as a truth value and not as an error code, so a nonzero number
    // gives true. A false is not logged.
    return AE_DSP_ENTRY(table, InputProcess)(handle, in, frames) != 0;
  });
}

unsigned int
CActiveAEDSPAddon::InputResampleProcessNeededSamplesize(const AEDSPStreamHandle* handle)
{
  // A 0 can be the add-on's own answer or the failure value; the caller cannot tell them apart
  // here.
  return Guarded("ActiveAE::CActiveAEDSPAddon::InputResampleProcessNeededSamplesize", 0u,
                 [&](AudioDSP& table) {
                   return static_cast<unsigned int>(
                       AE_DSP_ENTRY(table, InputResampleProcessNeededSamplesize)(handle));
                 });
}

unsigned int CActiveAEDSPAddon::InputResampleProcess(const AEDSPStreamHandle* handle, float** in,
                                                     float** out, unsigned int frames)
{
  // Buffers and frame count are passed on unchanged, so the caller has to provide channel pointers
  // and space that fit.
  return Guarded("ActiveAE::CActiveAEDSPAddon::InputResampleProcess", 0u, [&](AudioDSP& table) {
    return static_cast<unsigned int>(
        AE_DSP_ENTRY(table, InputResampleProcess)(handle, in, out, frames));
  });
}

float CActiveAEDSPAddon::InputResampleGetDelay(const AEDSPStreamHandle* handle)
{
  // The failure value must be written as a float. A plain 0 would make R an int and cut a delay of
  // 0.75 down to 0.
  return Guarded("ActiveAE::CActiveAEDSPAddon::InputResampleGetDelay", 0.0f, [&](AudioDSP& table) {
    return AE_DSP_ENTRY(table, InputResampleGetDelay)(handle);
  });
}

int CActiveAEDSPAddon::InputResampleSampleRate(const AEDSPStreamHandle* handle)
{
  // Failure is -1 here, unlike the 0 of the size and process methods.
  return Guarded("ActiveAE::CActiveAEDSPAddon::InputResampleSampleRate", -1, [&](AudioDSP& table) {
    return static_cast<int>(AE_DSP_ENTRY(table, InputResampleSampleRate)(handle));
  });
}

unsigned int CActiveAEDSPAddon::PreProcessNeededSamplesize(const AEDSPStreamHandle* handle,
                                                           unsigned int mode)
{
  return Guarded("ActiveAE::CActiveAEDSPAddon::PreProcessNeededSamplesize", 0u,
                 [&](AudioDSP& table) {
                   return static_cast<unsigned int>(
                       AE_DSP_ENTRY(table, PreProcessNeededSamplesize)(handle, mode));
                 });
}

float CActiveAEDSPAddon::PreProcessGetDelay(const AEDSPStreamHandle* handle, unsigned int mode)
{
  return Guarded("ActiveAE::CActiveAEDSPAddon::PreProcessGetDelay", 0.0f, [&](AudioDSP& table) {
    return AE_DSP_ENTRY(table, PreProcessGetDelay)(handle, mode);
  });
}

unsigned int CActiveAEDSPAddon::PreProcess(const AEDSPStreamHandle* handle, unsigned int mode,
                                           float** in, float** out, unsigned int frames)
{
  return Guarded("ActiveAE::CActiveAEDSPAddon::PreProcess", 0u, [&](AudioDSP& table) {
    return static_cast<unsigned int>(
        AE_DSP_ENTRY(table, PreProcess)(handle, mode, in, out, frames));
  });
}

int CActiveAEDSPAddon::MasterProcessSetMode(const AEDSPStreamHandle* handle, int type,
                                            unsigned int modeNumber, int uniqueModeId)
{
  constexpr const char* method = "ActiveAE::CActiveAEDSPAddon::MasterProcessSetMode";
  return Guarded(method, -1, [&](AudioDSP& table) {
    const int result = AE_DSP_ENTRY(table, MasterProcessSetMode)(handle, type, modeNumber,
                                                                 uniqueModeId);
    // A refused mode is logged and the add-on keeps running; only an exception tears it down.
    LogError(result, method);
    return result;
  });
}

unsigned int CActiveAEDSPAddon::MasterProcessNeededSamplesize(const AEDSPStreamHandle* handle)
{
  return Guarded("ActiveAE::CActiveAEDSPAddon::MasterProcessNeededSamplesize", 0u,
                 [&](AudioDSP& table) {
                   return static_cast<unsigned int>(
                       AE_DSP_ENTRY(table, MasterProcessNeededSamplesize)(handle));
                 });
}

float CActiveAEDSPAddon::MasterProcessGetDelay(const AEDSPStreamHandle* handle)
{
  return Guarded("ActiveAE::CActiveAEDSPAddon::MasterProcessGetDelay", 0.0f, [&](AudioDSP& table) {
    return AE_DSP_ENTRY(table, MasterProcessGetDelay)(handle);
  });
}

int CActiveAEDSPAddon::MasterProcessGetOutChannels(const AEDSPStreamHandle* handle,
                                                   uint32_t& outFlags)
{
  // outFlags is written only by the add-on. With no library loaded it keeps the caller's value, so
  // check for -1 before using it.
  return Guarded("ActiveAE::CActiveAEDSPAddon::MasterProcessGetOutChannels", -1,
                 [&](AudioDSP& table) {
                   return static_cast<int>(
                       AE_DSP_ENTRY(table, MasterProcessGetOutChannels)(handle, &outFlags));
                 });
}

unsigned int CActiveAEDSPAddon::MasterProcess(const AEDSPStreamHandle* handle, float** in,
                                              float** out, unsigned int frames)
{
  return Guarded("ActiveAE::CActiveAEDSPAddon::MasterProcess", 0u, [&](AudioDSP& table) {
    return static_cast<unsigned int>(AE_DSP_ENTRY(table, MasterProcess)(handle, in, out, frames));
  });
}

std::string CActiveAEDSPAddon::MasterProcessGetStreamInfoString(const AEDSPStreamHandle* handle)
{
  // Asks for m_ready as well, so the string stays empty until Create has finished.
  if (!m_ready)
    return std::string();
  // The std::string() argument sets the return type. Text copies the add-on's text before the call
  // returns and turns null into an empty string.
  return Guarded("ActiveAE::CActiveAEDSPAddon::MasterProcessGetStreamInfoString", std::string(),
                 [&](AudioDSP& table) {
                   return Text(AE_DSP_ENTRY(table, MasterProcessGetStreamInfoString)(handle));
                 });
}

unsigned int CActiveAEDSPAddon::PostProcessNeededSamplesize(const AEDSPStreamHandle* handle,
                                                            unsigned int mode)
{
  return Guarded("ActiveAE::CActiveAEDSPAddon::PostProcessNeededSamplesize", 0u,
                 [&](AudioDSP& table) {
                   return static_cast<unsigned int>(
                       AE_DSP_ENTRY(table, PostProcessNeededSamplesize)(handle, mode));
                 });
}

float CActiveAEDSPAddon::PostProcessGetDelay(const AEDSPStreamHandle* handle, unsigned int mode)
{
  return Guarded("ActiveAE::CActiveAEDSPAddon::PostProcessGetDelay", 0.0f, [&](AudioDSP& table) {
    return AE_DSP_ENTRY(table, PostProcessGetDelay)(handle, mode);
  });
}

unsigned int CActiveAEDSPAddon::PostProcess(const AEDSPStreamHandle* handle, unsigned int mode,
                                            float** in, float** out, unsigned int frames)
{
  // A result of 0 may come from a failure that has just destroyed the add-on. IsReady tells
  // whether it is still there.
  return Guarded("ActiveAE::CActiveAEDSPAddon::PostProcess", 0u, [&](AudioDSP& table) {
    return static_cast<unsigned int>(
        AE_DSP_ENTRY(table, PostProcess)(handle, mode, in, out, frames));
  });
}

unsigned int
CActiveAEDSPAddon::OutputResampleProcessNeededSamplesize(const AEDSPStreamHandle* handle)
{
  return Guarded("ActiveAE::CActiveAEDSPAddon::OutputResampleProcessNeededSamplesize", 0u,
                 [&](AudioDSP& table) {
                   return static_cast<unsigned int>(
                       AE_DSP_ENTRY(table, OutputResampleProcessNeededSamplesize)(handle));
                 });
}

unsigned int CActiveAEDSPAddon::OutputResampleProcess(const AEDSPStreamHandle* handle, float** in,
                                                      float** out, unsigned int frames)
{
  return Guarded("ActiveAE::CActiveAEDSPAddon::OutputResampleProcess", 0u, [&](AudioDSP& table) {
    return static_cast<unsigned int>(
        AE_DSP_ENTRY(table, OutputResampleProcess)(handle, in, out, frames));
  });
}

float CActiveAEDSPAddon::OutputResampleGetDelay(const AEDSPStreamHandle* handle)
{
  return Guarded("ActiveAE::CActiveAEDSPAddon::OutputResampleGetDelay", 0.0f, [&](AudioDSP& table) {
    return AE_DSP_ENTRY(table, OutputResampleGetDelay)(handle);
  });
}

int CActiveAEDSPAddon::OutputResampleSampleRate(const AEDSPStreamHandle* handle)
{
  // After a failure later calls answer -1 as well, because the table is gone until the next
  // Create.
  return Guarded("ActiveAE::CActiveAEDSPAddon::OutputResampleSampleRate", -1, [&](AudioDSP& table) {
    return static_cast<int>(AE_DSP_ENTRY(table, OutputResampleSampleRate)(handle));
  });
}

#undef AE_DSP_ENTRY

} // namespace ActiveAE
