/*
 * Holds the hand-written part of the JSON-RPC service description as JSON texts: types, methods
 * and notifications. CRpcCore::Initialize walks the three lists in that order, after the built
 * enumerations, and puts braces around each text that does not already begin with one before
 * giving it to the registry. Each function returns a reference to its own static list, made on the
 * first call and shared by all later ones. Nothing here parses the JSON, so a slip in a text does
 * not stop the build and shows only when the registry reads it.
 */
#include "jsonrpc/ServiceDescription.h"

// The fixed texts of the service description. A text names only types added
// before it or built: one that names a type still missing waits in the
// registry until that type arrives.

namespace JSONRPC
{

// Three types, each placed after those it needs. "Optional.Boolean" accepts null as well as true
// and false and defaults to null, so a flag that was left out can be told from one set to false;
// "JSONRPC.SetConfiguration" uses it for its parameters. "Configuration.Notifications" is the full
// state instead: every flag is a required boolean and no other property is allowed.
// "Configuration" wraps it by "$ref" and therefore comes last. Both configuration methods return
// "Configuration", so a change to its flags changes the answer of both.
const std::vector<const char*>& CServiceDescription::TypeTexts()
{
  // The compiler joins neighbouring literals into one, so an entry ends only at a comma outside
  // the quotes. The last entry here is three literals but one pointer in the list. Dropping the
  // comma after an entry would glue two definitions into one text, and adding one between two
  // pieces would cut a definition in half; both would still compile. The commas of the JSON itself
  // are inside the raw literals and must be kept at the breaks, as in the piece that ends with
  // "required": true}, and a space.
  static const std::vector<const char*> texts{
      R"("Optional.Boolean": {"type": ["null", "boolean"], "default": null})",
      R"("Configuration.Notifications": {"type": "object", )"
      R"("properties": {"Player": {"type": "boolean", "required": true}, )"
      R"("Playlist": {"type": "boolean", "required": true}, "GUI": {"type": "boolean", )"
      R"("required": true}, "System": {"type": "boolean", "required": true}, )"
      R"("VideoLibrary": {"type": "boolean", "required": true}, )"
      R"("AudioLibrary": {"type": "boolean", "required": true}, )"
      R"("Application": {"type": "boolean", "required": true}, "Input": {"type": "boolean", )"
      R"("required": true}, "PVR": {"type": "boolean", "required": true}, )"
      R"("Other": {"type": "boolean", "required": true}}, "additionalProperties": false})",
      R"("Configuration": {"type": "object", )"
      R"("properties": {"notifications": {"$ref": "Configuration.Notifications", )"
      R"("required": true}}, "required": true})",
  };
  // A static local is initialised once even if several threads make the first call together, and
  // it lasts until the program exits. Callers get the list itself, not a copy, and the const keeps
  // them from changing it for one another.
  return texts;
}

// The name at the start of each text is also the key to its code: Initialize takes what stands
// between the first two quotes, such as JSONRPC.Ping, and looks it up in CMethodHandlerMap. A
// method without a handler there is left out of the description and only named in a log line, so a
// name changed here must be changed where the handler is registered too. The text has to begin
// with the quote itself: with a space in front no name is found, and the text goes to the registry
// with a null handler.
const std::vector<const char*>& CServiceDescription::MethodTexts()
{
  // Apart from its parameters and result, each method states what it asks of the connection and of
  // the client. Most need a transport with "Response" and a client with "ReadData". The two
  // configuration methods ask for "Announcing" instead, as they deal with the notifications a
  // client receives, and "JSONRPC.SetConfiguration" also needs "ControlNotify" because it changes
  // them. Parameters stand in an array, so their order belongs to the definition. A default fills
  // in for a missing one: "JSONRPC.Introspect" called with nothing gives descriptions, no
  // metadata, and filters by transport.
  static const std::vector<const char*> texts{
      R"("JSONRPC.Introspect": {"type": "method", )"
      R"("description": "Enumerates all actions and descriptions", "transport": "Response", )"
      R"("permission": "ReadData", "params": [{"name": "getdescriptions", "type": "boolean", )"
      R"("default": true}, {"name": "getmetadata", "type": "boolean", "default": false}, )"
      R"({"name": "filterbytransport", "type": "boolean", "default": true}, {"name": "filter", )"
      R"("type": "object", "properties": {"id": {"type": "string", "required": true, )"
      R"("description": "Name of a namespace, method or type"}, "type": {"type": "string", )"
      R"("enum": ["method", "namespace", "type", "notification"], "required": true, )"
      R"("description": "Type of the given name"}, "getreferences": {"type": "boolean", )"
      R"("default": true, )"
      R"("description": "Whether or not to print the schema for referenced types"}}}], )"
      R"("returns": {"type": "object"}})",
      R"("JSONRPC.Version": {"type": "method", )"
      R"("description": "Retrieve the JSON-RPC protocol version.", "transport": "Response", )"
      R"("permission": "ReadData", "params": [], "returns": {"type": "object", )"
      R"("properties": {"version": {"type": "object", )"
      R"("properties": {"major": {"type": "integer", "required": true, "minimum": 0, )"
      R"("description": "Bumped on backwards incompatible changes to the API definition"}, )"
      R"("minor": {"type": "integer", "required": true, "minimum": 0, )"
      R"("description": "Bumped on backwards compatible additions/changes to the API definition"})"
      R"(, "patch": {"type": "integer", "required": true, "minimum": 0, )"
      R"("description": "Bumped on any changes to the internal implementation but not to the API )"
      R"(definition"}}, "required": true}}}})",
      R"("JSONRPC.Permission": {"type": "method", )"
      R"("description": "Retrieve the clients permissions", "transport": "Response", )"
      R"("permission": "ReadData", "params": [], "returns": {"type": "object", )"
      R"("properties": {"ReadData": {"type": "boolean", "required": true}, )"
      R"("ControlPlayback": {"type": "boolean", "required": true}, )"
      R"("ControlNotify": {"type": "boolean", "required": true}, )"
      R"("ControlPower": {"type": "boolean", "required": true}, )"
      R"("UpdateData": {"type": "boolean", "required": true}, "RemoveData": {"type": "boolean", )"
      R"("required": true}, "Navigate": {"type": "boolean", "required": true}, )"
      R"("WriteFile": {"type": "boolean", "required": true}, )"
      R"("ControlSystem": {"type": "boolean", "required": true}, )"
      R"("ControlGUI": {"type": "boolean", "required": true}, "ManageAddon": {"type": "boolean", )"
      R"("required": true}, "ExecuteAddon": {"type": "boolean", "required": true}, )"
      R"("ControlPVR": {"type": "boolean", "required": true}}}})",
      R"("JSONRPC.Ping": {"type": "method", "description": "Ping responder", )"
      R"("transport": "Response", "permission": "ReadData", "params": [], )"
      R"("returns": {"type": "string"}})",
      R"("JSONRPC.GetConfiguration": {"type": "method", )"
      R"("description": "Get client-specific configurations", "transport": "Announcing", )"
      R"("permission": "ReadData", "params": [], "returns": {"$ref": "Configuration"}})",
      R"("JSONRPC.SetConfiguration": {"type": "method", )"
      R"("description": "Change the client-specific configuration", "transport": "Announcing", )"
      R"("permission": "ControlNotify", "params": [{"name": "notifications", "type": "object", )"
      R"("properties": {"Player": {"$ref": "Optional.Boolean"}, )"
      R"("Playlist": {"$ref": "Optional.Boolean"}, "GUI": {"$ref": "Optional.Boolean"}, )"
      R"("System": {"$ref": "Optional.Boolean"}, "AudioLibrary": {"$ref": "Optional.Boolean"}, )"
      R"("VideoLibrary": {"$ref": "Optional.Boolean"}, )"
      R"("Application": {"$ref": "Optional.Boolean"}, "Input": {"$ref": "Optional.Boolean"}, )"
      R"("Other": {"$ref": "Optional.Boolean"}}}], "returns": {"$ref": "Configuration"}})",
      R"("JSONRPC.NotifyAll": {"type": "method", )"
      R"("description": "Notify all other connected clients", "transport": "Response", )"
      R"("permission": "ReadData", "params": [{"name": "sender", "type": "string", )"
      R"("required": true}, {"name": "message", "type": "string", "required": true}, )"
      R"({"name": "data", "type": "any", "default": null}], "returns": {"type": "any"}})",
  };
  // The order of the list is the order in which methods are added, and also that of the names in
  // the log line about missing handlers. If only "JSONRPC.Ping" and "JSONRPC.NotifyAll" had none,
  // the line would count 2 and read "JSONRPC.Ping, JSONRPC.NotifyAll". The pointers refer to
  // string literals, which exist for the whole run, so a caller may keep them but must not free
  // them.
  return texts;
}

