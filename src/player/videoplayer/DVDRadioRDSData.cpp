/*
 * Turns the radio data frames of a stream into song, text, country, traffic and clock information
 * for the playing channel. SendMessage queues packets, and the thread in Process passes their
 * bytes to ProcessUECP, which rebuilds frames and checks their CRC. DecodeFrame then walks a frame
 * element by element, using the byte count that each decoder returns to find the next one. The
 * decoders build on each other's state: RT+ tags cut pieces out of the last radio text, and
 * several sources compete for the genre. ResetRDSCache must run before frames are decoded, because
 * it creates the info tag the decoders write to. m_critSection guards this state between the
 * thread and callers of GetRadioText.
 */
#include "player/videoplayer/DVDRadioRDSData.h"

#include "commands/AnnouncementManager.h"
#include "core/CharsetConverter.h"
#include "core/LanguageCodes.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/videoplayer/DataStreamLoop.h"
#include "player/videoplayer/RadioDataServices.h"
#include "player/videoplayer/RadioDataTables.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstring>

namespace
{

// 10 * 1024 * 1024, the limit given to the message queue.
constexpr int DataLimit = 10485760;
constexpr int StreamTypeRadioData = 6;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

auto Services()
{
  return GetServices<RadioDataServices>();
}

void Announce(const char* message, const CVariant& data)
{
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::PVR, "vrin", message,
                                                             data);
}

// Reads at most 64 bytes, so a text that fills its 64 characters needs no terminator within them.
// A zero byte ends the text earlier.
std::string BufferText(const uint8_t* text)
{
  return std::string(reinterpret_cast<const char*>(text),
                     strnlen(reinterpret_cast<const char*>(text), 64));
}

std::string ToUtf8(const std::string& text)
{
  std::string utf8;
  CCharsetConverter::UnknownToUtf8(text, utf8);
  return utf8;
}

} // namespace

// CRC-16 with the CCITT polynomial 0x1021, start value 0xFFFF and inverted result, worked out a
// byte at a time without a table. The ASCII digits 123456789 give 0xD64E; an empty range gives 0.
// The steps in the loop depend on each other's result and cannot be reordered.
uint16_t UECPCrc(const uint8_t* data, int length)
{
  uint16_t crc = 0xFFFF;
  for (int i = 0; i < length; ++i)
  {
    crc = static_cast<uint16_t>((crc >> 8) | (crc << 8));
    crc ^= data[i];
    crc ^= (crc & 0xFF) >> 4;
    crc ^= static_cast<uint16_t>(crc << 12);
    crc ^= static_cast<uint16_t>((crc & 0xFF) << 5);
  }
  return static_cast<uint16_t>(~crc);
}

// Edits the text in place and keeps its length, because the callers hold fixed buffers of 65
// bytes. When an entity of 5 characters becomes 1 character in a text of 20, the rest moves up and
// 4 spaces fill the end.
void ReplaceHtmlEntities(uint8_t* buffer)
{
  char* text = reinterpret_cast<char*>(buffer);
  const size_t length = strnlen(text, 64);
  for (size_t i = 0; i < RDSEntityCount; ++i)
  {
    const RDSEntity& entity = RDSEntities[i];
    const size_t nameLength = std::strlen(entity.name);
    const size_t replacementLength = std::strlen(entity.replacement);
    // Searches from the start again after each replacement until the name is gone. A table entry
    // whose replacement contained its own name would keep this loop running forever.
    for (;;)
    {
      std::string current(text, length);
      const size_t pos = current.find(entity.name);
      if (pos == std::string::npos)
        break;
      current.replace(pos, nameLength, entity.replacement, replacementLength);
      // Pads a shorter result with spaces and cuts a longer one, so the memcpy below writes
      // exactly the bytes that were read.
      current.resize(length, ' ');
      std::memcpy(text, current.data(), length);
    }
  }
}

CDVDRadioRDSData::CDVDRadioRDSData() : CThread("DVDRDSData"), m_messageQueue("rds")
{
  CLog::Log(LOGDEBUG, "Radio UECP (RDS) Processor - new %s", "CDVDRadioRDSData::CDVDRadioRDSData");
  m_messageQueue.SetDataLimit(DataLimit);
}

// The thread works on members of this object, so it has to be stopped before they are destroyed.
// The queue is aborted first so that a loop waiting on it can leave.
CDVDRadioRDSData::~CDVDRadioRDSData()
{
  CLog::Log(LOGDEBUG, "Radio UECP (RDS) Processor - delete %s",
            "CDVDRadioRDSData::~CDVDRadioRDSData");
  m_messageQueue.Abort();
  StopThread(true);
}

// Returns true for other stream types as well, but starts the thread just for radio data. For
// those other types the queue is still initialised.
bool CDVDRadioRDSData::OpenStream(const DemuxStreamHints& hints)
{
  // A stream that replaces a playing one (another channel) restarts the
  // thread: starting it twice would end the process.
  if (m_threadStarted)
    CloseStream(false);
  // Has to come before Flush, which returns at once on a queue that is not initialised and would
  // then leave no purge message for the new thread to find.
  m_messageQueue.Init();
  if (hints.type == StreamTypeRadioData)
  {
    Flush();
    CLog::Log(LOGINFO, "Creating UECP (RDS) data thread");
    Create();
    m_threadStarted = true;
  }
  return true;
}

// With waitForBuffers set, queued packets are worked off first; otherwise they are given up. The
// order matters: abort the queue, wait for the thread, and then end the queue and drop the tag,
// since the decoders use m_currentInfoTag without checking it again.
void CDVDRadioRDSData::CloseStream(bool waitForBuffers)
{
  if (waitForBuffers)
    m_messageQueue.WaitUntilEmpty();
  m_messageQueue.Abort();
  CLog::Log(LOGINFO, "Radio UECP (RDS) Processor - waiting for data thread to exit");
  StopThread(true);
  m_threadStarted = false;
  m_messageQueue.End();
  CScopedLock lock(m_critSection);
  m_currentInfoTag.reset();
}

