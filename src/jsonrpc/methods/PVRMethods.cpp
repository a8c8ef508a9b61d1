/*
 * Answers the JSON-RPC calls about live TV: channel groups, channels, guide broadcasts, timers and
 * recordings, and the calls that start a recording, a channel scan or playback. A handler first
 * makes sure the manager is started, then takes the part it needs as a shared pointer and turns an
 * id into an object. FailedToExecuteMethod stands for a part that is not there, InvalidParams for
 * an id that matches nothing. CItemResultFiller writes the requested fields, and broadcasts are
 * reshaped after it, since their genres must leave as one text.
 */
#include "jsonrpc/methods/PVRMethods.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "jsonrpc/methods/ItemResultFiller.h"
#include "jsonrpc/methods/ListResultHelpers.h"
#include "jsonrpc/methods/PlayerMethodsServices.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/recordings/PVRRecordings.h"
#include "pvr/timers/PVRTimers.h"
#include "settings/AdvancedSettings.h"

#include <utility>
#include <vector>

using namespace PVR;

namespace JSONRPC
{
namespace
{

// The manager when it is started; every method asks this first.
CPVRManager* Started()
{
  // There may be no manager at all, so the pointer is tested before it is asked whether it
  // started.
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr && manager->IsStarted() ? manager : nullptr;
}

// A part of the started manager: null while it is not started or has not
// made the part.
template<typename Part>
std::shared_ptr<Part> StartedPart(std::shared_ptr<Part> (CPVRManager::*part)() const)
{
  // The member pointer picks the part, for example &CPVRManager::TimersRef. The caller's shared
  // pointer keeps the part alive for as long as it is used, even if the manager lets go of it
  // meanwhile.
  CPVRManager* manager = Started();
  return manager != nullptr ? (manager->*part)() : nullptr;
}

// An id given as a number.
bool IsNumber(const CVariant& id)
{
  // Both integer types count, so the number 5 passes whichever of them holds it, while the text
  // "5" does not.
  return id.type() == CVariant::VariantTypeInteger ||
         id.type() == CVariant::VariantTypeUnsignedInteger;
}

// The group the "channelgroupid" names: "alltv", "allradio" or an id,
// whose TV group wins over a radio group of the same id.
CallStatus FindGroup(const CVariant& id, ChannelGroupRef& group)
{
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = StartedPart(
      &CPVRManager::ChannelGroupsRef);
  if (groups == nullptr)
    return FailedToExecuteMethod;
  if (id.isString())
  {
    // Just these two words are accepted as text: the string "12" is refused, although the number
    // 12 would be looked up.
    const std::string name = id.asString();
    if (name != "alltv" && name != "allradio")
      return InvalidParams;
    group = groups->AllChannelsGroup(name == "allradio");
  }
  else if (IsNumber(id))
  {
    group = groups->FindGroupById(static_cast<int>(id.asInteger()));
  }
  else
  {
    return InvalidParams;
  }
  // A null group from either lookup ends here, so a caller that sees Success may use the group
  // without testing it.
  return group != nullptr ? Success : InvalidParams;
}

// Fills the reference by a lookup in the groups container. On Success the channel is never null; a
// missing container and an unknown id give different errors. The id is expected to be a number
// already, which Record tests for itself before it calls.
CallStatus FindChannel(const CVariant& id, ChannelRef& channel)
{
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = StartedPart(
      &CPVRManager::ChannelGroupsRef);
  if (groups == nullptr)
    return FailedToExecuteMethod;
  channel = groups->GetChannelById(static_cast<int>(id.asInteger()));
  return channel != nullptr ? Success : InvalidParams;
}

// Wraps a guide entry in a list item, the form that CItemResultFiller reads. The entry is used at
// once, so callers must pass one that is not null.
std::shared_ptr<CFileItem> BroadcastItem(const EPG::BroadcastRef& broadcast)
{
  // No mime type: a broadcast has none, and a guide page makes thousands.
  auto item = std::make_shared<CFileItem>(broadcast->Title());
  item->SetPath(broadcast->Path());
  item->SetEPGInfoTag(broadcast);
  return item;
}

// The guide keeps a broadcast's genres as a list; its item object has
// them as one text, as the service description declares.
void GenreAsText(CVariant& broadcast)
{
  // A reference into the object, so the assignment at the end replaces the member in place.
  CVariant& genre = broadcast["genre"];
  if (!genre.isArray())
    return;
  // The strings are copied out before the member they come from is overwritten. With a separator
  // of " / ", the list "News", "Weather" becomes "News / Weather".
  std::vector<std::string> genres;
  ListResultHelpers::ReadStringList(genre, genres);
  genre = TextUtils::Join(genres, CAdvancedSettings::GetInstance().videoItemSeparator);
}

// Only when "genre" was asked for: then every object holds it.
void GenresAsText(const CVariant& parameterObject, CVariant& result, const char* list)
{
  // A request without the genre needs no pass over the list, and a result without the list has
  // nothing to walk.
  if (!CItemResultFiller::RequestedFields(parameterObject).count("genre") || !result.isMember(list))
    return;
  CVariant& broadcasts = result[list];
  for (auto it = broadcasts.arrayBegin(); it != broadcasts.arrayEnd(); ++it)
    GenreAsText(*it);
}

// What runs on the channels now and next, as the description gives a
// broadcast: labelled with its title, its genres as text.
void ChannelBroadcasts(CVariant& result, const char* member)
{
  if (!result.isMember(member))
    return;
  CVariant& channels = result[member];
  const auto shape = [](CVariant& channel) {
    for (const char* which : {"broadcastnow", "broadcastnext"})
    {
      // A channel without this broadcast is skipped rather than given an empty one.
      if (!channel.isMember(which))
        continue;
      CVariant& broadcast = channel[which];
      // The title is read through a const reference, so that the lookup cannot add a member to the
      // broadcast.
      broadcast["label"] = std::as_const(broadcast)["title"];
      GenreAsText(broadcast);
    }
  };
  // GetChannelDetails leaves a single object under its member, GetChannels and WriteChannelGroup
  // an array; both shapes get the same treatment.
  if (!channels.isArray())
  {
    shape(channels);
    return;
  }
  for (auto it = channels.arrayBegin(); it != channels.arrayEnd(); ++it)
    shape(*it);
}

// Whether the request asks for a sort that can be done; GetBroadcasts chooses its path by this. An
// unknown order makes ReadSort return false and an unknown method leaves SortByNone, so both count
// as unsorted. The order and attributes are read just because ReadSort fills all three.
bool Sorted(const CVariant& parameterObject)
{
  int sortBy = SortByNone;
  int sortOrder = SortOrderAscending;
  int sortAttributes = SortAttributeNone;
  return ListResultHelpers::ReadSort(parameterObject, sortBy, sortOrder, sortAttributes) &&
         sortBy != SortByNone;
}

} // namespace

// Adds the reason to a failed answer and leaves every other answer as it is: the status must be
// FailedToExecuteMethod and the result still null. A start failure of "no client" would give the
// message "Live TV could not start: no client".
void CPVRMethods::SayWhyNotStarted(CallStatus status, CVariant& result)
{
  if (status != FailedToExecuteMethod || !result.isNull())
    return;
  const CPVRManager* manager = CPVRManager::Existing();
  // With a started manager the call failed for some other reason, and an old start failure would
  // mislead the client.
  if (manager == nullptr || manager->IsStarted())
    return;
  const std::string failure = manager->StartFailure();
  if (failure.empty())
    return;
  result = CVariant(CVariant::VariantTypeObject);
  result["message"] = "Live TV could not start: " + failure;
}

// Computes a single value for GetProperties. Passing the check below already proves that the
// manager is started, which is why "available" is simply true; before that the call fails instead
// of answering false.
CallStatus CPVRMethods::ReadProperty(const std::string& property, CVariant& value)
{
  CPVRManager* manager = Started();
  if (manager == nullptr)
    return FailedToExecuteMethod;
  if (property == "available")
  {
    value = true;
  }
  else if (property == "recording")
  {
    // A missing part reads as "not recording", and likewise as "not scanning" below, rather than
    // as an error.
    const std::shared_ptr<CPVRTimers> timers = manager->TimersRef();
    value = timers != nullptr && timers->HasRecordingTimer();
  }
  else if (property == "scanning")
  {
    const std::shared_ptr<CPVRClients> clients = manager->ClientsRef();
    value = clients != nullptr && clients->ChannelScanRunning();
  }
  else
  {
    return InvalidParams;
  }
  return Success;
}

// Writes a group in one of two shapes. With `append` its id, type and label are pushed onto the
// array `out`; without it the same object also gets the group's channels and replaces `out`. A
// null group writes nothing.
void CPVRMethods::WriteChannelGroup(const ChannelGroupRef& group, const CVariant& parameterObject,
                                    CVariant& out, bool append)
{
  if (group == nullptr)
    return;
  CVariant object(CVariant::VariantTypeObject);
  object["channelgroupid"] = group->GroupID();
  object["channeltype"] = group->IsRadio() ? "radio" : "tv";
  object["label"] = group->GroupName();
  if (append)
  {
    out.push_back(object);
    return;
  }
  CFileItemList members;
  group->MemberList(members);
  // The nested "channels" parameters, not the outer ones, choose the fields and the page of this
  // list, and its "limits" land in the group's object rather than at the top of the result.
  object["channels"] = CVariant(CVariant::VariantTypeArray);
  // The page its "limits" reports, not every member.
  CItemResultFiller::FillItemListResult("channelid", false, "channels", members,
                                        parameterObject["channels"], object, true);
  ChannelBroadcasts(object, "channels");
  out = object;
}

// All or nothing: the values gather in a local object that reaches the result only after every
// name was read. An unknown name, or a manager that stops halfway, therefore leaves the result
// untouched.
CallStatus CPVRMethods::GetProperties(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                      IClient* /*client*/, const CVariant& parameterObject,
                                      CVariant& result)
{
  if (Started() == nullptr)
    return FailedToExecuteMethod;
  CVariant properties(CVariant::VariantTypeObject);
  const CVariant& names = parameterObject["properties"];
  for (auto it = names.arrayBegin(); it != names.arrayEnd(); ++it)
  {
    CVariant value;
    const CallStatus status = ReadProperty(it->asString(), value);
    if (status != Success)
      return status;
    properties[it->asString()] = value;
  }
  result = properties;
  return Success;
}

CallStatus CPVRMethods::GetChannelGroups(const std::string& /*method*/,
                                         ITransportLayer* /*transport*/, IClient* /*client*/,
                                         const CVariant& parameterObject, CVariant& result)
{
  if (Started() == nullptr)
    return FailedToExecuteMethod;
  const std::shared_ptr<CPVRChannelGroupsContainer> container = StartedPart(
      &CPVRManager::ChannelGroupsRef);
  if (container == nullptr)
    return FailedToExecuteMethod;
  // Any channel type other than "radio" selects the TV groups.
  const CPVRChannelGroups* groups = container->Get(parameterObject["channeltype"].asString() ==
                                                   "radio");
  if (groups == nullptr)
    return FailedToExecuteMethod;
  // The local list fixes the groups for this call, so the total that is reported and the indexes
  // used below belong together.
  const std::vector<ChannelGroupRef> list = groups->GetGroups(true);
  int start = 0;
  int end = 0;
  ListResultHelpers::ApplyLimits(parameterObject, result, static_cast<int>(list.size()), start,
                                 end);
  // With 10 groups and limits of 2 to 5 this writes the groups at 2, 3 and 4 while the total stays
  // 10; an end of 0 would run up to 10.
  for (int i = start; i < end; ++i)
    WriteChannelGroup(list[static_cast<size_t>(i)], parameterObject, result["channelgroups"], true);
  return Success;
}

CallStatus CPVRMethods::GetChannelGroupDetails(const std::string& /*method*/,
                                               ITransportLayer* /*transport*/, IClient* /*client*/,
                                               const CVariant& parameterObject, CVariant& result)
{
  if (Started() == nullptr)
    return FailedToExecuteMethod;
  ChannelGroupRef group;
  // The status is passed on unchanged, so the client can tell an unknown group from a container
  // that is not there.
  const CallStatus status = FindGroup(parameterObject["channelgroupid"], group);
  if (status != Success)
    return status;
  WriteChannelGroup(group, parameterObject, result["channelgroupdetails"], false);
  return Success;
}

CallStatus CPVRMethods::GetChannels(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                    IClient* /*client*/, const CVariant& parameterObject,
                                    CVariant& result)
{
  if (Started() == nullptr)
    return FailedToExecuteMethod;
  ChannelGroupRef group;
  const CallStatus status = FindGroup(parameterObject["channelgroupid"], group);
  if (status != Success)
    return status;
  CFileItemList channels;
  // A negative count is answered as a bad group, while a count of zero goes on to a normal answer.
  if (group->MemberList(channels) < 0)
    return InvalidParams;
  CItemResultFiller::FillItemListResult("channelid", false, "channels", channels, parameterObject,
                                        result, true);
  // Must follow the filler, because it reworks the current and next broadcasts that the filler
  // wrote into the channels.
  ChannelBroadcasts(result, "channels");
  return Success;
}

CallStatus CPVRMethods::GetChannelDetails(const std::string& /*method*/,
                                          ITransportLayer* /*transport*/, IClient* /*client*/,
                                          const CVariant& parameterObject, CVariant& result)
{
  if (Started() == nullptr)
    return FailedToExecuteMethod;
  ChannelRef channel;
  const CallStatus status = FindChannel(parameterObject["channelid"], channel);
  if (status != Success)
    return status;
  // The last argument asks for one object under "channeldetails"; GetBroadcasts passes true there
  // to append to an array instead.
  CItemResultFiller::FillItemResult("channelid", false, "channeldetails",
                                    CPVRChannelGroup::ChannelItem(channel), parameterObject,
                                    parameterObject["properties"], result, false);
  ChannelBroadcasts(result, "channeldetails");
  return Success;
}

// Lists a channel's guide by one of two paths. A sort needs every entry as an item before a page
// can be cut, so the whole guide goes to the list filler; without a sort the page is cut first. A
// change to the fields of one path has to be made in the other too, or the answer would depend on
// the sorting.
CallStatus CPVRMethods::GetBroadcasts(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                      IClient* /*client*/, const CVariant& parameterObject,
                                      CVariant& result)
{
  if (Started() == nullptr)
    return FailedToExecuteMethod;
  ChannelRef channel;
  const CallStatus status = FindChannel(parameterObject["channelid"], channel);
  if (status != Success)
    return status;
  // A channel without a guide is InternalError and not InvalidParams, since the id did name a
  // channel.
  const std::shared_ptr<EPG::CEpg> guide = channel->GetEPG();
  if (guide == nullptr)
    return InternalError;

  if (Sorted(parameterObject))
  {
    CFileItemList broadcasts;
    guide->Get(broadcasts);
    CItemResultFiller::FillItemListResult("broadcastid", false, "broadcasts", broadcasts,
                                          parameterObject, result, true);
    GenresAsText(parameterObject, result, "broadcasts");
    return Success;
  }

  // Unsorted, only the page asked for becomes items: a guide holds
  // thousands of entries.
  const std::vector<EPG::BroadcastRef> entries = guide->Entries();
  int start = 0;
  int end = 0;
  ListResultHelpers::ApplyLimits(parameterObject, result, static_cast<int>(entries.size()), start,
                                 end);
  // Read once for the whole page: the loop hands this set to the filler instead of working it out
  // again for each entry.
  CItemResultFiller::FieldSet fields = CItemResultFiller::RequestedFields(parameterObject);
  // The genres go straight in as text rather than as a list turned into
  // text afterwards.
  const bool genre = fields.erase("genre") > 0;
  const std::string& separator = CAdvancedSettings::GetInstance().videoItemSeparator;
  // For 3000 entries and limits of 100 to 150 this creates 50 items, not 3000.
  for (int i = start; i < end; ++i)
  {
    const EPG::BroadcastRef& entry = entries[static_cast<size_t>(i)];
    CItemResultFiller::FillItemResult("broadcastid", false, "broadcasts", BroadcastItem(entry),
                                      fields, result, true);
    if (genre)
    {
      CVariant& list = result["broadcasts"];
      // The filler has just appended this entry's object, so the last element is the one still
      // waiting for its genre. This holds as long as nothing else is appended between the two
      // steps.
      list[list.size() - 1]["genre"] = TextUtils::Join(entry->Genre(), separator);
    }
  }
  return Success;
}

CallStatus CPVRMethods::GetBroadcastDetails(const std::string& /*method*/,
                                            ITransportLayer* /*transport*/, IClient* /*client*/,
                                            const CVariant& parameterObject, CVariant& result)
{
  if (Started() == nullptr)
    return FailedToExecuteMethod;
  // An id of 0 is not looked up and ends as InvalidParams, just like an id that no broadcast has.
  const auto id = static_cast<unsigned int>(parameterObject["broadcastid"].asUnsignedInteger());
  // The container indexes every guide's broadcasts by their unique id.
  const EPG::BroadcastRef broadcast = id == 0 ? nullptr
                                              : EPG::CEpgContainer::GetInstance().BroadcastById(id);
  if (broadcast == nullptr)
    return InvalidParams;
  CItemResultFiller::FillItemResult("broadcastid", false, "broadcastdetails",
                                    BroadcastItem(broadcast), parameterObject,
                                    parameterObject["properties"], result, false);
  // Asked first, so that an answer without the genre stays as the filler wrote it.
  if (result["broadcastdetails"].isMember("genre"))
    GenreAsText(result["broadcastdetails"]);
  return Success;
}

// Brings a channel's recording to the state that "record" names, or flips it when that is no
// boolean. While the channel records, true changes nothing, and false or a non-boolean stops it;
// while it does not, false changes nothing, and true or a non-boolean starts it.
CallStatus CPVRMethods::Record(const std::string& /*method*/, ITransportLayer* /*transport*/,
                               IClient* /*client*/, const CVariant& parameterObject,
                               CVariant& /*result*/)
{
  CPVRManager* manager = Started();
  if (manager == nullptr)
    return FailedToExecuteMethod;
  const CVariant& which = parameterObject["channel"];
  ChannelRef channel;
  if (which.isString())
  {
    if (which.asString() != "current")
      return InvalidParams;
    // Without a current channel the answer is InternalError, because the parameter itself was
    // valid.
    channel = manager->GetCurrentChannel();
    if (channel == nullptr)
      return InternalError;
  }
  else if (IsNumber(which))
  {
    const CallStatus status = FindChannel(which, channel);
    if (status != Success)
      return status;
  }
  else
  {
    return InvalidParams;
  }

  const std::shared_ptr<CPVRTimers> timers = manager->TimersRef();
  // Tested before the states are compared, so a channel that cannot record gives a failure even
  // for a request that would change nothing.
  if (timers == nullptr || !channel->CanRecord())
    return FailedToExecuteMethod;
  const bool recording = timers->IsRecordingOnChannel(*channel);
  const CVariant& record = parameterObject["record"];
  // The type is tested first, so that a value of another type is not taken for false.
  if (record.type() == CVariant::VariantTypeBoolean && record.asBoolean() == recording)
    return Acknowledged;

  // Stopping deletes the channel's recording timers; starting adds an
  // instant one. The back-end reports the change with its next answer.
  const bool done = recording ? timers->DeleteTimersOnChannel(channel)
                              : CPVRTimers::InstantTimer(channel);
  // The update is queued whether or not the change succeeded, and the answer does not wait for its
  // outcome.
  manager->QueueTimersUpdate();
  return done ? Acknowledged : FailedToExecuteMethod;
}

// Passes the request on to the clients. Acknowledged does not tell how the scan went; the
// "scanning" property of GetProperties tells whether one is running.
CallStatus CPVRMethods::Scan(const std::string& /*method*/, ITransportLayer* /*transport*/,
                             IClient* /*client*/, const CVariant& /*parameterObject*/,
                             CVariant& /*result*/)
{
  CPVRManager* manager = Started();
  if (manager == nullptr)
    return FailedToExecuteMethod;
  const std::shared_ptr<CPVRClients> clients = manager->ClientsRef();
  if (clients != nullptr)
    clients->StartChannelScan();
  return Acknowledged;
}

CallStatus CPVRMethods::GetTimers(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                  IClient* /*client*/, const CVariant& parameterObject,
                                  CVariant& result)
{
  if (Started() == nullptr)
    return FailedToExecuteMethod;
  // StartedPart asks for the started manager once more, so null can also mean that it stopped
  // after the check above. That check does not make this one needless.
  const std::shared_ptr<CPVRTimers> timers = StartedPart(&CPVRManager::TimersRef);
  if (timers == nullptr)
    return FailedToExecuteMethod;
  CFileItemList items;
  // Every timer becomes an item first; the filler then applies the request's sorting and limits to
  // the full list.
  for (const TimerRef& timer : timers->All())
    items.Add(CPVRTimers::ItemOf(timer));
  CItemResultFiller::FillItemListResult("timerid", false, "timers", items, parameterObject, result,
                                        true);
  return Success;
}

CallStatus CPVRMethods::GetTimerDetails(const std::string& /*method*/,
                                        ITransportLayer* /*transport*/, IClient* /*client*/,
                                        const CVariant& parameterObject, CVariant& result)
{
  if (Started() == nullptr)
    return FailedToExecuteMethod;
  const std::shared_ptr<CPVRTimers> timers = StartedPart(&CPVRManager::TimersRef);
  if (timers == nullptr)
    return FailedToExecuteMethod;
  const TimerRef timer = timers->FindById(
      static_cast<unsigned int>(parameterObject["timerid"].asInteger()));
  // The timers part is there but holds no such id, so the client is told that its parameter is
  // wrong and not that live TV is unavailable.
  if (timer == nullptr)
    return InvalidParams;
  CItemResultFiller::FillItemResult("timerid", false, "timerdetails", CPVRTimers::ItemOf(timer),
                                    parameterObject, parameterObject["properties"], result, false);
  return Success;
}

CallStatus CPVRMethods::GetRecordings(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                      IClient* /*client*/, const CVariant& parameterObject,
                                      CVariant& result)
{
  if (Started() == nullptr)
    return FailedToExecuteMethod;
  const std::shared_ptr<CPVRRecordings> recordings = StartedPart(&CPVRManager::RecordingsRef);
  if (recordings == nullptr)
    return FailedToExecuteMethod;
  CFileItemList items;
  // The list is filled before the filler runs, so the total it reports counts all the listed
  // recordings and not just the page.
  recordings->ListActive(items);
  CItemResultFiller::FillItemListResult("recordingid", true, "recordings", items, parameterObject,
                                        result, true);
  return Success;
}

CallStatus CPVRMethods::GetRecordingDetails(const std::string& /*method*/,
                                            ITransportLayer* /*transport*/, IClient* /*client*/,
                                            const CVariant& parameterObject, CVariant& result)
{
  if (Started() == nullptr)
    return FailedToExecuteMethod;
  const std::shared_ptr<CPVRRecordings> recordings = StartedPart(&CPVRManager::RecordingsRef);
  if (recordings == nullptr)
    return FailedToExecuteMethod;
  // The recordings part hands out a ready item, so nothing is wrapped here as it is for a timer;
  // null means that no recording has this id.
  const std::shared_ptr<CFileItem> item = recordings->ItemById(
      static_cast<int>(parameterObject["recordingid"].asInteger()));
  if (item == nullptr)
    return InvalidParams;
  CItemResultFiller::FillItemResult("recordingid", true, "recordingdetails", item, parameterObject,
                                    parameterObject["properties"], result, false);
  return Success;
}

// Plays the channel named by "channelid" or, without that member, the recording named by
// "recordingid". A channel that already plays is left alone, one of the kind now playing may be
// switched to in place, and anything else is posted as a play message. After such a post,
// Acknowledged says that playback was requested, not that it began.
CallStatus CPVRMethods::Open(const CVariant& item)
{
  CPVRManager* manager = Started();
  if (manager == nullptr)
    return FailedToExecuteMethod;
  std::shared_ptr<CFileItem> play;
  if (item.isMember("channelid"))
  {
    ChannelRef channel;
    const CallStatus status = FindChannel(item["channelid"], channel);
    if (status != Success)
      return status;
    const auto services = GetServices<PlayerMethodsServices>();
    // Switching in place is tried only within one kind: radio while radio plays, TV while TV
    // plays. Going from a TV channel to a radio channel skips this and starts playback anew.
    if ((channel->IsRadio() && services->playingRadioChannel()) ||
        (!channel->IsRadio() && services->playingTvChannel()))
    {
      if (manager->IsPlayingChannel(channel))
        return Acknowledged;
      // A locked channel starts anew instead: its PIN is then asked on the
      // GUI thread, not while this answer waits.
      if (!manager->HasParentalLock(channel) && services->switchChannel(channel))
        return Acknowledged;
    }
    // Reached when no channel of that kind plays, when the channel is locked or when the switch
    // returned false.
    play = CPVRChannelGroup::ChannelItem(channel);
  }
  else
  {
    const std::shared_ptr<CPVRRecordings> recordings = manager->RecordingsRef();
    if (recordings == nullptr)
      return FailedToExecuteMethod;
    play = recordings->ItemById(static_cast<int>(item["recordingid"].asInteger()));
    if (play == nullptr)
      return InvalidParams;
  }
  // The list lives on the heap because the posted message may be handled after this method has
  // returned. It is handed over with the message and must not be touched or deleted here
  // afterwards.
  auto* payload = new CFileItemList;
  payload->Add(play);
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgMediaPlay, -1, -1, payload);
  return Acknowledged;
}

} // namespace JSONRPC