// Notifications are kept as written: nothing checks a value against them.
const std::vector<const char*>& CServiceDescription::NotificationTexts()
{
  // The texts share one form: "sender" first, then "data", and "returns" null. An event with
  // nothing to tell, such as "System.OnSleep", still lists "data", with the type null.
  // "Notifications.Library.Audio.Type" and its video counterpart are named by an "id" inside the
  // "OnUpdate" text of their library and used by "$ref" in "OnRemove", so rename them in both
  // places. Literals may break in the middle of a word, as in "chan" and "ged", so a search for a
  // whole sentence can miss. A closing parenthesis directly before a quote would end a raw literal
  // early; "item(s) or" is fine because a space follows.
  static const std::vector<const char*> texts{
      R"("Player.OnPlay": {"type": "notification", )"
      R"("description": "Playback of a media item has been started or the playback speed has chan)"
      R"(ged. If there is no ID available extra information will be provided.", )"
      R"("params": [{"name": "sender", "type": "string", "required": true}, {"name": "data", )"
      R"("$ref": "Player.Notifications.Data", "required": true}], "returns": null})",
      R"("Player.OnPause": {"type": "notification", )"
      R"("description": "Playback of a media item has been paused. If there is no ID available ex)"
      R"(tra information will be provided.", "params": [{"name": "sender", "type": "string", )"
      R"("required": true}, {"name": "data", "$ref": "Player.Notifications.Data", )"
      R"("required": true}], "returns": null})",
      R"("Player.OnStop": {"type": "notification", )"
      R"("description": "Playback of a media item has been stopped. If there is no ID available e)"
      R"(xtra information will be provided.", "params": [{"name": "sender", "type": "string", )"
      R"("required": true}, {"name": "data", "type": "object", )"
      R"("properties": {"item": {"$ref": "Notifications.Item"}, "end": {"type": "boolean", )"
      R"("required": true, )"
      R"("description": "Whether the player has reached the end of the playable item(s) or not"}})"
      R"(, "required": true}], "returns": null})",
      R"("Player.OnSpeedChanged": {"type": "notification", )"
      R"("description": "Speed of the playback of a media item has been changed. If there is no I)"
      R"(D available extra information will be provided.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", )"
      R"("$ref": "Player.Notifications.Data", "required": true}], "returns": null})",
      R"("Player.OnSeek": {"type": "notification", )"
      R"("description": "The playback position has been changed. If there is no ID available extr)"
      R"(a information will be provided.", "params": [{"name": "sender", "type": "string", )"
      R"("required": true}, {"name": "data", "type": "object", )"
      R"("properties": {"item": {"$ref": "Notifications.Item"}, )"
      R"("player": {"$ref": "Player.Notifications.Player.Seek", "required": true}}, )"
      R"("required": true}], "returns": null})",
      R"("Player.OnPropertyChanged": {"type": "notification", )"
      R"("description": "A property of the playing items has changed.", )"
      R"("params": [{"name": "sender", "type": "string", "required": true}, {"name": "data", )"
      R"("type": "object", "properties": {"property": {"$ref": "Player.Property.Value"}, )"
      R"("player": {"$ref": "Player.Notifications.Player", "required": true}}, )"
      R"("required": true}], "returns": null})",
      R"("Playlist.OnAdd": {"type": "notification", )"
      R"("description": "A playlist item has been added.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "object", )"
      R"("properties": {"playlistid": {"$ref": "Playlist.Id", "required": true}, )"
      R"("item": {"$ref": "Notifications.Item"}, "position": {"$ref": "Playlist.Position"}}, )"
      R"("required": true}], "returns": null})",
      R"("Playlist.OnRemove": {"type": "notification", )"
      R"("description": "A playlist item has been removed.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "object", )"
      R"("properties": {"playlistid": {"$ref": "Playlist.Id", "required": true}, )"
      R"("position": {"$ref": "Playlist.Position"}}, "required": true}], "returns": null})",
      R"("Playlist.OnClear": {"type": "notification", )"
      R"("description": "A playlist item has been cleared.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "object", )"
      R"("properties": {"playlistid": {"$ref": "Playlist.Id", "required": true}}, )"
      R"("required": true}], "returns": null})",
      R"("AudioLibrary.OnUpdate": {"type": "notification", )"
      R"("description": "An audio item has been updated.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "object", )"
      R"("properties": {"id": {"$ref": "Library.Id", "required": true}, )"
      R"("type": {"type": "string", "enum": ["song"], "required": true, )"
      R"("id": "Notifications.Library.Audio.Type"}, "transaction": {"$ref": "Optional.Boolean", )"
      R"("description": "True if the update is being performed within a transaction."}}, )"
      R"("required": true}], "returns": null})",
      R"("AudioLibrary.OnRemove": {"type": "notification", )"
      R"("description": "An audio item has been removed.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "object", )"
      R"("properties": {"id": {"$ref": "Library.Id", "required": true}, )"
      R"("type": {"$ref": "Notifications.Library.Audio.Type", "required": true}, )"
      R"("transaction": {"$ref": "Optional.Boolean", )"
      R"("description": "True if the removal is being performed within a transaction."}}, )"
      R"("required": true}], "returns": null})",
      R"("AudioLibrary.OnScanStarted": {"type": "notification", )"
      R"("description": "An audio library scan has started.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "null", )"
      R"("required": true}], "returns": null})",
      R"("AudioLibrary.OnScanFinished": {"type": "notification", )"
      R"("description": "Scanning the audio library has been finished.", )"
      R"("params": [{"name": "sender", "type": "string", "required": true}, {"name": "data", )"
      R"("type": "null", "required": true}], "returns": null})",
      R"("AudioLibrary.OnCleanStarted": {"type": "notification", )"
      R"("description": "An audio library clean operation has started.", )"
      R"("params": [{"name": "sender", "type": "string", "required": true}, {"name": "data", )"
      R"("type": "null", "required": true}], "returns": null})",
      R"("AudioLibrary.OnCleanFinished": {"type": "notification", )"
      R"("description": "The audio library has been cleaned.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "null", )"
      R"("required": true}], "returns": null})",
      R"("AudioLibrary.OnExport": {"type": "notification", )"
      R"("description": "An audio library export has finished.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "object", )"
      R"("properties": {"file": {"type": "string", "required": false, "default": ""}, )"
      R"("failcount": {"type": "integer", "required": false, "default": 0, "minimum": 0}}, )"
      R"("required": false}], "returns": null})",
      R"("VideoLibrary.OnUpdate": {"type": "notification", )"
      R"("description": "A video item has been updated.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "object", )"
      R"("properties": {"id": {"$ref": "Library.Id", "required": true}, )"
      R"("type": {"type": "string", "enum": ["movie", "tvshow", "episode", "musicvideo"], )"
      R"("required": true, "id": "Notifications.Library.Video.Type"}, )"
      R"("playcount": {"type": "integer", "default": -1, "minimum": 0}, )"
      R"("transaction": {"$ref": "Optional.Boolean", )"
      R"("description": "True if the update is being performed within a transaction."}}, )"
      R"("required": true}], "returns": null})",
      R"("VideoLibrary.OnExport": {"type": "notification", )"
      R"("description": "A video library export has finished.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "object", )"
      R"("properties": {"file": {"type": "string", "required": false, "default": ""}, )"
      R"("root": {"type": "string", "required": false, "default": ""}, )"
      R"("failcount": {"type": "integer", "required": false, "default": 0, "minimum": 0}}, )"
      R"("required": false}], "returns": null})",
      R"("VideoLibrary.OnRemove": {"type": "notification", )"
      R"("description": "A video item has been removed.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "object", )"
      R"("properties": {"id": {"$ref": "Library.Id", "required": true}, )"
      R"("type": {"$ref": "Notifications.Library.Video.Type", "required": true}, )"
      R"("transaction": {"$ref": "Optional.Boolean", )"
      R"("description": "True if the removal is being performed within a transaction."}}, )"
      R"("required": true}], "returns": null})",
      R"("VideoLibrary.OnScanStarted": {"type": "notification", )"
      R"("description": "A video library scan has started.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "null", )"
      R"("required": true}], "returns": null})",
      R"("VideoLibrary.OnScanFinished": {"type": "notification", )"
      R"("description": "Scanning the video library has been finished.", )"
      R"("params": [{"name": "sender", "type": "string", "required": true}, {"name": "data", )"
      R"("type": "null", "required": true}], "returns": null})",
      R"("VideoLibrary.OnCleanStarted": {"type": "notification", )"
      R"("description": "A video library clean operation has started.", )"
      R"("params": [{"name": "sender", "type": "string", "required": true}, {"name": "data", )"
      R"("type": "null", "required": true}], "returns": null})",
      R"("VideoLibrary.OnCleanFinished": {"type": "notification", )"
      R"("description": "The video library has been cleaned.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "null", )"
      R"("required": true}], "returns": null})",
      R"("System.OnQuit": {"type": "notification", "description": "Mivo will be closed.", )"
      R"("params": [{"name": "sender", "type": "string", "required": true}, {"name": "data", )"
      R"("type": "object", "properties": {"exitcode": {"type": "integer", "required": true, )"
      R"("minimum": 0}}, "required": true}], "returns": null})",
      R"("System.OnRestart": {"type": "notification", )"
      R"("description": "The system will be restarted.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "null", )"
      R"("required": true}], "returns": null})",
      R"("System.OnSleep": {"type": "notification", )"
      R"("description": "The system will be suspended.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "null", )"
      R"("required": true}], "returns": null})",
      R"("System.OnWake": {"type": "notification", )"
      R"("description": "The system woke up from suspension.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "null", )"
      R"("required": true}], "returns": null})",
      R"("System.OnLowBattery": {"type": "notification", )"
      R"("description": "The system is on low battery.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "null", )"
      R"("required": true}], "returns": null})",
      R"("Application.OnVolumeChanged": {"type": "notification", )"
      R"("description": "The volume of the application has changed.", )"
      R"("params": [{"name": "sender", "type": "string", "required": true}, {"name": "data", )"
      R"("type": "object", "properties": {"volume": {"type": "integer", "required": true, )"
      R"("minimum": 0, "maximum": 100}, "muted": {"type": "boolean", "required": true}}, )"
      R"("required": true}], "returns": null})",
      R"("Input.OnInputRequested": {"type": "notification", )"
      R"("description": "The user is requested to provide some information.", )"
      R"("params": [{"name": "sender", "type": "string", "required": true}, {"name": "data", )"
      R"("type": "object", "properties": {"type": {"type": "string", "enum": ["keyboard", )"
      R"("time", "date", "ip", "password", "numericpassword", "number", "seconds"], )"
      R"("required": true}, "value": {"type": "string", "required": true}, )"
      R"("title": {"type": "string"}}, "required": true}], "returns": null})",
      R"("Input.OnInputFinished": {"type": "notification", )"
      R"("description": "The user has provided the requested input.", )"
      R"("params": [{"name": "sender", "type": "string", "required": true}, {"name": "data", )"
      R"("type": "null", "required": true}], "returns": null})",
      R"("GUI.OnScreensaverActivated": {"type": "notification", )"
      R"("description": "The screensaver has been activated.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "null", )"
      R"("required": true}], "returns": null})",
      R"("GUI.OnScreensaverDeactivated": {"type": "notification", )"
      R"("description": "The screensaver has been deactivated.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "object", )"
      R"("properties": {"shuttingdown": {"type": "boolean", "required": true}}, )"
      R"("required": true}], "returns": null})",
      R"("GUI.OnDPMSActivated": {"type": "notification", )"
      R"("description": "Energy saving/DPMS has been activated.", "params": [{"name": "sender", )"
      R"("type": "string", "required": true}, {"name": "data", "type": "null", )"
      R"("required": true}], "returns": null})",
      R"("GUI.OnDPMSDeactivated": {"type": "notification", )"
      R"("description": "Energy saving/DPMS has been deactivated.", )"
      R"("params": [{"name": "sender", "type": "string", "required": true}, {"name": "data", )"
      R"("type": "null", "required": true}], "returns": null})",
  };
  // Initialize adds these last, just before it completes the definitions, so they can refer to
  // anything the earlier lists brought in. Unlike methods they have no handler to look up: each
  // text is passed on whatever its name, and a new notification needs only a new entry here to be
  // described. The entry "System.OnSleep": {...} reaches the registry as {"System.OnSleep":
  // {...}}, two characters longer than written.
  return texts;
}

} // namespace JSONRPC