// Takes over the caller's reference to the message: it goes to the queue or, when the queue is not
// initialised, is released here. The caller must not release it again.
void CDVDRadioRDSData::SendMessage(CDVDMsg* message, int priority)
{
  if (m_messageQueue.IsInited())
    m_messageQueue.Put(message, priority);
  else
    message->Release();
}

// Drops the waiting demuxer packets, then queues a purge so that the thread gets a marker between
// old and new data.
void CDVDRadioRDSData::Flush()
{
  if (!m_messageQueue.IsInited())
    return;
  m_messageQueue.Flush(CDVDMsg::DEMUXER_DATA);
  m_messageQueue.Put(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 0);
}

// Brings the decoder state back to that of a station not heard yet and creates a new info tag. The
// inner block ends the lock before the two service calls, so they run without m_critSection held.
void CDVDRadioRDSData::ResetRDSCache()
{
  {
    CScopedLock lock(m_critSection);
    m_currentFileUpdate = false;
    std::memset(m_UECPData, 0, sizeof(m_UECPData));
    m_UECPDataIndex = 0;
    m_UECPDataStart = false;
    m_UECPDatabStuff = false;
    m_parseError = false;
    m_RDS_IsRBDS = false;
    m_RDS_SlowLabelingCodesPresent = false;
    m_PI_Current = 0;
    m_PI_CountryCode = 0;
    m_PI_ProgramType = 0;
    m_PI_ProgramReferenceNumber = 0;
    for (auto& name : m_PS_Text)
    {
      std::memset(name, ' ', 8);
      // The terminator at index 8 is not written by DecodePS, which fills indexes 0 to 7.
      // GetRadioText relies on it when it appends the names as C strings.
      name[8] = 0;
    }
    m_PS_Index = 0;
    m_PS_Present = false;
    m_DI_IsStereo = true;
    m_DI_ArtificialHead = false;
    m_DI_Compressed = false;
    m_DI_DynamicPTY = false;
    m_TA_TP_TrafficAdvisory = false;
    m_TA_TP_TrafficVolume = 0.0f;
    m_MS_SpeechActive = false;
    m_PTY = 0;
    std::memset(m_PTYN, ' ', 8);
    m_PTYN[8] = 0;
    m_PTYN_Present = false;
    m_RT_Present = false;
    m_RT.clear();
    // The history starts with 4 lines; GetRadioText raises this up to 7 when a caller asks for a
    // later line. m_RT_Text needs a row for each of them.
    m_RT_MaxSize = 4;
    m_RT_Index = 0;
    std::memset(m_RT_Text, 0, sizeof(m_RT_Text));
    std::memset(m_RT_NewestText, 0, sizeof(m_RT_NewestText));
    m_RTPlus_Present = false;
    m_RTPlus_Pending = 0;
    std::memset(m_RTPlus_WorkText, 0, sizeof(m_RTPlus_WorkText));
    std::memset(m_RTPlus_Title, 0, sizeof(m_RTPlus_Title));
    std::memset(m_RTPlus_Artist, 0, sizeof(m_RTPlus_Artist));
    // DecodeRTPlus computes a toggle of 0 or 0x10, so 1 matches neither and the first title or
    // artist after a reset counts as new.
    m_RTPlus_iToggle = 1;
    m_RTPlus_ItemToggle = false;
    m_RTPlus_Show = false;
    m_RTPlus_iDiffs = false;
    m_RTPlus_GenreSet = false;
    m_RTC_DateTime = CDateTime();
    std::memset(m_TMC_LastData, 0, sizeof(m_TMC_LastData));

    m_currentInfoTag = Services()->createPlayingInfoTag();
  }
  Services()->refreshPlayingItem();
  Services()->notifyRadioDataChanged();
}

void CDVDRadioRDSData::OnExit()
{
  CLog::Log(LOGINFO, "Radio UECP (RDS) Processor - thread end");
}

void CDVDRadioRDSData::Process()
{
  CLog::Log(LOGINFO, "Radio UECP (RDS) Processor - running thread");
  RunDataStreamLoop(
      m_messageQueue, m_bStop, m_speed, [this] { ResetRDSCache(); },
      [this](const uint8_t* data, int size) { ProcessUECP(data, size); });
}

