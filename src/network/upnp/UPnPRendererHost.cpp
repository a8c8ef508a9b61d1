/*
 * Describes and runs the three services of a media renderer device. Static tables of actions and
 * state variables feed the service descriptions, the starting state and the map from output
 * arguments to variables. The constructor builds that map; SetupServices then creates the services
 * and has to run before actions can be served. OnAction passes each request to Dispatch, which
 * checks it and either calls a handler or answers itself. Values stored through SetValue are
 * queued under a lock, and FlushChanges publishes them as one LastChange value per service.
 */
#include "network/upnp/UPnPRendererHost.h"

#include "compat/upnp/Didl.h"

#include <initializer_list>

namespace UPNP
{
namespace
{
// One argument of an action and the state variable it relates to. The variable has to be in the
// same service's variable table, or the service description would refer to one it does not
// declare.
struct Argument
{
  const char* name;
  const char* variable;
};

// The out list is used twice: Scpd describes it to controllers, and the constructor turns it into
// the map FillOutArguments answers from.
struct ActionSpec
{
  const char* name;
  std::vector<Argument> in;
  std::vector<Argument> out;
};

struct VariableSpec
{
  const char* name;
  const char* type;
  const char* initial;
};

const char* const SinkTypes[] = {
    "audio/mkv",         "audio/mpegurl",   "audio/mpeg",
    "audio/mpeg3",       "audio/mp3",       "audio/mp4",
    "audio/basic",       "audio/midi",      "audio/ulaw",
    "audio/ogg",         "audio/DVI4",      "audio/G722",
    "audio/G723",        "audio/G726-16",   "audio/G726-24",
    "audio/G726-32",     "audio/G726-40",   "audio/G728",
    "audio/G729",        "audio/G729D",     "audio/G729E",
    "audio/GSM",         "audio/GSM-EFR",   "audio/L8",
    "audio/L16",         "audio/LPC",       "audio/MPA",
    "audio/PCMA",        "audio/PCMU",      "audio/QCELP",
    "audio/RED",         "audio/VDVI",      "audio/ac3",
    "audio/vorbis",      "audio/speex",     "audio/flac",
    "audio/x-flac",      "audio/x-aiff",    "audio/x-pn-realaudio",
    "audio/x-realaudio", "audio/x-wav",     "audio/x-matroska",
    "audio/x-ms-wma",    "audio/x-mpegurl", "application/x-shockwave-flash",
    "application/ogg",   "application/sdp", "image/gif",
    "image/jpeg",        "image/ief",       "image/png",
    "image/tiff",        "video/avi",       "video/divx",
    "video/mpeg",        "video/fli",       "video/flv",
    "video/quicktime",   "video/vnd.vivo",  "video/vc1",
    "video/ogg",         "video/mp4",       "video/mkv",
    "video/BT656",       "video/CelB",      "video/JPEG",
    "video/H261",        "video/H263",      "video/H263-1998",
    "video/H263-2000",   "video/MPV",       "video/MP2T",
    "video/MP1S",        "video/MP2P",      "video/BMPEG",
    "video/xvid",        "video/x-divx",    "video/x-matroska",
    "video/x-mkv",       "video/x-ms-wmv",  "video/x-ms-avi",
    "video/x-flv",       "video/x-fli",     "video/x-ms-asf",
    "video/x-ms-asx",    "video/x-ms-wmx",  "video/x-ms-wvx",
    "video/x-msvideo",   "video/x-xvid"};

// Built on first use and returned by reference, like the other tables, so the references kept in
// SetupServices stay valid. LastChange is not listed, since Scpd and SetupServices add it for the
// services that use it.
const std::vector<VariableSpec>& AVTransportVariables()
{
  static const std::vector<VariableSpec> variables = {
      {"TransportState", "string", "NO_MEDIA_PRESENT"},
      {"TransportStatus", "string", "OK"},
      {"PlaybackStorageMedium", "string", "NONE"},
      {"RecordStorageMedium", "string", "NOT_IMPLEMENTED"},
      {"PossiblePlaybackStorageMedia", "string", "NONE,NETWORK,HDD,CD-DA,UNKNOWN"},
      {"PossibleRecordStorageMedia", "string", "NOT_IMPLEMENTED"},
      {"CurrentPlayMode", "string", "NORMAL"},
      {"TransportPlaySpeed", "string", "1"},
      {"RecordMediumWriteStatus", "string", "NOT_IMPLEMENTED"},
      {"CurrentRecordQualityMode", "string", "NOT_IMPLEMENTED"},
      {"PossibleRecordQualityModes", "string", "NOT_IMPLEMENTED"},
      {"NumberOfTracks", "ui4", "0"},
      {"CurrentTrack", "ui4", "0"},
      {"CurrentTrackDuration", "string", "00:00:00"},
      {"CurrentMediaDuration", "string", "00:00:00"},
      {"CurrentTrackMetaData", "string", ""},
      {"CurrentTrackURI", "string", ""},
      {"AVTransportURI", "string", ""},
      {"AVTransportURIMetaData", "string", ""},
      {"NextAVTransportURI", "string", "NOT_IMPLEMENTED"},
      {"NextAVTransportURIMetaData", "string", "NOT_IMPLEMENTED"},
      {"RelativeTimePosition", "string", "00:00:00"},
      {"AbsoluteTimePosition", "string", "00:00:00"},
      {"RelativeCounterPosition", "i4", "2147483647"},
      {"AbsoluteCounterPosition", "i4", "2147483647"},
      {"CurrentTransportActions", "string", "Play,Pause,Stop,Seek,Next,Previous"},
      {"A_ARG_TYPE_SeekMode", "string", "REL_TIME"},
      {"A_ARG_TYPE_SeekTarget", "string", ""},
      {"A_ARG_TYPE_InstanceID", "ui4", "0"},
  };
  return variables;
}

// Action names have to stay unique over all three services, because m_outputs is keyed by name
// alone and a repeated name would gather the outputs of both. An action added here also needs a
// branch in Dispatch unless its name starts with Get; otherwise it is answered with error 401.
const std::vector<ActionSpec>& AVTransportActions()
{
  static const Argument instance{"InstanceID", "A_ARG_TYPE_InstanceID"};
  static const std::vector<ActionSpec> actions = {
      {"SetAVTransportURI",
       {instance,
        {"CurrentURI", "AVTransportURI"},
        {"CurrentURIMetaData", "AVTransportURIMetaData"}},
       {}},
      {"SetNextAVTransportURI",
       {instance,
        {"NextURI", "NextAVTransportURI"},
        {"NextURIMetaData", "NextAVTransportURIMetaData"}},
       {}},
      {"GetMediaInfo",
       {instance},
       {{"NrTracks", "NumberOfTracks"},
        {"MediaDuration", "CurrentMediaDuration"},
        {"CurrentURI", "AVTransportURI"},
        {"CurrentURIMetaData", "AVTransportURIMetaData"},
        {"NextURI", "NextAVTransportURI"},
        {"NextURIMetaData", "NextAVTransportURIMetaData"},
        {"PlayMedium", "PlaybackStorageMedium"},
        {"RecordMedium", "RecordStorageMedium"},
        {"WriteStatus", "RecordMediumWriteStatus"}}},
      {"GetTransportInfo",
       {instance},
       {{"CurrentTransportState", "TransportState"},
        {"CurrentTransportStatus", "TransportStatus"},
        {"CurrentSpeed", "TransportPlaySpeed"}}},
      {"GetPositionInfo",
       {instance},
       {{"Track", "CurrentTrack"},
        {"TrackDuration", "CurrentTrackDuration"},
        {"TrackMetaData", "CurrentTrackMetaData"},
        {"TrackURI", "CurrentTrackURI"},
        {"RelTime", "RelativeTimePosition"},
        {"AbsTime", "AbsoluteTimePosition"},
        {"RelCount", "RelativeCounterPosition"},
        {"AbsCount", "AbsoluteCounterPosition"}}},
      {"GetDeviceCapabilities",
       {instance},
       {{"PlayMedia", "PossiblePlaybackStorageMedia"},
        {"RecMedia", "PossibleRecordStorageMedia"},
        {"RecQualityModes", "PossibleRecordQualityModes"}}},
      {"GetTransportSettings",
       {instance},
       {{"PlayMode", "CurrentPlayMode"}, {"RecQualityMode", "CurrentRecordQualityMode"}}},
      {"Stop", {instance}, {}},
      {"Play", {instance, {"Speed", "TransportPlaySpeed"}}, {}},
      {"Pause", {instance}, {}},
      {"Seek",
       {instance, {"Unit", "A_ARG_TYPE_SeekMode"}, {"Target", "A_ARG_TYPE_SeekTarget"}},
       {}},
      {"Next", {instance}, {}},
      {"Previous", {instance}, {}},
      {"SetPlayMode", {instance, {"NewPlayMode", "CurrentPlayMode"}}, {}},
      {"GetCurrentTransportActions", {instance}, {{"Actions", "CurrentTransportActions"}}},
  };
  return actions;
}

const std::vector<VariableSpec>& RenderingControlVariables()
{
  static const std::vector<VariableSpec> variables = {
      {"PresetNameList", "string", "FactoryDefaults"},
      {"Mute", "boolean", "0"},
      {"Volume", "ui2", "100"},
      {"VolumeDB", "i2", "0"},
      {"A_ARG_TYPE_Channel", "string", "Master"},
      {"A_ARG_TYPE_InstanceID", "ui4", "0"},
      {"A_ARG_TYPE_PresetName", "string", "FactoryDefaults"},
  };
  return variables;
}

// For GetVolumeDBRange both outputs relate to VolumeDB, whose one value cannot be both ends of a
// range, so Dispatch answers that action itself.
const std::vector<ActionSpec>& RenderingControlActions()
{
  static const Argument instance{"InstanceID", "A_ARG_TYPE_InstanceID"};
  static const Argument channel{"Channel", "A_ARG_TYPE_Channel"};
  static const std::vector<ActionSpec> actions = {
      {"ListPresets", {instance}, {{"CurrentPresetNameList", "PresetNameList"}}},
      {"SelectPreset", {instance, {"PresetName", "A_ARG_TYPE_PresetName"}}, {}},
      {"GetMute", {instance, channel}, {{"CurrentMute", "Mute"}}},
      {"SetMute", {instance, channel, {"DesiredMute", "Mute"}}, {}},
      {"GetVolume", {instance, channel}, {{"CurrentVolume", "Volume"}}},
      {"SetVolume", {instance, channel, {"DesiredVolume", "Volume"}}, {}},
      {"GetVolumeDB", {instance, channel}, {{"CurrentVolume", "VolumeDB"}}},
      {"SetVolumeDB", {instance, channel, {"DesiredVolume", "VolumeDB"}}, {}},
      {"GetVolumeDBRange",
       {instance, channel},
       {{"MinValue", "VolumeDB"}, {"MaxValue", "VolumeDB"}}},
  };
  return actions;
}

const std::vector<VariableSpec>& ConnectionManagerVariables()
{
  static const std::vector<VariableSpec> variables = {
      {"SourceProtocolInfo", "string", ""},
      {"SinkProtocolInfo", "string", ""},
      {"CurrentConnectionIDs", "string", "0"},
      {"A_ARG_TYPE_ConnectionStatus", "string", "OK"},
      {"A_ARG_TYPE_ConnectionManager", "string", ""},
      {"A_ARG_TYPE_Direction", "string", "Input"},
      {"A_ARG_TYPE_ProtocolInfo", "string", ""},
      {"A_ARG_TYPE_ConnectionID", "i4", "0"},
      {"A_ARG_TYPE_AVTransportID", "i4", "0"},
      {"A_ARG_TYPE_RcsID", "i4", "0"},
  };
  return variables;
}

// None of these actions takes an InstanceID, so Dispatch leaves this service out of its instance
// check.
const std::vector<ActionSpec>& ConnectionManagerActions()
{
  static const std::vector<ActionSpec> actions = {
      {"GetProtocolInfo", {}, {{"Source", "SourceProtocolInfo"}, {"Sink", "SinkProtocolInfo"}}},
      {"GetCurrentConnectionIDs", {}, {{"ConnectionIDs", "CurrentConnectionIDs"}}},
      {"GetCurrentConnectionInfo",
       {{"ConnectionID", "A_ARG_TYPE_ConnectionID"}},
       {{"RcsID", "A_ARG_TYPE_RcsID"},
        {"AVTransportID", "A_ARG_TYPE_AVTransportID"},
        {"ProtocolInfo", "A_ARG_TYPE_ProtocolInfo"},
        {"PeerConnectionManager", "A_ARG_TYPE_ConnectionManager"},
        {"PeerConnectionID", "A_ARG_TYPE_ConnectionID"},
        {"Direction", "A_ARG_TYPE_Direction"},
        {"Status", "A_ARG_TYPE_ConnectionStatus"}}},
  };
  return actions;
}

// The evented variables: LastChange of the two AV services, and the
// connection manager's own.
bool IsEventedDirectly(const std::string& type, const std::string& name)
{
  return type == CUPnPRendererHost::ConnectionManagerType &&
         (name == "SourceProtocolInfo" || name == "SinkProtocolInfo" ||
          name == "CurrentConnectionIDs");
}

// What LastChange carries: every variable but the positions and the
// argument types.
bool InLastChange(const std::string& type, const std::string& name)
{
  // rfind with position 0 tests for the prefix only. Names not ruled out here pass, LastChange
  // included, so that variable must be set on the service itself and not through SetValue, which
  // would queue it for its own document.
  if (type == CUPnPRendererHost::ConnectionManagerType || name.rfind("A_ARG_TYPE_", 0) == 0)
    return false;
  return name != "RelativeTimePosition" && name != "AbsoluteTimePosition" &&
         name != "RelativeCounterPosition" && name != "AbsoluteCounterPosition";
}

// Joins the table texts without escaping, so they must not hold XML special characters.
// Controllers learn from the result which actions exist and which variables send events.
std::string Scpd(const std::string& type, const std::vector<ActionSpec>& actions,
                 const std::vector<VariableSpec>& variables, bool lastChange)
{
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<scpd xmlns=\"urn:schemas-upnp-org:service-1-0\">"
                    "<specVersion><major>1</major><minor>0</minor></specVersion><actionList>";
  // Appends to xml by reference, once per direction; the in arguments come first, as UPnP service
  // descriptions require.
  auto arguments = [&xml](const std::vector<Argument>& list, const char* direction) {
    for (const Argument& argument : list)
      xml += std::string("<argument><name>") + argument.name + "</name><direction>" + direction +
             "</direction><relatedStateVariable>" + argument.variable +
             "</relatedStateVariable></argument>";
  };
  for (const ActionSpec& action : actions)
  {
    xml += std::string("<action><name>") + action.name + "</name><argumentList>";
    arguments(action.in, "in");
    arguments(action.out, "out");
    xml += "</argumentList></action>";
  }
  xml += "</actionList><serviceStateTable>";
  if (lastChange)
    xml += "<stateVariable sendEvents=\"yes\"><name>LastChange</name>"
           "<dataType>string</dataType></stateVariable>";
  for (const VariableSpec& variable : variables)
    xml += std::string("<stateVariable sendEvents=\"") +
           (IsEventedDirectly(type, variable.name) ? "yes" : "no") + "\"><name>" + variable.name +
           "</name><dataType>" + variable.type + "</dataType></stateVariable>";
  xml += "</serviceStateTable></scpd>\n";
  return xml;
}

std::string EscapeAttribute(const std::string& text)
{
  std::string out;
  PLT_Didl::AppendEscaped(out, text);
  return out;
}
} // namespace

CUPnPRendererHost::CUPnPRendererHost(const std::string& friendlyName, const std::string& uuid,
                                     unsigned int port)
    : PLT_DeviceHost("urn:schemas-upnp-org:device:MediaRenderer:1", friendlyName, uuid, port)
{
  // Collects the outputs of all three tables. An action without outputs gets an empty entry, which
  // FillOutArguments treats as success with nothing to add. The code here only reads the map
  // afterwards, so it needs no lock.
  for (const auto* actions :
       {&AVTransportActions(), &RenderingControlActions(), &ConnectionManagerActions()})
  {
    for (const ActionSpec& action : *actions)
    {
      auto& outputs = m_outputs[action.name];
      for (const Argument& argument : action.out)
        outputs.emplace_back(argument.name, argument.variable);
    }
  }
}

std::string CUPnPRendererHost::SinkProtocolInfo()
{
  // Two wildcard entries come first, then one such as ",http-get:*:audio/mkv:*" for each type.
  // GetProtocolInfo answers from the state variable of the same name, which starts empty, so this
  // list has to be stored there to reach a controller.
  std::string info = "http-get:*:*:*,vrin-get:*:*:*";
  for (const char* type : SinkTypes)
    info += std::string(",http-get:*:") + type + ":*";
  return info;
}

// Stops at the first service that cannot be added and returns its error; the ones added before it
// are not taken back here.
int CUPnPRendererHost::SetupServices()
{
  struct Kind
  {
    const char* type;
    const char* id;
    const char* name;
    const std::vector<ActionSpec>& actions;
    const std::vector<VariableSpec>& variables;
    bool lastChange;
  };
  const Kind kinds[] = {
      {AVTransportType, "urn:upnp-org:serviceId:AVTransport", "AVTransport", AVTransportActions(),
       AVTransportVariables(), true},
      {RenderingControlType, "urn:upnp-org:serviceId:RenderingControl", "RenderingControl",
       RenderingControlActions(), RenderingControlVariables(), true},
      {ConnectionManagerType, "urn:upnp-org:serviceId:ConnectionManager", "ConnectionManager",
       ConnectionManagerActions(), ConnectionManagerVariables(), false},
  };
  for (const Kind& kind : kinds)
  {
    auto service = std::make_shared<PLT_Service>(
        kind.type, kind.id, kind.name,
        Scpd(kind.type, kind.actions, kind.variables, kind.lastChange));
    std::vector<std::pair<std::string, std::string>> initial;
    for (const VariableSpec& variable : kind.variables)
    {
      // Set on the service directly, so nothing enters m_changes and the first action's LastChange
      // does not repeat the starting state.
      service->SetStateVariable(variable.name, variable.initial);
      if (InLastChange(kind.type, variable.name))
        initial.emplace_back(variable.name, variable.initial);
    }
    // A new subscriber's first event holds the whole starting state.
    if (kind.lastChange)
      service->SetStateVariable("LastChange", LastChangeDocument(kind.type, initial));
    const int result = AddService(service);
    if (result != NPT_SUCCESS)
      return result;
  }
  return NPT_SUCCESS;
}

// The new value is readable at once; only its event waits in m_changes for FlushChanges. OnAction
// flushes after each action, so code that sets values outside an action has to flush as well, or
// the event waits for the next one.
int CUPnPRendererHost::SetValue(PLT_Service& service, const std::string& name,
                                const std::string& value)
{
  std::string old;
  const bool known = service.GetStateVariableValue(name, old) == NPT_SUCCESS;
  const int result = service.SetStateVariable(name, value);
  // Nothing is queued for a failed write, an unchanged value or a variable kept out of LastChange.
  // A name whose old value could not be read counts as changed.
  if (result != NPT_SUCCESS || (known && old == value) ||
      !InLastChange(service.GetServiceType(), name))
    return result;
  std::lock_guard lock(m_changesLock);
  auto& changes = m_changes[&service];
  // One entry per name: if TransportState goes to PLAYING and then STOPPED before a flush, the
  // entry keeps its place and holds STOPPED. No element name is therefore repeated in the event.
  for (auto& change : changes)
  {
    if (change.first == name)
    {
      change.second = value;
      return result;
    }
  }
  changes.emplace_back(name, value);
  return result;
}

int CUPnPRendererHost::GetValue(PLT_Service& service, const std::string& name,
                                std::string& value) const
{
  return service.GetStateVariableValue(name, value);
}

void CUPnPRendererHost::FlushChanges()
{
  std::map<PLT_Service*, std::vector<std::pair<std::string, std::string>>> changes;
  {
    // The queue is swapped out under the lock and published after its release, so the lock is not
    // held during SetStateVariable. A value set meanwhile on another thread goes into the emptied
    // map and out with the next flush.
    std::lock_guard lock(m_changesLock);
    changes.swap(m_changes);
  }
  for (auto& [service, list] : changes)
  {
    // Written straight to the service, since SetValue would queue LastChange itself as a change.
    if (!list.empty())
      service->SetStateVariable("LastChange", LastChangeDocument(service->GetServiceType(), list));
  }
}

// With Volume 40 and Mute 0 the result is one element for instance 0 that holds a Volume and a
// Mute element, each with channel Master and its val. A transport variable gets val alone.
std::string CUPnPRendererHost::LastChangeDocument(
    const std::string& serviceType, const std::vector<std::pair<std::string, std::string>>& changes)
{
  const bool rendering = serviceType == RenderingControlType;
  // The namespace ends in RCS/ for rendering control and AVT/ for any other type, so a third
  // service using LastChange would need its own case here.
  std::string xml = std::string("<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/") +
                    (rendering ? "RCS/" : "AVT/") + "\"><InstanceID val=\"0\">";
  for (const auto& [name, value] : changes)
  {
    xml += "<" + name;
    if (rendering && (name == "Volume" || name == "VolumeDB" || name == "Mute"))
      xml += " channel=\"Master\"";
    // Values have to be escaped: AVTransportURIMetaData can hold a whole DIDL-Lite document, whose
    // quotes would end the attribute. Names go in as they are and so must be valid element names.
    xml += " val=\"" + EscapeAttribute(value) + "\"/>";
  }
  xml += "</InstanceID></Event>";
  return xml;
}

// Copies state variables into the reply by the table: for GetPositionInfo, RelTime gets the value
// of RelativeTimePosition. The first variable that cannot be read ends the work with that error,
// leaving the arguments set so far.
int CUPnPRendererHost::FillOutArguments(PLT_Service& service, PLT_Action& action) const
{
  const auto found = m_outputs.find(action.GetName());
  if (found == m_outputs.end())
    return NPT_SUCCESS;
  for (const auto& [argument, variable] : found->second)
  {
    std::string value;
    const int result = service.GetStateVariableValue(variable, value);
    if (result != NPT_SUCCESS)
      return result;
    action.SetArgumentValue(argument, value);
  }
  return NPT_SUCCESS;
}

int CUPnPRendererHost::OnAction(PLT_Service& service, PLT_Action& action,
                                const PLT_HttpRequestContext&)
{
  const int result = Dispatch(service, action);
  // Runs after failures too, because a handler may have stored values before it gave up. However
  // many values an action changes, each service gets one LastChange for them.
  FlushChanges();
  return result;
}

// The instance is checked first, then come the actions with their own handling, then the general
// answer from state variables, and last error 401. A Get action that needs special handling has to
// be caught before the general answer.
int CUPnPRendererHost::Dispatch(PLT_Service& service, PLT_Action& action)
{
  const std::string& type = service.GetServiceType();
  const std::string& name = action.GetName();
  // Compared as text, so "0" passes and "00" does not.
  if (type != ConnectionManagerType && action.GetArgumentValue("InstanceID") != "0")
  {
    action.SetError(718, "Not valid InstanceID");
    return NPT_FAILURE;
  }
  if (type == AVTransportType)
  {
    // An AVTransport action not named in this chain falls through to the Get test at the end, so
    // GetMediaInfo and its like need no branch.
    if (name == "Next")
      return OnNext(action);
    if (name == "Pause")
      return OnPause(action);
    if (name == "Play")
      return OnPlay(action);
    if (name == "Previous")
      return OnPrevious(action);
    if (name == "Seek")
      return OnSeek(action);
    if (name == "Stop")
      return OnStop(action);
    if (name == "SetAVTransportURI")
      return OnSetAVTransportURI(action);
    if (name == "SetNextAVTransportURI")
      return OnSetNextAVTransportURI(action);
    if (name == "SetPlayMode")
    {
      // NORMAL is the one mode accepted. Storing it when it is already set queues no event, as
      // SetValue sees no change.
      if (action.GetArgumentValue("NewPlayMode") != "NORMAL")
      {
        action.SetError(712, "Play mode not supported");
        return NPT_FAILURE;
      }
      return SetValue(service, "CurrentPlayMode", "NORMAL");
    }
  }
  else if (type == RenderingControlType)
  {
    if (name == "SetVolume")
      return OnSetVolume(action);
    if (name == "SetMute")
      return OnSetMute(action);
    if (name == "SetVolumeDB")
      return NPT_FAILURE;
    if (name == "SelectPreset")
    {
      if (action.GetArgumentValue("PresetName") != "FactoryDefaults")
      {
        action.SetError(701, "Invalid Name");
        return NPT_FAILURE;
      }
      return NPT_SUCCESS;
    }
    if (name == "GetVolumeDBRange")
    {
      // The ends of the VolumeDB the volume percentages give.
      action.SetArgumentValue("MinValue", "-153");
      action.SetArgumentValue("MaxValue", "15206");
      return NPT_SUCCESS;
    }
  }
  else if (name == "GetCurrentConnectionInfo")
  {
    // Connection 0 is the only one accepted, matching the starting value of CurrentConnectionIDs.
    // The reply is written out here because PeerConnectionID is -1, while the table relates it to
    // A_ARG_TYPE_ConnectionID, which starts as 0.
    if (action.GetArgumentValue("ConnectionID") != "0")
    {
      action.SetError(706, "Invalid connection reference");
      return NPT_FAILURE;
    }
    action.SetArgumentValue("RcsID", "0");
    action.SetArgumentValue("AVTransportID", "0");
    action.SetArgumentValue("ProtocolInfo", "");
    action.SetArgumentValue("PeerConnectionManager", "");
    action.SetArgumentValue("PeerConnectionID", "-1");
    action.SetArgumentValue("Direction", "Input");
    action.SetArgumentValue("Status", "OK");
    return NPT_SUCCESS;
  }
  // The general case for reading actions; ListPresets is named apart because it reads state
  // without starting with Get.
  if (name.rfind("Get", 0) == 0 || name == "ListPresets")
    return FillOutArguments(service, action);
  action.SetError(401, "Invalid Action");
  return NPT_FAILURE;
}
} // namespace UPNP