// Rebuilds frames from a byte stream in which they may begin and end anywhere. The position and
// flags are members, so a frame split over two packets goes on where it stopped. The lock is held
// for the whole packet, and the decoders called from here depend on that.
void CDVDRadioRDSData::ProcessUECP(const uint8_t* data, int length)
{
  CScopedLock lock(m_critSection);
  for (int i = 0; i < length; ++i)
  {
    const uint8_t byte = data[i];
    if (byte == 0xFE)
    {
      // The index is raised before a byte is stored, so -1 puts this 0xFE at index 0. A start byte
      // in the middle of a frame discards what was collected and begins again.
      m_UECPDataIndex = -1;
      m_UECPDataStart = true;
      m_UECPDatabStuff = false;
    }
    if (!m_UECPDataStart)
      continue;

    // The byte after 0xFD is an escape code. 0, 1 and 2 overwrite the stored 0xFD with 0xFD, 0xFE
    // and 0xFF, so FD 02 becomes a single data byte FF. Another value is kept as data behind the
    // 0xFD.
    if (m_UECPDatabStuff)
    {
      if (byte <= 0x02)
        m_UECPData[m_UECPDataIndex] = static_cast<uint8_t>(0xFD + byte);
      else
        m_UECPData[++m_UECPDataIndex] = byte;
      m_UECPDatabStuff = false;
    }
    else
    {
      m_UECPData[++m_UECPDataIndex] = byte;
    }
    if (byte == 0xFD && m_UECPDataIndex > 0)
      m_UECPDatabStuff = true;

    // Drops the frame before the index can go past MaxFrameSize - 1. Bytes are then ignored until
    // the next 0xFE.
    if (m_UECPDataIndex >= MaxFrameSize - 1)
    {
      CLog::Log(LOGERROR, "Radio UECP (RDS) Processor - Error(TS): too long, garbage ?");
      m_UECPDataStart = false;
      continue;
    }

    // Tests the raw byte: an escaped 0xFF arrives as FD 02 and so cannot end the frame here. The
    // tag test keeps frames away from the decoders until ResetRDSCache has created the tag.
    if (byte != 0xFF || !m_currentInfoTag)
      continue;
    m_UECPDataStart = false;
    const int stop = m_UECPDataIndex;
    if (stop < 9)
    {
      CLog::Log(LOGERROR, "Radio UECP (RDS) Processor - Error(TS): too short -> garbage ?");
      continue;
    }
    // Index 0 is the start byte and stop the end byte, with the CRC in the two bytes before it,
    // high byte first. With stop = 20 the CRC covers bytes 1 to 17 and is compared with bytes 18
    // and 19.
    const uint16_t crc = UECPCrc(m_UECPData + 1, stop - 3);
    if (crc != (m_UECPData[stop - 2] << 8 | m_UECPData[stop - 1]))
    {
      CLog::Log(LOGERROR,
                "Radio UECP (RDS) Processor - Error(TS): wrong CRC # calc = %04x <> transmit = "
                "%02x%02x",
                crc, m_UECPData[stop - 2], m_UECPData[stop - 1]);
      continue;
    }
    DecodeFrame(stop);
  }
}

// Walks the message field, which starts at index 5 and ends before the CRC: with stop = 20 it is
// bytes 5 to 17, or 13 bytes, the value of stop - 7. The first element is decoded in any case; the
// loop goes on while at least 4 bytes of the field are left.
void CDVDRadioRDSData::DecodeFrame(int stop)
{
  m_parseError = false;
  int pos = 5;
  int remaining = stop - 7;
  do
  {
    // Fixed-size elements return their size whatever is left, so remaining can drop below zero.
    // Without the max, the cast would turn that into a huge unsigned value.
    const unsigned int length = DecodeElement(m_UECPData + pos,
                                              static_cast<unsigned int>(std::max(remaining, 0)));
    if (length == 0)
      m_parseError = true;
    pos += static_cast<int>(length);
    remaining -= static_cast<int>(length);
  } while (pos < stop - 5 && !m_parseError && !m_bStop);

  // The decoders just set the flag, so a frame with several changes refreshes the playing item
  // once.
  if (m_currentFileUpdate && !m_bStop)
  {
    Services()->refreshPlayingItem();
    m_currentFileUpdate = false;
  }
}

// Returns the size of the element including its code byte, or 0 when the code is unknown or the
// size does not fit. A 0 ends the frame, because the start of the next element cannot be found
// without it. Cases that return a plain number skip an element whose content is not used.
unsigned int CDVDRadioRDSData::DecodeElement(const uint8_t* element, unsigned int remaining)
{
  // byte k + extra, refused below the minimum or beyond the message field.
  auto variable = [&](int k, unsigned int extra, unsigned int minimum) -> unsigned int {
    const unsigned int value = element[k];
    const unsigned int length = value + extra;
    if (value < minimum || length > remaining)
      return 0;
    return length;
  };
  switch (element[0])
  {
    case 0x01:
      return DecodePI(element);
    case 0x02:
      return DecodePS(element);
    case 0x03:
      return DecodeTA_TP(element);
    case 0x04:
      return DecodeDI(element);
    case 0x05:
      return DecodeMS(element);
    case 0x06:
    case 0x2E:
      return 5;
    case 0x07:
      return DecodePTY(element);
    case 0x09:
      return 3;
    case 0x0A:
      return DecodeRT(element, remaining);
    case 0x0D:
      return DecodeRTC(element);
    case 0x13:
      // The length byte sits at index 3. A value of 5 gives an element of 9 bytes, refused if
      // fewer than 9 are left.
      return variable(3, 4, 3);
    case 0x14:
      return variable(3, 4, 4);
    case 0x19:
      return 2;
    case 0x1A:
      return DecodeSlowLabelingCodes(element);
    case 0x24:
    case 0x25:
      return 7;
    case 0x26:
    case 0xAA:
      return variable(1, 2, 2);
    case 0x2B:
      return 6;
    case 0x30:
      return DecodeTMC(element, remaining);
    case 0x31:
      return DecodeEPPTransmitterInfo(element);
    case 0x3A:
      return DecodePTYN(element);
    case 0x40:
      return 8;
    case 0x46:
      return DecodeODA(element, remaining);
    case 0x48:
      return variable(1, 2, 1);
    default:
      return 0;
  }
}

// Splits the 16 bit code: 0xD3C5 gives country 0xD, type 3 and reference 0xC5, logged as 197. The
// country part is needed later by CountryFor, and the whole code goes out with traffic messages.
unsigned int CDVDRadioRDSData::DecodePI(const uint8_t* element)
{
  const uint16_t pi = static_cast<uint16_t>(element[3] << 8 | element[4]);
  if (pi != m_PI_Current)
  {
    m_PI_Current = pi;
    m_PI_CountryCode = pi >> 12;
    m_PI_ProgramType = element[3] & 0x0F;
    m_PI_ProgramReferenceNumber = element[4];
    CLog::Log(LOGINFO,
              "Radio UECP (RDS) Processor - PI code changed to Country %X, Type %X and reference "
              "no. %i",
              m_PI_CountryCode, m_PI_ProgramType, m_PI_ProgramReferenceNumber);
  }
  return 5;
}

// Stores names in a ring of 12. A character of 0xFF is skipped, so that position keeps what the
// slot held before. After the step forward m_PS_Index points at the oldest name, which is where
// GetRadioText starts reading.
unsigned int CDVDRadioRDSData::DecodePS(const uint8_t* element)
{
  char* name = m_PS_Text[m_PS_Index];
  for (int i = 0; i < 8; ++i)
  {
    const uint8_t c = element[3 + i];
    if (c != 0xFF)
      name[i] = static_cast<char>(RDSCharacterToLatin1(c));
  }
  m_PS_Present = true;
  m_PS_Index = (m_PS_Index + 1) % 12;
  return 11;
}

void CDVDRadioRDSData::SetVolume(float percent)
{
  // Percent in, 0 to 1 out: a level of 80 raised by 30 is clamped to 1.0.
  Services()->setVolume(std::clamp(percent / 100.0f, 0.0f, 1.0f));
}

// Starts an announcement when both bits are set for data set 0 and ends it when the ta bit goes
// away. m_TA_TP_TrafficAdvisory makes repeated elements harmless: without it a second one would
// save the already raised volume and raise it again.
unsigned int CDVDRadioRDSData::DecodeTA_TP(const uint8_t* element)
{
  const bool ta = (element[3] & 0x01) != 0;
  const bool tp = (element[3] & 0x02) != 0;
  const bool advisory = CSettings::Get().GetBool("pvrplayback.trafficadvisory");
  if (ta && tp && element[1] == 0 && !m_TA_TP_TrafficAdvisory && advisory)
  {
    Services()->queueNotification(2, Localized(19021), Localized(29930), 5000, true, 1000);
    m_TA_TP_TrafficAdvisory = true;
    // The level is saved before it is raised. With 60 percent and a setting of 10 the volume goes
    // to 70 and returns to 60 at the end.
    m_TA_TP_TrafficVolume = Services()->getVolume() * 100.0f;
    const int raise = CSettings::Get().GetInt("pvrplayback.trafficadvisoryvolume");
    if (raise != 0)
      SetVolume(m_TA_TP_TrafficVolume + static_cast<float>(raise));
    CVariant data(CVariant::VariantTypeObject);
    data["on"] = true;
    Announce("RDSRadioTA", data);
  }
  if (!ta && m_TA_TP_TrafficAdvisory && advisory)
  {
    m_TA_TP_TrafficAdvisory = false;
    SetVolume(m_TA_TP_TrafficVolume);
    CVariant data(CVariant::VariantTypeObject);
    data["on"] = false;
    Announce("RDSRadioTA", data);
  }
  return 4;
}

// The low four bits are separate flags: 0x09 means stereo with dynamic PTY, and neither artificial
// head nor compressed. The kept values serve to log a change once instead of with each element.
unsigned int CDVDRadioRDSData::DecodeDI(const uint8_t* element)
{
  static const char* function = "CDVDRadioRDSData::DecodeDI";
  const uint8_t di = element[3];
  const bool stereo = (di & 0x01) != 0;
  if (stereo != m_DI_IsStereo)
  {
    m_DI_IsStereo = stereo;
    CLog::Log(LOGINFO, "Radio UECP (RDS) Processor - %s - Stream changed over to %s", function,
              stereo ? "Stereo" : "Mono");
  }
  const bool artificial = (di & 0x02) != 0;
  if (artificial != m_DI_ArtificialHead)
  {
    m_DI_ArtificialHead = artificial;
    CLog::Log(LOGINFO, "Radio UECP (RDS) Processor - %s - Stream changed over to %sArtificial Head",
              function, artificial ? "" : "Not ");
  }
  const bool compressed = (di & 0x04) != 0;
  if (compressed != m_DI_Compressed)
  {
    m_DI_Compressed = compressed;
    CLog::Log(LOGINFO, "Radio UECP (RDS) Processor - %s - Stream changed over to %sCompressed Head",
              function, compressed ? "" : "Not ");
  }
  const bool dynamic = (di & 0x08) != 0;
  if (dynamic != m_DI_DynamicPTY)
  {
    m_DI_DynamicPTY = dynamic;
    CLog::Log(LOGINFO, "Radio UECP (RDS) Processor - %s - Stream changed over to %s PTY", function,
              dynamic ? "dynamic" : "static");
  }
  return 4;
}

unsigned int CDVDRadioRDSData::DecodeMS(const uint8_t* element)
{
  const bool speech = element[3] == 0;
  if (speech != m_MS_SpeechActive)
  {
    m_currentInfoTag->SetSpeechActive(speech);
    CLog::Log(LOGINFO, "Radio UECP (RDS) Processor - %s - Stream changed over to %s",
              "CDVDRadioRDSData::DecodeMS", speech ? "Speech" : "Music");
    m_MS_SpeechActive = speech;
  }
  return 4;
}

// Sets the genre in both the music tag and the info tag, and leaves the refresh of the playing
// item to DecodeFrame.
void CDVDRadioRDSData::SetRadioStyle(const std::string& genre)
{
  Services()->setMusicTag(RadioMusicField::Genre, genre);
  m_currentInfoTag->SetField("strProgStyle", genre);
  m_currentFileUpdate = true;
  CLog::Log(LOGINFO, "Radio UECP (RDS) Processor - %s - Stream genre set to %s",
            "CDVDRadioRDSData::SetRadioStyle", genre.c_str());
}

// Values above 31 and repeats are skipped but still return the size, so the rest of the frame is
// decoded. The style key is updated on each change; the visible genre gives way to a genre from
// RT+ or a name from DecodePTYN.
unsigned int CDVDRadioRDSData::DecodePTY(const uint8_t* element)
{
  const int type = element[3];
  if (type > 31 || type == m_PTY)
    return 4;
  m_PTY = type;
  const RDSProgrammeType& entry = GetRDSProgrammeType(type);
  const int stringId = m_RDS_IsRBDS ? entry.rbdsStringId : entry.rdsStringId;
  m_currentInfoTag->SetField("strRadioStyle", m_RDS_IsRBDS ? entry.rbdsKey : entry.rdsKey);
  if (!m_RTPlus_GenreSet && !m_PTYN_Present)
    SetRadioStyle(stringId >= 0 ? Localized(static_cast<uint32_t>(stringId)) : "");
  // Types 30 and 31 raise a notification. As repeats returned above, it appears once per change to
  // the type and not with each element.
  if (type == 30)
    Services()->queueNotification(1, Localized(29931), Localized(29970), 5000, false, 1000);
  else if (type == 31)
    Services()->queueNotification(2, Localized(29931), Localized(29971), 10000, true, 1000);
  return 4;
}

// Eight characters, where 0xFF keeps the earlier one. The genre becomes the type's text, a colon
// and this name. From then on DecodePTY no longer sets the genre, so a changed type shows up there
// with the next name.
unsigned int CDVDRadioRDSData::DecodePTYN(const uint8_t* element)
{
  for (int i = 0; i < 8; ++i)
  {
    const uint8_t c = element[3 + i];
    if (c != 0xFF)
      m_PTYN[i] = static_cast<char>(RDSCharacterToLatin1(c));
  }
  m_PTYN_Present = true;
  if (!m_RTPlus_GenreSet)
  {
    const RDSProgrammeType& entry = GetRDSProgrammeType(m_PTY);
    const int stringId = m_RDS_IsRBDS ? entry.rbdsStringId : entry.rdsStringId;
    SetRadioStyle(TextUtils::Format(
        "%s: %s", stringId >= 0 ? Localized(static_cast<uint32_t>(stringId)).c_str() : "", m_PTYN));
  }
  return 11;
}

// Keeps the last distinct texts, newest first, and prepares the raw text for DecodeRTPlus. Byte 3
// counts the flag byte and the characters, so a value of 21 means 20 characters from byte 5 on.
unsigned int CDVDRadioRDSData::DecodeRT(const uint8_t* element, unsigned int remaining)
{
  if (!m_RT_Present)
  {
    m_currentInfoTag->SetPlayingRadioText(true);
    m_RT_Present = true;
  }
  const unsigned int mel = element[3];
  const uint8_t flags = element[4];
  // The test for less than 2 comes first because remaining is unsigned and remaining - 2 would
  // wrap around.
  if (remaining < 2 || mel > remaining - 2)
  {
    CLog::Log(LOGERROR,
              "Radio UECP (RDS) - %s - RT-Error: Length=0 or not correct (MFL= %d, MEL= %d)\n",
              "CDVDRadioRDSData::DecodeRT", static_cast<int>(remaining), static_cast<int>(mel));
    m_parseError = true;
    return 0;
  }
  // An element without text clears the history. With one of the 0x60 flag bits set, a length of 1
  // is handled as an empty text instead. Past this point mel is at least 1, so mel - 1 below
  // cannot wrap.
  if (mel == 0 || (mel == 1 && !(flags & 0x60)))
  {
    m_RT.clear();
    m_RT_Index = 0;
    std::memset(m_RT_Text, 0, sizeof(m_RT_Text));
    return mel + 4;
  }

  // 64 characters and a terminator. The zero fill also makes the 65 byte comparisons below depend
  // on the text alone.
  uint8_t text[65] = {};
  int out = 0;
  // A radio text holds 64 characters; a longer element is cut there.
  for (unsigned int i = 0; i < mel - 1 && out < 64; ++i)
  {
    const uint8_t c = element[5 + i];
    if (c != 0xFF)
      text[out++] = RDSCharacterToLatin1(c);
  }
  // Copied before the entities are replaced, because the start and length values of RT+ count
  // characters of the text as sent. Replacing first would shift them.
  std::memcpy(m_RT_NewestText, text, sizeof(text));
  ReplaceHtmlEntities(text);

  for (unsigned int i = 0; i < m_RT_MaxSize; ++i)
  {
    if (std::memcmp(text, m_RT_Text[i], sizeof(text)) == 0)
    {
      // A repeated text adds no line, but sets both bits again (1 for the title, 2 for the artist)
      // so that the next RT+ element is decoded.
      m_RTPlus_Pending = 3;
      return mel + 4;
    }
  }

  std::memcpy(m_RT_Text[m_RT_Index], text, sizeof(text));
  std::string line = BufferText(text);
  const size_t end = line.find_last_not_of(" \t\n\r");
  line.erase(end == std::string::npos ? 0 : end + 1);
  CCharsetConverter::UnknownToUtf8(line);
  TextUtils::TrimLeft(line);
  TextUtils::TrimRight(line);
  m_RT.push_front(line);
  if (m_RT.size() > m_RT_MaxSize)
    m_RT.pop_back();
  // m_RT_Text is a ring used to detect repeats, while m_RT holds the trimmed lines for display.
  // With 4 rows the slots run 0, 1, 2, 3 and then 0 again, overwriting the oldest.
  m_RT_Index = (m_RT_Index + 1) % m_RT_MaxSize;
  m_RTPlus_Pending = 3;
  return mel + 4;
}

// Byte 8 holds the local offset: 0x20 is the sign and the low 5 bits count half hours. With 0x03,
// or plus 1:30, a time of 10:15 becomes 11:45.
unsigned int CDVDRadioRDSData::DecodeRTC(const uint8_t* element)
{
  const int year = element[1];
  const int month = element[2];
  const int day = element[3];
  const int hour = element[4];
  const int minute = element[5];
  const int second = element[6];
  const int hundredths = element[7];
  const bool negative = (element[8] & 0x20) != 0;
  const int halfHours = element[8] & 0x1F;

  int localHour = negative ? hour - halfHours / 2 : hour + halfHours / 2;
  int localMinute = minute;
  if (halfHours % 2)
    localMinute += negative ? -30 : 30;

  // The element carries two digits of the year.
  m_RTC_DateTime.SetDateTime(2000 + year, month, day, localHour, localMinute, second);

  CLog::Log(LOGDEBUG,
            "Radio UECP (RDS) - %s - Current RDS Data Time: %02i.%02i.%02i - UTC: "
            "%02i:%02i:%02i,0.%is - Local: %c%i min",
            "CDVDRadioRDSData::DecodeRTC", day, month, year, hour, minute, second, hundredths,
            negative ? '-' : '+', halfHours * 30);

  CVariant data(CVariant::VariantTypeObject);
  // Converted back from local time to UTC for the announcement. A date that is not valid is
  // announced as an empty string, which receivers have to expect.
  data["dateTime"] = m_RTC_DateTime.IsValid()
                         ? m_RTC_DateTime.GetAsUTCDateTime().GetAsRFC1123DateTime()
                         : std::string();
  Announce("RDSRadioRTC", data);
  return 9;
}

// Looks up a country from the extended code and the country part of the PI code. 0xE2 splits into
// region 0xE and column 2. Columns above maxColumn and regions other than A, D, E and F are logged
// and give a null pointer, so callers must test the result.
const char* CDVDRadioRDSData::CountryFor(const char* function, uint8_t ecc, int maxColumn)
{
  const int column = ecc & 0x0F;
  if (column > maxColumn)
  {
    CLog::Log(LOGERROR, "Radio RDS - %s - invalid country code 0x%02X%02X", function, ecc & 0xF0,
              column);
    return nullptr;
  }
  const int high = ecc >> 4;
  if (ecc < 0xA0 || (high != 0xA && high != 0xD && high != 0xE && high != 0xF))
  {
    CLog::Log(LOGERROR, "Radio RDS - %s - invalid extended country region code:%02X%02X", function,
              ecc & 0xF0, column);
    return nullptr;
  }
  return GetRDSCountryCode(high, static_cast<int>(m_PI_CountryCode), column);
}

unsigned int CDVDRadioRDSData::DecodeSlowLabelingCodes(const uint8_t* element)
{
  static const char* function = "CDVDRadioRDSData::DecodeSlowLabelingCodes";
  // Three bits select the variant and the other 12 bits are data: bytes 0x30 0x08 mean variant 3
  // with language 8.
  const int variant = (element[2] >> 4) & 7;
  const unsigned int data = (element[2] & 0x0F) << 8 | element[3];
  bool failed = false;
  if (variant == 3)
  {
    if (data >= 2 && data <= 127)
      m_currentInfoTag->SetField("strLanguage", CLanguageCodes::GetRadioDataLanguage(data));
    else
    {
      CLog::Log(LOGERROR, "Radio RDS - %s - invalid language code %i", function,
                static_cast<int>(data));
      failed = true;
    }
  }
  else if (variant == 0 && m_PI_CountryCode != 0)
  {
    const char* country = CountryFor(function, element[3], 5);
    if (country)
      m_currentInfoTag->SetField("strCountry", country);
    else
      failed = true;
  }
  // Stays unset when a language or country code was refused. Once set, it makes
  // DecodeEPPTransmitterInfo leave the country alone.
  if (!failed)
    m_RDS_SlowLabelingCodesPresent = true;
  return 4;
}

// A second source for the country, used while no slow labeling codes have been accepted. It also
// picks the RBDS or RDS programme type table for DecodePTY and DecodePTYN, so it affects how later
// types are named.
unsigned int CDVDRadioRDSData::DecodeEPPTransmitterInfo(const uint8_t* element)
{
  if (m_RDS_SlowLabelingCodesPresent || m_PI_CountryCode == 0)
    return 7;
  // The country table has seven columns: 7 and above lie outside it.
  const char* country = CountryFor("CDVDRadioRDSData::DecodeEPPTransmitterInfo", element[2], 6);
  if (country)
  {
    m_currentInfoTag->SetField("strCountry", country);
    m_RDS_IsRBDS = std::strcmp(country, "US") == 0;
  }
  return 7;
}

void CDVDRadioRDSData::SendTMCSignal(unsigned int flags, const uint8_t* data)
{
  if (!CSettings::Get().GetBool("pvrplayback.sendrdstrafficmsg"))
    return;
  // Skips a signal whose 5 bytes equal those of the one before, unless flag 0x80 is set.
  if (!(flags & 0x80) && std::memcmp(data, m_TMC_LastData, 5) == 0)
    return;
  std::memcpy(m_TMC_LastData, data, 5);
  const std::optional<std::string> channel = Services()->playingChannelName();
  if (!channel)
    return;
  CVariant msg(CVariant::VariantTypeObject);
  msg["channel"] = *channel;
  msg["ident"] = static_cast<int>(m_PI_Current);
  msg["flags"] = flags;
  msg["x"] = static_cast<int>(data[0]);
  // Two bytes become one number, high byte first: 0x12 0x34 gives 0x1234.
  msg["y"] = static_cast<unsigned int>(data[1] << 8 | data[2]);
  msg["z"] = static_cast<unsigned int>(data[3] << 8 | data[4]);
  Announce("RDSRadioTMC", msg);
}

unsigned int CDVDRadioRDSData::DecodeTMC(const uint8_t* element, unsigned int remaining)
{
  // A length of 0 stands for 6: one flag byte and one group of 5 bytes. A length of 11 carries two
  // groups, at offsets 3 and 8. The loop stops before a group that is not complete.
  const unsigned int n = element[1] ? element[1] : 6;
  if (n + 2 > remaining)
  {
    m_parseError = true;
    return 0;
  }
  const unsigned int flags = element[2];
  for (unsigned int offset = 3; offset + 5 <= n + 2; offset += 5)
    SendTMCSignal(flags, element + offset);
  return n + 2;
}

// Bytes 2 and 3 select the application. An unknown one returns 0 and ends the frame, although its
// length is known.
unsigned int CDVDRadioRDSData::DecodeODA(const uint8_t* element, unsigned int remaining)
{
  const unsigned int m = element[1];
  if (m == 0 || remaining < 2 || m > remaining - 2)
  {
    CLog::Log(LOGERROR, "Radio UECP (RDS) - Invalid ODA data size");
    m_parseError = true;
    return 0;
  }
  const unsigned int application = element[2] << 8 | element[3];
  switch (application)
  {
    case 0x4BD7:
      return DecodeRTPlus(element, remaining);
    case 0x0D45:
    case 0xCD46:
      SendTMCSignal(element[4], element + 5);
      return m + 2;
    default:
      m_parseError = true;
      return 0;
  }
}

// Cuts tagged pieces out of the last radio text. An element carries two tags, each with a type, a
// start and a length. Title and artist are collected first and published together at the end; the
// other types go straight to the info tag. Without a new radio text since the last pass, the
// element is skipped.
unsigned int CDVDRadioRDSData::DecodeRTPlus(const uint8_t* element, unsigned int remaining)
{
  if (m_RTPlus_Pending == 0)
    return 10;
  if (!m_RTPlus_Present)
  {
    m_currentInfoTag->SetPlayingRadioTextPlus(true);
    m_RTPlus_Present = true;
  }
  const unsigned int mel = element[1];
  if (mel != 8 || remaining < 2 || mel > remaining - 2)
  {
    CLog::Log(LOGERROR, "Radio UECP (RDS) - %s - RTp-Error: Length not correct (MEL= %d)",
              "CDVDRadioRDSData::DecodeRTPlus", static_cast<int>(mel));
    m_parseError = true;
    return 0;
  }

  // The fields run across byte borders. Bytes 5 to 9 of 08 80 0E 09 64 give running set, type 4 at
  // start 0 with length 7, and type 1 at start 11 with length 4. Lengths are one less than the
  // count, so in "ABCDEFGH - VWXYZ" the artist is ABCDEFGH and the title VWXYZ.
  const int toggle = element[5] & 0x10;
  const bool running = (element[5] & 0x08) != 0;
  const int type1 = (element[5] & 0x07) << 3 | element[6] >> 5;
  const int start1 = (element[6] & 0x1F) << 1 | element[7] >> 7;
  const int length1 = (element[7] >> 1) & 0x3F;
  const int type2 = (element[7] & 0x01) << 5 | element[8] >> 3;
  const int start2 = (element[8] & 0x07) << 3 | element[9] >> 5;
  const int length2 = element[9] & 0x1F;

  // Returns without clearing m_RTPlus_Pending, so the next element is still decoded for the same
  // text.
  if (toggle && running && type1 == 29 && type2 == 4)
    return 10;

  const struct
  {
    int type;
    int start;
    int length;
  } tags[2] = {{type1, start1, length1}, {type2, start2, length2}};

  for (int n = 0; n < 2; ++n)
  {
    const int type = tags[n].type;
    const int start = tags[n].start;
    const int length = tags[n].length;
    // Start 60 with length 3 ends at the last character, index 63, and passes; length 4 is
    // refused. One bad tag does not stop the other.
    if (start + length + 1 >= 65)
    {
      CLog::Log(LOGERROR,
                "Radio UECP (RDS) - %s - (tag#%d = Typ/Start/Len): %d/%d/%d (Start+Length > "
                "'RT-MEL' !)",
                "CDVDRadioRDSData::DecodeRTPlus", n + 1, type, start, length);
      continue;
    }
    // The fill gives the bytes behind the terminator a fixed value, which the 65 byte comparison
    // in takeItem needs.
    std::memset(m_RTPlus_WorkText, ' ', sizeof(m_RTPlus_WorkText));
    std::memcpy(m_RTPlus_WorkText, m_RT_NewestText + start, length + 1);
    m_RTPlus_WorkText[length + 1] = 0;
    ReplaceHtmlEntities(m_RTPlus_WorkText);
    const std::string text = BufferText(m_RTPlus_WorkText);

    // Accepts a title or artist at most once per radio text, and just while an item is running.
    // The same text counts as new if the toggle bit has changed, as when a song is played twice.
    auto takeItem = [&](int bit, uint8_t* own, uint8_t* other) {
      if (!running || !(m_RTPlus_Pending & bit))
        return;
      m_RTPlus_Pending &= ~bit;
      if (std::memcmp(m_RTPlus_WorkText, own, 65) == 0 && toggle == m_RTPlus_iToggle)
        return;
      std::memcpy(own, m_RTPlus_WorkText, 65);
      // The first half of a new pair clears the other half, so a new title does not stand beside
      // the previous artist. The second half finds m_RTPlus_ItemToggle set and leaves the first in
      // place.
      if (!m_RTPlus_ItemToggle)
        std::memset(other, 0, 65);
      m_RTPlus_ItemToggle = !m_RTPlus_ItemToggle;
      m_RTPlus_iDiffs = true;
      m_RTPlus_Show = true;
    };
    IRadioRDSInfoTag& tag = *m_currentInfoTag;
    using List = IRadioRDSInfoTag::InfoList;
    switch (type)
    {
      case 1:
        takeItem(1, m_RTPlus_Title, m_RTPlus_Artist);
        break;
      case 2:
        tag.SetField("strAlbum", text);
        Services()->setMusicTag(RadioMusicField::Album, text);
        break;
      case 3:
      {
        // Text that does not start with a number gives 0.
        const int number = std::atoi(text.c_str());
        tag.SetAlbumTrackNumber(number);
        Services()->setMusicTag(RadioMusicField::TrackNumber, std::to_string(number));
        break;
      }
      case 4:
        takeItem(2, m_RTPlus_Artist, m_RTPlus_Title);
        break;
      case 5:
      case 8:
        tag.SetField("strComposer", text);
        if (tag.GetField("strRadioStyle") == "unknown")
          tag.SetField("strRadioStyle", "classical");
        break;
      case 7:
        tag.SetField("strConductor", text);
        break;
      case 9:
        tag.SetField("strBand", text);
        break;
      case 10:
        tag.SetComment(text);
        break;
      case 11:
        // Keeps DecodePTY and DecodePTYN from replacing this genre until the item stops running.
        m_RTPlus_GenreSet = true;
        tag.SetField("strProgStyle", ToUtf8(text));
        break;
      case 12:
        tag.AddLine(List::News, text);
        break;
      case 13:
        tag.AddLine(List::NewsLocal, text);
        break;
      case 14:
        tag.AddLine(List::StockMarket, text);
        break;
      case 15:
        tag.AddLine(List::Sport, text);
        break;
      case 16:
        tag.AddLine(List::Lottery, text);
        break;
      case 17:
        tag.AddLine(List::Horoscope, text);
        break;
      case 22:
        tag.AddLine(List::Cinema, text);
        break;
      case 25:
        tag.AddLine(List::Weather, text);
        break;
      case 29:
        // Type 29 fills the website just when it is empty, whereas type 39 below replaces it.
        if (tag.GetField("strProgWebsite").empty())
          tag.SetField("strProgWebsite", text);
        break;
      case 30:
        tag.AddLine(List::Other, text);
        break;
      case 32:
        tag.SetField("strProgStation", text);
        break;
      case 33:
        tag.SetField("strProgNow", text);
        break;
      case 34:
        tag.SetField("strProgNext", text);
        break;
      case 36:
        tag.SetField("strProgHost", text);
        break;
      case 37:
        tag.AddLine(List::EditorialStaff, text);
        break;
      case 39:
        tag.SetField("strProgWebsite", text);
        break;
      case 41:
        tag.SetField("strPhoneHotline", text);
        break;
      case 42:
        tag.SetField("strPhoneStudio", text);
        break;
      case 44:
        tag.SetField("strSMSStudio", text);
        break;
      case 46:
        tag.SetField("strEMailHotline", text);
        break;
      case 47:
        tag.SetField("strEMailStudio", text);
        break;
      default:
        break;
    }
  }

  // The item has ended, so the song data is cleared. m_RTPlus_Show makes the block below publish
  // the empty title and artist once, and not again with each further element.
  if (!running)
  {
    std::memset(m_RTPlus_Title, 0, sizeof(m_RTPlus_Title));
    std::memset(m_RTPlus_Artist, 0, sizeof(m_RTPlus_Artist));
    m_currentInfoTag->ResetSongInformation();
    Services()->setMusicTag(RadioMusicField::Album, "");
    if (m_RTPlus_GenreSet)
    {
      m_currentInfoTag->SetField("strProgStyle", "");
      m_RTPlus_GenreSet = false;
    }
    if (m_RTPlus_Show)
    {
      m_RTPlus_Show = false;
      m_RTPlus_iDiffs = true;
    }
    m_RTPlus_ItemToggle = false;
  }

  if (m_RTPlus_iDiffs)
  {
    // Stored after both tags were handled, so that both are compared with the toggle of the
    // previous item.
    m_RTPlus_iToggle = toggle;
    m_RTPlus_iDiffs = false;
    IRadioRDSInfoTag& tag = *m_currentInfoTag;
    const std::string artist = BufferText(m_RTPlus_Artist);
    tag.SetField("strArtist", artist);
    std::string musicArtist = artist;
    // Without an artist, the music tag takes the first filled field in this order, and the channel
    // name if none is filled. The artist in the info tag stays empty.
    for (const char* key : {"strComposer", "strConductor", "strBand"})
    {
      if (!musicArtist.empty())
        break;
      musicArtist = tag.GetField(key);
    }
    if (!musicArtist.empty())
      musicArtist = ToUtf8(musicArtist);
    else if (const std::optional<std::string> channel = Services()->playingChannelName())
      musicArtist = *channel;
    Services()->setMusicTag(RadioMusicField::Artist, musicArtist);
    const std::string title = ToUtf8(BufferText(m_RTPlus_Title));
    Services()->setMusicTag(RadioMusicField::Title, title);
    tag.SetField("strTitle", title);
    m_currentFileUpdate = true;
  }
  m_RTPlus_Pending = 0;
  return 10;
}

std::string CDVDRadioRDSData::GetRadioText(unsigned int line)
{
  CScopedLock lock(m_critSection);
  if (m_RT_Present)
  {
    if (line > 6)
      return "";
    if (line + 1 > m_RT_MaxSize)
    {
      m_RT_MaxSize = line + 1;
      return "";
    }
    if (line >= m_RT.size())
      return "";
    auto it = m_RT.begin();
    std::advance(it, line);
    return *it;
  }
  if (m_PS_Present)
  {
    std::string names;
    for (int i = 0; i < 12; ++i)
    {
      names += m_PS_Text[(m_PS_Index + i) % 12];
      names += ' ';
    }
    if (line == 0)
      return names.substr(54, 54);
    if (line == 1)
      return names.substr(0, 54);
  }
  return "";
}
