/*
 * Plays a DVD through libdvdnav, whose virtual machine decides what is read next. Read loops over
 * ProcessBlock, which takes one block or event from the library, copies data out, updates time,
 * title and menu state and passes events to the player. Events that change the title set, cell or
 * clock are held first: Read returns 0 until NextStream releases the event, and the next Read
 * delivers it from m_lastblock. Callers count only the streams present, the disc numbers them with
 * gaps, and the Convert methods translate. A restored state waits in the m_pending fields for a
 * navigation packet in a title.
 */
#include "player/streams/inputs/DVDInputStreamNavigator.h"

#include "core/LanguageCodes.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "player/IDVDPlayer.h"
#include "player/streams/inputs/DVDNavigatorState.h"
#include "player/streams/inputs/InputStreamServices.h"
#include "settings/Settings.h"

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Exported by libdvdnav 6.1 but declared in no public header.
extern "C"
{
  int64_t dvdnav_convert_time(dvd_time_t* time);
  dvdnav_status_t dvdnav_jump_to_sector_by_time(dvdnav_t* self, uint64_t time_in_pts_ticks,
                                                int32_t mode);
}

namespace
{

// One DVD sector, the unit in which the library delivers data. Read refuses smaller buffers, and
// m_lastblock has exactly this size.
constexpr int BlockSize = 2048;
// Limit on the events answered with NAVRESULT_NOP within one Read; the count starts again with the
// next call.
constexpr int MaxNops = 1000;
// Domain value of a title in a saved state; GetNavigatorState writes it and SetNavigatorState
// tells titles from menus by it.
constexpr int DomainTitle = 2;
// Entries in the button table of a navigation packet. Buttons count from 1 and the table from 0,
// so button n is entry n - 1.
constexpr int ButtonEntries = 36;

bool IsOk(dvdnav_status_t status)
{
  return status == DVDNAV_STATUS_OK;
}

// The first two letters of a language code; "en" for none.
std::string TwoLetters(const std::string& code)
{
  if (code.empty())
    return "en";
  return code.substr(0, 2);
}

// The disc packs two ASCII letters into 16 bits, the first in the high byte: 0x656e is "en", which
// converts to the three-letter form. The values 0 and 0xffff mean no language and give an empty
// string.
std::string LanguageOf(uint16_t code)
{
  if (code == 0 || code == 0xffff)
    return "";
  const char letters[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xff), 0};
  std::string iso6392;
  CLanguageCodes::GetInstance().ConvertToISO6392(letters, iso6392);
  return iso6392;
}

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// The table has a fixed size, and an unused entry has all four coordinates at 0.
bool ButtonUsable(const btni_t& button)
{
  return button.x_start || button.x_end || button.y_start || button.y_end;
}

// The disc's region byte from the video manager's category word; 0 when it
// cannot be read, which leaves every region open.
int ReadDiscRegionByte(const std::string& discPath)
{
  dvd_reader_t* reader = DVDOpen(discPath.c_str());
  if (!reader)
    return 0;
  int region = 0;
  // Title number 0 asks for the video manager's IFO. It is closed before the reader it was opened
  // from.
  if (ifo_handle_t* vmg = ifoOpen(reader, 0))
  {
    // The region byte sits in bits 16 to 23: a category of 0x00fe0000 gives 0xfe.
    if (vmg->vmgi_mat)
      region = (vmg->vmgi_mat->vmg_category >> 16) & 0xff;
    ifoClose(vmg);
  }
  DVDClose(reader);
  return region;
}

} // namespace

CDVDInputStreamNavigator::CDVDInputStreamNavigator(IDVDPlayer* player)
    : CDVDInputStream(INPUT_TYPE_DVD), m_pDVDPlayer(player), m_lastblock(new uint8_t[BlockSize]()),
      m_lastevent(DVDNAV_NOP)
{}

CDVDInputStreamNavigator::~CDVDInputStreamNavigator()
{
  Close();
  delete[] m_lastblock;
}

// Reduces a path inside the disc structure to the disc's root: /disc/VIDEO_TS/VIDEO_TS.IFO becomes
// /disc/VIDEO_TS and then /disc. Trailing slashes go before each later step, so that the last
// component is the one compared. The names are compared with case, and other paths just lose a
// trailing slash.
std::string CDVDInputStreamNavigator::DiscPath(const std::string& path)
{
  std::string disc = path;
  if (PathUtils::GetFileName(disc) == "VIDEO_TS.IFO")
    disc = PathUtils::GetParentPath(disc);
  PathUtils::RemoveSlashAtEnd(disc);
  if (PathUtils::GetFileName(disc) == "VIDEO_TS")
    disc = PathUtils::GetParentPath(disc);
  PathUtils::RemoveSlashAtEnd(disc);
  return disc;
}

// Builds a mask with one bit per allowed region. Setting 2 gives 1 << 1 = 0x02 and ignores the
// disc. Without a setting the disc's byte, whose set bits are forbidden regions, is inverted: 0xfe
// gives 0x01, region 1 alone. A byte of 0xff would allow nothing, so the result 0 is replaced with
// 0xff.
int CDVDInputStreamNavigator::RegionMask(int regionSetting, int discRegionByte)
{
  int mask = regionSetting > 0 ? 1 << (regionSetting - 1) : (discRegionByte & 0xff) ^ 0xff;
  return mask == 0 ? 0xff : mask;
}

bool CDVDInputStreamNavigator::Open(const char* file, const std::string& content,
                                    bool contentLookup)
{
  (void)content;
  if (!CDVDInputStream::Open(file, "video/x-dvd-mpeg", contentLookup))
    return false;

  const std::string path = DiscPath(file ? file : "");
  if (dvdnav_open(&m_dvdnav, path.c_str()) != DVDNAV_STATUS_OK)
  {
    // Cleared so that Close takes its path without a handle and does not pass a failed one to
    // dvdnav_close.
    m_dvdnav = nullptr;
    CLog::Log(LOGERROR, "Error on dvdnav_open\n");
    Close();
    return false;
  }

  int region = CSettings::Get().GetInt("dvds.playerregion");
  // The disc is opened a second time for its region byte only when the setting does not already
  // decide the mask.
  const int mask = RegionMask(region, region > 0 ? 0 : ReadDiscRegionByte(path));
  CLog::Log(LOGDEBUG, "%s - Setting region mask %02x", "CDVDInputStreamNavigator::Open", mask);
  dvdnav_set_region_mask(m_dvdnav, mask);

  SetLanguages();

  // With read-ahead on, blocks may come as pointers into the library's cache, which is why
  // ProcessBlock hands them back after use.
  if (!IsOk(dvdnav_set_readahead_flag(m_dvdnav, 1)))
  {
    CLog::Log(LOGERROR, "Error on dvdnav_set_readahead_flag: %s\n", dvdnav_err_to_string(m_dvdnav));
    Close();
    return false;
  }
  // Positions then count from the start of the program chain and not of the current program.
  // GetNavigatorState saves such a position and RestorePending searches to it, so both depend on
  // this flag.
  if (!IsOk(dvdnav_set_PGC_positioning_flag(m_dvdnav, 1)))
  {
    CLog::Log(LOGERROR, "Error on dvdnav_set_PGC_positioning_flag: %s\n",
              dvdnav_err_to_string(m_dvdnav));
    Close();
    return false;
  }

  if (CSettings::Get().GetBool("dvds.automenu"))
  {
    uint8_t scratch[BlockSize];
    uint8_t* block = scratch;
    int event = 0;
    int length = 0;
    // The machine starts with the first block; only then can it jump.
    if (IsOk(dvdnav_get_next_cache_block(m_dvdnav, &block, &event, &length)) && block != scratch)
      dvdnav_free_cache_block(m_dvdnav, block);
    dvdnav_sector_search(m_dvdnav, 0, SEEK_SET);
    // The title menu is tried first and the root menu second. If neither exists Open still
    // succeeds, and the disc plays from where it stands.
    if (!IsOk(dvdnav_menu_call(m_dvdnav, DVD_MENU_Title)))
    {
      CLog::Log(LOGERROR, "Error on dvdnav_menu_call(Title): %s\n", dvdnav_err_to_string(m_dvdnav));
      if (!IsOk(dvdnav_menu_call(m_dvdnav, DVD_MENU_Root)))
        CLog::Log(LOGERROR, "Error on dvdnav_menu_call(Root): %s\n",
                  dvdnav_err_to_string(m_dvdnav));
    }
  }

  // Comes last so that reading starts without a hold or old times. It also drops a pending
  // restore, so SetNavigatorState has to follow Open.
  ResetState();
  return true;
}

void CDVDInputStreamNavigator::SetLanguages()
{
  const DvdLanguages languages = GetServices<InputStreamServices>()->getDvdLanguages();
  struct Step
  {
    dvdnav_status_t (*select)(dvdnav_t*, char*);
    std::string code;
    const char* error;
  };
  const Step steps[] = {
      {dvdnav_menu_language_select, TwoLetters(languages.menu),
       "Error on setting default menu language: %s\n"},
      {dvdnav_audio_language_select, TwoLetters(languages.audio),
       "Error on setting default audio language: %s\n"},
      {dvdnav_spu_language_select, TwoLetters(languages.subtitle),
       "Error on setting default subtitle language: %s\n"},
  };
  for (const Step& step : steps)
  {
    // The library takes a non-const pointer, so each call gets a writable copy.
    std::string code = step.code;
    if (IsOk(step.select(m_dvdnav, code.data())))
      continue;
    CLog::Log(LOGERROR, step.error, dvdnav_err_to_string(m_dvdnav));
    CLog::Log(LOGERROR, "Defaulting to \"en\"");
    // A refused code is replaced with English, and a failure of that is ignored: a language
    // preference never stops the disc from opening.
    char en[] = "en";
    step.select(m_dvdnav, en);
  }
}

void CDVDInputStreamNavigator::ResetState()
{
  m_holdmode = HOLD_NONE;
  m_bEOF = false;
  m_bCheckButtons = false;
  m_bInMenu = false;
  m_iTotalTime = 0;
  m_iTime = 0;
  m_iCellStart = 0;
  m_iVobUnitStop = 0;
  m_iVobUnitCorrection = 0;
  m_iTitle = 0;
  m_iPart = 0;
  m_iPartCount = 0;
  m_iCell = 0;
  m_pendingBlock = -1;
}

void CDVDInputStreamNavigator::Close()
{
  // Reached after a failed dvdnav_open and on a repeated Close, such as the destructor's; the base
  // class is closed in these cases too.
  if (!m_dvdnav)
  {
    CDVDInputStream::Close();
    return;
  }
  if (!IsOk(dvdnav_close(m_dvdnav)))
  {
    CLog::Log(LOGERROR, "Error on dvdnav_close: %s\n", dvdnav_err_to_string(m_dvdnav));
    return;
  }
  CDVDInputStream::Close();
  m_dvdnav = nullptr;
  m_bEOF = true;
}

// Returns the number of bytes for a data block, 0 while an event is held or after the end, and -1
// on an error or a stop. Events that bring no data are consumed within the loop, so one call may
// handle many of them.
int CDVDInputStreamNavigator::Read(uint8_t* buf, int bufSize)
{
  if (!m_dvdnav || m_bEOF)
    return 0;
  if (bufSize < BlockSize)
  {
    CLog::Log(LOGERROR,
              "CDVDInputStreamNavigator: buffer size is to small, %d bytes, should be 2048 bytes",
              bufSize);
    return -1;
  }

  int nops = 0;
  while (true)
  {
    int count = 0;
    const int result = ProcessBlock(buf, &count);
    if (result == NAVRESULT_HOLD)
      return 0;
    if (result == NAVRESULT_ERROR)
      return -1;
    if (result == NAVRESULT_DATA)
      return count;
    // A disc program can jump in circles without ever reaching data. The 1000th such event ends
    // playback, as the loop would otherwise never return to the caller.
    if (result == NAVRESULT_NOP && ++nops >= MaxNops)
    {
      m_bEOF = true;
      CLog::Log(LOGERROR, "CDVDInputStreamNavigator: Stopping playback due to infinite loop, "
                          "caused by badly authored DVD navigation structure. Try enabling "
                          "'Attempt to skip introduction before DVD menu'.");
      Player(nullptr, DVDNAV_STOP);
      return -1;
    }
  }
}

// Without a player the answer is NAVRESULT_NOP, for which ProcessBlock skips stills and waits by
// itself, so that the disc runs on unattended.
int CDVDInputStreamNavigator::Player(void* data, int event)
{
  return m_pDVDPlayer ? m_pDVDPlayer->OnDVDNavResult(data, event) : NAVRESULT_NOP;
}

// Handles a single block or event. The hold runs from HOLD_NONE to HOLD_HOLD when an event must
// wait, to HOLD_SKIP in NextStream, and to HOLD_SKIPPED here as the same event is taken up again.
// While it is held, calls return at once and the library is not asked for more.
int CDVDInputStreamNavigator::ProcessBlock(uint8_t* buffer, int* count)
{
  if (!m_dvdnav)
    return -1;
  if (m_holdmode == HOLD_HOLD)
    return NAVRESULT_HOLD;

  // The library either writes an event into this buffer or points block at its own cache. The
  // release below tells the two apart by comparing the pointers.
  uint8_t* block = m_lastblock;
  int length = BlockSize;
  if (m_holdmode == HOLD_SKIP)
  {
    // The held event again, now that the player has made room for it.
    m_holdmode = HOLD_SKIPPED;
  }
  else if (!IsOk(dvdnav_get_next_cache_block(m_dvdnav, &block, &m_lastevent, &length)))
  {
    CLog::Log(LOGERROR, "Error getting next block: %s\n", dvdnav_err_to_string(m_dvdnav));
    m_bEOF = true;
    return NAVRESULT_ERROR;
  }

  int result = -1;
  switch (m_lastevent)
  {
    case DVDNAV_BLOCK_OK:
      // Data ends the pass given by HOLD_SKIPPED, so the next event that needs a hold waits again.
      m_holdmode = HOLD_NONE;
      memcpy(buffer, block, length);
      *count = length;
      result = NAVRESULT_DATA;
      break;
    case DVDNAV_NOP:
      break;
    case DVDNAV_STILL_FRAME:
      m_holdmode = HOLD_NONE;
      result = Player(block, DVDNAV_STILL_FRAME);
      // The library repeats a still until it is skipped. Any other answer means that the player
      // has taken the still over, and SkipStill has to be called later.
      if (result == NAVRESULT_NOP)
        SkipStill();
      break;
    case DVDNAV_SPU_STREAM_CHANGE:
    {
      auto* event = reinterpret_cast<dvdnav_spu_stream_change_event_t*>(block);
      // The player gets the number among the streams present, the same count that the stream
      // getters and setters use.
      event->logical = GetActiveSubtitleStream();
      if (!IsSubtitleStreamEnabled())
      {
        // Bit 7 marks the stream as hidden, in each of the three display forms.
        event->physical_wide |= 0x80;
        event->physical_letterbox |= 0x80;
        event->physical_pan_scan |= 0x80;
      }
      // The count is tested as well, since a title without subtitles has no stream 0 to fall back
      // to.
      if (event->logical < 0 && GetSubTitleStreamCount() > 0)
      {
        CLog::Log(LOGINFO, "%s - none or invalid subtitle stream selected, defaulting to first",
                  "CDVDInputStreamNavigator::ProcessBlock");
        SetActiveSubtitleStream(0);
      }
      // A changed subtitle stream may bring other menu buttons; CheckButtons reads this flag and
      // clears it.
      m_bCheckButtons = true;
      result = Player(block, DVDNAV_SPU_STREAM_CHANGE);
      break;
    }
    case DVDNAV_AUDIO_STREAM_CHANGE:
    {
      auto* event = reinterpret_cast<dvdnav_audio_stream_change_event_t*>(block);
      event->logical = GetActiveAudioStream();
      if (event->logical < 0)
      {
        CLog::Log(LOGINFO, "%s - none or invalid audio stream selected, defaulting to first",
                  "CDVDInputStreamNavigator::ProcessBlock");
        SetActiveAudioStream(0);
      }
      result = Player(block, DVDNAV_AUDIO_STREAM_CHANGE);
      break;
    }
    case DVDNAV_VTS_CHANGE:
      // The first pass only starts the hold, so that the player can finish what it has before the
      // title set changes. The second pass finds HOLD_SKIPPED and delivers. Until data arrives the
      // mode stays there, so a cell change that follows directly is delivered without another
      // hold.
      if (m_holdmode == HOLD_NONE)
      {
        CLog::Log(LOGDEBUG, " - DVDNAV_VTS_CHANGE (HOLDING)");
        m_holdmode = HOLD_HOLD;
        result = NAVRESULT_HOLD;
        break;
      }
      // Everything outside the title domain counts as a menu until a navigation packet gives a
      // closer answer.
      m_bInMenu = !dvdnav_is_domain_vts(m_dvdnav);
      result = Player(block, DVDNAV_VTS_CHANGE);
      break;
    case DVDNAV_CELL_CHANGE:
      if (m_holdmode == HOLD_NONE)
      {
        CLog::Log(LOGDEBUG, "DVDNAV_CELL_CHANGE (HOLDING)");
        m_holdmode = HOLD_HOLD;
        result = NAVRESULT_HOLD;
        break;
      }
      // Runs only on the delivering pass, so title, part and times keep describing the old cell
      // while the event is held.
      OnCellChange(block);
      result = Player(block, DVDNAV_CELL_CHANGE);
      break;
    case DVDNAV_NAV_PACKET:
      result = OnNavPacket();
      break;
    case DVDNAV_STOP:
      m_bEOF = true;
      Player(nullptr, DVDNAV_STOP);
      result = NAVRESULT_ERROR;
      break;
    case DVDNAV_HIGHLIGHT:
    case DVDNAV_SPU_CLUT_CHANGE:
      result = Player(block, m_lastevent);
      break;
    case DVDNAV_HOP_CHANNEL:
      result = Player(nullptr, DVDNAV_HOP_CHANNEL);
      break;
    case DVDNAV_WAIT:
      if (m_holdmode == HOLD_NONE)
      {
        CLog::Log(LOGDEBUG, " - DVDNAV_WAIT (HOLDING)");
        m_holdmode = HOLD_HOLD;
        result = NAVRESULT_HOLD;
        break;
      }
      result = Player(block, DVDNAV_WAIT);
      // The library repeats the wait until it is told to go on, which is done here when the player
      // does not take it over.
      if (result == NAVRESULT_NOP)
        dvdnav_wait_skip(m_dvdnav);
      break;
    default:
      CLog::Log(LOGDEBUG, "CDVDInputStreamNavigator: Unknown event (%i)\n", m_lastevent);
      break;
  }

  // A block from the library's cache goes back to it; a held event keeps
  // its record in our own buffer.
  if (block != m_lastblock)
  {
    if (result == NAVRESULT_HOLD)
      memcpy(m_lastblock, block, BlockSize);
    dvdnav_free_cache_block(m_dvdnav, block);
  }
  return result;
}

// Takes title, part, chapter starts and times from the library when a new cell begins. OnNavPacket
// later adds the time elapsed within the cell to the start stored here.
void CDVDInputStreamNavigator::OnCellChange(const uint8_t* data)
{
  dvdnav_cell_change_event_t event;
  memcpy(&event, data, sizeof(event));

  int32_t title = 0;
  int32_t part = 0;
  dvdnav_current_title_info(m_dvdnav, &title, &part);
  m_iTitle = title;
  m_iPart = part;
  int32_t parts = 0;
  // Title 0 or a failed query gives a count of 0, and GetChapterPos then answers any chapter above
  // 0 with the current part.
  m_iPartCount = title > 0 && IsOk(dvdnav_get_number_of_parts(m_dvdnav, title, &parts)) ? parts : 0;
  m_iCell = event.cellN;
  uint32_t position = 0;
  uint32_t length = 0;
  dvdnav_get_position(m_dvdnav, &position, &length);

  // Chapter starts are fetched once per title. A title for which the library gives no list gets no
  // entry and is asked for again at its next cell.
  if (m_mapTitleChapters.find(title) == m_mapTitleChapters.end())
  {
    uint64_t* times = nullptr;
    uint64_t duration = 0;
    const uint32_t n = dvdnav_describe_title_chapters(m_dvdnav, title, &times, &duration);
    if (static_cast<int>(n) != m_iPartCount)
      CLog::Log(LOGDEBUG, "%s - Number of chapters/positions differ: Chapters %d, positions %d\n",
                "CDVDInputStreamNavigator::ProcessBlock", m_iPartCount, static_cast<int>(n));
    if (times)
    {
      std::map<int, int64_t>& chapters = m_mapTitleChapters[title];
      // The list holds the end of each chapter in 90 kHz ticks, and an end is the start of the
      // next chapter. With n = 3 and ends at 300, 700 and 900 seconds, chapters 1, 2 and 3 start
      // at 0, 300 and 700; the last end is left out.
      chapters[1] = 0;
      // Written as i + 1 < n because n is unsigned: n - 1 would wrap round for an empty list.
      for (uint32_t i = 0; i + 1 < n; ++i)
        chapters[i + 2] = static_cast<int64_t>(times[i] / 90000);
      // The library allocates the list and leaves it to the caller to free.
      free(times);
    }
  }

  CLog::Log(LOGDEBUG, "%s - Cell change: Title %d, Chapter %d\n",
            "CDVDInputStreamNavigator::ProcessBlock", title, part);
  CLog::Log(LOGDEBUG, "%s - At position %.0f%% inside the feature\n",
            "CDVDInputStreamNavigator::ProcessBlock", length ? position * 100.0 / length : 0.0);

  // The event's cell start counts sectors in libdvdnav 6.1; the time the
  // library reports at a cell change is the cell's start in 90 kHz ticks.
  m_iCellStart = dvdnav_get_current_time(m_dvdnav);
  // 90 ticks make one millisecond, so a start of 900000 ticks is 10000 ms.
  m_iTime = static_cast<int>(m_iCellStart / 90);
  m_iTotalTime = static_cast<int>(event.pgc_length / 90);
}

// Each video unit begins with a navigation packet. This compares its start with the end of the
// previous unit to find jumps of the clock, then updates the play time and tells the player.
int CDVDInputStreamNavigator::OnNavPacket()
{
  pci_t* pci = dvdnav_get_current_nav_pci(m_dvdnav);
  dvdnav_get_current_nav_dsi(m_dvdnav);
  if (!pci)
    return NAVRESULT_NOP;

  // A title can show buttons too, so highlight information counts as a menu even in the title
  // domain.
  m_bInMenu = pci->hli.hl_gi.hli_ss || !dvdnav_is_domain_vts(m_dvdnav);
  // Packets from a menu leave a pending restore waiting; the first one in a title carries it out.
  if (m_pendingBlock >= 0 && IsTitleDomain())
    RestorePending();

  // Units that follow each other without a gap give 0. After ResetState the previous end is 0, so
  // a first unit that starts elsewhere counts as a jump.
  const int64_t diff = static_cast<int64_t>(pci->pci_gi.vobu_s_ptm) - m_iVobUnitStop;
  if (diff != 0)
  {
    // The stored end stays unchanged during the hold, so the second pass finds the same difference
    // and applies it once.
    if (m_holdmode == HOLD_NONE)
    {
      CLog::Log(LOGDEBUG, "DVDNAV_NAV_PACKET (HOLDING)");
      m_holdmode = HOLD_HOLD;
      return NAVRESULT_HOLD;
    }
    // The sum of all jumps so far. If a unit ends at 180000 and the next starts at 0, the
    // difference is -180000, and subtracting the sum from later stamps continues the old clock.
    m_iVobUnitCorrection += diff;
    CLog::Log(LOGDEBUG, "DVDNAV_NAV_PACKET - DISCONTINUITY FROM:%lld TO:%lld DIFF:%lld",
              static_cast<long long>(m_iVobUnitStop * 1000 / 90),
              static_cast<long long>(static_cast<int64_t>(pci->pci_gi.vobu_s_ptm) * 1000 / 90),
              static_cast<long long>(diff * 1000 / 90));
  }
  m_iVobUnitStop = pci->pci_gi.vobu_e_ptm;

  const int32_t elapsed = static_cast<int32_t>(dvdnav_convert_time(&pci->pci_gi.e_eltm));
  // With a cell start of 900000 ticks and 45000 elapsed, the time is 945000 / 90 = 10500 ms.
  m_iTime = (elapsed + static_cast<int32_t>(m_iCellStart)) / 90;
  return Player(pci, DVDNAV_NAV_PACKET);
}

int64_t CDVDInputStreamNavigator::Seek(int64_t offset, int whence)
{
  (void)offset;
  // The disc cannot be sought by bytes, and SEEK_POSSIBLE is answered with 0 to say so. SeekTime
  // and SeekChapter do the moving.
  return whence == SEEK_POSSIBLE ? 0 : -1;
}

bool CDVDInputStreamNavigator::Pause(double time)
{
  (void)time;
  return false;
}

int64_t CDVDInputStreamNavigator::GetLength()
{
  return 0;
}

// Called by the player when it is ready to go on, and the only place that releases a held event.
// The result is 0 at the end, 1 when the last event was a change of title set and 2 otherwise.
int CDVDInputStreamNavigator::NextStream()
{
  if (m_holdmode == HOLD_HOLD)
    m_holdmode = HOLD_SKIP;
  if (m_bEOF)
    return 0;
  return m_lastevent == DVDNAV_VTS_CHANGE ? 1 : 2;
}

bool CDVDInputStreamNavigator::IsEOF()
{
  return m_bEOF;
}

bool CDVDInputStreamNavigator::SeekTime(int milliseconds)
{
  if (!m_dvdnav)
    return false;
  // The library searches in 90 kHz ticks: 60000 ms become 5400000.
  if (!IsOk(dvdnav_time_search(m_dvdnav, static_cast<uint64_t>(milliseconds) * 90)))
  {
    CLog::Log(LOGDEBUG, "dvdnav: dvdnav_time_search failed( %s )", dvdnav_err_to_string(m_dvdnav));
    return false;
  }
  return true;
}

void CDVDInputStreamNavigator::GetChapterName(std::string& name, int chapter)
{
  // DVD chapters have no names.
  (void)name;
  (void)chapter;
}

int64_t CDVDInputStreamNavigator::GetChapterPos(int chapter)
{
  // -1 and numbers beyond the last part stand for the current part. The result is in seconds, and
  // 0 when the title or chapter has no stored start.
  if (chapter == -1 || chapter > m_iPartCount)
    chapter = m_iPart;
  const auto title = m_mapTitleChapters.find(m_iTitle);
  if (title == m_mapTitleChapters.end())
    return 0;
  const auto start = title->second.find(chapter);
  return start == title->second.end() ? 0 : start->second;
}

bool CDVDInputStreamNavigator::SeekChapter(int chapter)
{
  if (!m_dvdnav)
    return false;
  // A menu with buttons is steered through them, so a chapter jump is refused there; OnNext and
  // OnPrevious keep the same rule.
  if (m_bInMenu && UsableButtons() > 0)
  {
    CLog::Log(LOGDEBUG, "%s - Seeking chapter is not allowed in menu set with buttons",
              "CDVDInputStreamNavigator::SeekChapter");
    return false;
  }

  // Read before the jump, as the disc's commands may choose other streams on the way.
  const bool enabled = IsSubtitleStreamEnabled();
  const int audio = GetActiveAudioStream();
  const int subtitle = GetActiveSubtitleStream();

  // The neighbours of the current part are reached by a step from the present position; other
  // chapters are started by number within the current title.
  if (chapter == m_iPart + 1)
  {
    if (!IsOk(dvdnav_next_pg_search(m_dvdnav)))
    {
      CLog::Log(LOGERROR, "dvdnav: dvdnav_next_pg_search( %s )", dvdnav_err_to_string(m_dvdnav));
      return false;
    }
  }
  else if (chapter == m_iPart - 1)
  {
    if (!IsOk(dvdnav_prev_pg_search(m_dvdnav)))
    {
      CLog::Log(LOGERROR, "dvdnav: dvdnav_prev_pg_search( %s )", dvdnav_err_to_string(m_dvdnav));
      return false;
    }
  }
  else if (!IsOk(dvdnav_part_play(m_dvdnav, m_iTitle, chapter)))
  {
    CLog::Log(LOGERROR, "dvdnav: dvdnav_part_play failed( %s )", dvdnav_err_to_string(m_dvdnav));
    return false;
  }

  // Selecting a subtitle stream carries over the display state found after the jump, so the saved
  // state is set last. An id of -1 matches no stream and changes nothing.
  SetActiveSubtitleStream(subtitle);
  SetActiveAudioStream(audio);
  EnableSubtitleStream(enabled);
  return true;
}

// Counts the filled entries in the current packet's table; 0 also stands for no disc or no packet.
int CDVDInputStreamNavigator::UsableButtons()
{
  pci_t* pci = m_dvdnav ? dvdnav_get_current_nav_pci(m_dvdnav) : nullptr;
  if (!pci)
    return 0;
  int usable = 0;
  for (int i = 0; i < ButtonEntries; ++i)
  {
    if (ButtonUsable(pci->hli.btnit[i]))
      ++usable;
  }
  return usable;
}

void CDVDInputStreamNavigator::ActivateButton()
{
  if (m_dvdnav)
    dvdnav_button_activate(m_dvdnav, dvdnav_get_current_nav_pci(m_dvdnav));
}

void CDVDInputStreamNavigator::SelectButton(int button)
{
  if (m_dvdnav)
    dvdnav_button_select(m_dvdnav, dvdnav_get_current_nav_pci(m_dvdnav), button);
}

// Gives the highlighted button counted from 1, or -1 when the library cannot tell. A value of 0
// can occur, so callers test the lower bound.
int CDVDInputStreamNavigator::GetCurrentButton()
{
  if (!m_dvdnav)
    return -1;
  int32_t button = 0;
  if (!IsOk(dvdnav_get_current_highlight(m_dvdnav, &button)))
    return -1;
  return button;
}

int CDVDInputStreamNavigator::GetTotalButtons()
{
  return UsableButtons();
}

// The four direction methods need the current packet, because each button entry there names its
// neighbours.
void CDVDInputStreamNavigator::OnUp()
{
  if (m_dvdnav)
    dvdnav_upper_button_select(m_dvdnav, dvdnav_get_current_nav_pci(m_dvdnav));
}

void CDVDInputStreamNavigator::OnDown()
{
  if (m_dvdnav)
    dvdnav_lower_button_select(m_dvdnav, dvdnav_get_current_nav_pci(m_dvdnav));
}

void CDVDInputStreamNavigator::OnLeft()
{
  if (m_dvdnav)
    dvdnav_left_button_select(m_dvdnav, dvdnav_get_current_nav_pci(m_dvdnav));
}

void CDVDInputStreamNavigator::OnRight()
{
  if (m_dvdnav)
    dvdnav_right_button_select(m_dvdnav, dvdnav_get_current_nav_pci(m_dvdnav));
}

void CDVDInputStreamNavigator::OnMenu()
{
  if (m_dvdnav)
    dvdnav_menu_call(m_dvdnav, DVD_MENU_Escape);
}

void CDVDInputStreamNavigator::OnBack()
{
  if (m_dvdnav)
    dvdnav_go_up(m_dvdnav);
}

void CDVDInputStreamNavigator::OnNext()
{
  if (m_dvdnav && !(m_bInMenu && UsableButtons() > 0))
    dvdnav_next_pg_search(m_dvdnav);
}

void CDVDInputStreamNavigator::OnPrevious()
{
  if (m_dvdnav && !(m_bInMenu && UsableButtons() > 0))
    dvdnav_prev_pg_search(m_dvdnav);
}

bool CDVDInputStreamNavigator::OnMouseMove(const CPoint& point)
{
  if (!m_dvdnav)
    return false;
  return IsOk(dvdnav_mouse_select(m_dvdnav, dvdnav_get_current_nav_pci(m_dvdnav),
                                  static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)));
}

bool CDVDInputStreamNavigator::OnMouseClick(const CPoint& point)
{
  if (!m_dvdnav)
    return false;
  return IsOk(dvdnav_mouse_activate(m_dvdnav, dvdnav_get_current_nav_pci(m_dvdnav),
                                    static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)));
}

void CDVDInputStreamNavigator::SkipStill()
{
  if (m_dvdnav)
    dvdnav_still_skip(m_dvdnav);
}

// Turns the summed jumps from 90 kHz ticks into microseconds: -180000 ticks give -2000000.
// Multiplying before the division keeps the fraction of a millisecond.
double CDVDInputStreamNavigator::GetTimeStampCorrection()
{
  return static_cast<double>(m_iVobUnitCorrection * 1000) / 90;
}

// Stream presence without the machine's program chain: libdvdnav maps a
// stream number to its MPEG id only for the streams the chain has.
bool CDVDInputStreamNavigator::IsTitleDomain()
{
  return m_dvdnav && dvdnav_is_domain_vts(m_dvdnav) == 1;
}

bool CDVDInputStreamNavigator::AudioPresent(int physical)
{
  // A negative answer means that the current program chain has no stream under this number.
  return dvdnav_get_audio_logical_stream(m_dvdnav, static_cast<uint8_t>(physical)) >= 0;
}

bool CDVDInputStreamNavigator::SubtitlePresent(int physical)
{
  return dvdnav_get_spu_logical_stream(m_dvdnav, static_cast<uint8_t>(physical)) >= 0;
}

// System register 1 as the stream number whose MPEG id is playing.
int CDVDInputStreamNavigator::PhysicalAudio()
{
  const int active = dvdnav_get_active_audio_stream(m_dvdnav);
  if (active < 0)
    return -1;
  // The library converts only from stream number to MPEG id, so the reverse is found by trial. If
  // stream 0 has id 0, stream 1 is absent and stream 2 has id 1, an active id of 1 gives 2.
  for (int physical = 0; physical < 8; ++physical)
  {
    if (dvdnav_get_audio_logical_stream(m_dvdnav, static_cast<uint8_t>(physical)) == active)
      return physical;
  }
  return -1;
}

int CDVDInputStreamNavigator::PhysicalSubtitle()
{
  const int active = dvdnav_get_active_spu_stream(m_dvdnav);
  if (active < 0)
    return -1;
  for (int physical = 0; physical < 32; ++physical)
  {
    // Bit 7 of the active value only marks a hidden stream; it is masked off so that a hidden
    // stream is found as well.
    if (dvdnav_get_spu_logical_stream(m_dvdnav, static_cast<uint8_t>(physical)) == (active & 0x7f))
      return physical;
  }
  return -1;
}

// Turns a disc stream number into its place among the streams present, or -1 if it is absent or
// out of range. Outside a title there is a single stream, so the result is 0 there, with a warning
// for other numbers.
int CDVDInputStreamNavigator::ConvertAudioStreamId_ExternalToVRIN(int physical)
{
  if (!m_dvdnav || physical < 0)
    return -1;
  if (!IsTitleDomain())
  {
    if (physical != 0)
      CLog::Log(LOGWARNING, "%s - non vts domain can't have id %d",
                "CDVDInputStreamNavigator::ConvertAudioStreamId_ExternalToVRIN", physical);
    return 0;
  }
  if (physical >= 8)
  {
    CLog::Log(LOGWARNING, "%s - incorrect id : %d",
              "CDVDInputStreamNavigator::ConvertAudioStreamId_ExternalToVRIN", physical);
    return -1;
  }
  if (!AudioPresent(physical))
  {
    CLog::Log(LOGWARNING, "%s - non existing id %d",
              "CDVDInputStreamNavigator::ConvertAudioStreamId_ExternalToVRIN", physical);
    return -1;
  }
  // Counts the present streams up to and including this one, less one. With 0 and 2 present,
  // stream 2 becomes 1.
  int logical = -1;
  for (int i = 0; i <= physical; ++i)
  {
    if (AudioPresent(i))
      ++logical;
  }
  return logical;
}

// The same count as for audio, over the 32 subtitle numbers a DVD allows in place of 8.
int CDVDInputStreamNavigator::ConvertSubtitleStreamId_ExternalToVRIN(int physical)
{
  if (!m_dvdnav || physical < 0)
    return -1;
  if (!IsTitleDomain())
  {
    if (physical != 0)
      CLog::Log(LOGWARNING, "%s - non vts domain can't have id %d",
                "CDVDInputStreamNavigator::ConvertSubtitleStreamId_ExternalToVRIN", physical);
    return 0;
  }
  if (physical >= 32)
  {
    CLog::Log(LOGWARNING, "%s - incorrect id : %d",
              "CDVDInputStreamNavigator::ConvertSubtitleStreamId_ExternalToVRIN", physical);
    return -1;
  }
  if (!SubtitlePresent(physical))
  {
    CLog::Log(LOGWARNING, "%s - non existing id %d",
              "CDVDInputStreamNavigator::ConvertSubtitleStreamId_ExternalToVRIN", physical);
    return -1;
  }
  int logical = -1;
  for (int i = 0; i <= physical; ++i)
  {
    if (SubtitlePresent(i))
      ++logical;
  }
  return logical;
}

// The inverse of ConvertAudioStreamId_ExternalToVRIN; an id with no stream behind it gives -1.
int CDVDInputStreamNavigator::ConvertAudioStreamId_VRINToExternal(int id)
{
  if (!m_dvdnav)
    return -1;
  if (!IsTitleDomain())
    return id == 0 ? 0 : -1;
  int logical = -1;
  for (int physical = 0; physical < 8; ++physical)
  {
    // The counter moves only for present streams, as the second test is not evaluated for an
    // absent one. With 0 and 2 present, id 1 stops at stream 2.
    if (AudioPresent(physical) && ++logical == id)
      return physical;
  }
  return -1;
}

int CDVDInputStreamNavigator::ConvertSubtitleStreamId_VRINToExternal(int id)
{
  if (!m_dvdnav)
    return -1;
  if (!IsTitleDomain())
    return id == 0 ? 0 : -1;
  int logical = -1;
  for (int physical = 0; physical < 32; ++physical)
  {
    if (SubtitlePresent(physical) && ++logical == id)
      return physical;
  }
  return -1;
}

// Goes from the playing MPEG id to the disc's stream number and from there to the place among the
// present streams. The result can be passed back to SetActiveAudioStream.
int CDVDInputStreamNavigator::GetActiveAudioStream()
{
  if (!m_dvdnav)
    return -1;
  if (!IsTitleDomain())
    return ConvertAudioStreamId_ExternalToVRIN(0);
  const int physical = PhysicalAudio();
  return physical < 0 ? -1 : ConvertAudioStreamId_ExternalToVRIN(physical);
}

int CDVDInputStreamNavigator::GetActiveSubtitleStream()
{
  if (!m_dvdnav)
    return 0;
  if (!IsTitleDomain())
    return ConvertSubtitleStreamId_ExternalToVRIN(0);
  const int physical = PhysicalSubtitle();
  return physical < 0 ? -1 : ConvertSubtitleStreamId_ExternalToVRIN(physical);
}

// The ids valid for the other audio methods run from 0 to this count less one.
int CDVDInputStreamNavigator::GetAudioStreamCount()
{
  if (!m_dvdnav)
    return 0;
  if (!IsTitleDomain())
    return 1;
  int count = 0;
  for (int physical = 0; physical < 8; ++physical)
    count += AudioPresent(physical) ? 1 : 0;
  return count;
}

int CDVDInputStreamNavigator::GetSubTitleStreamCount()
{
  if (!m_dvdnav)
    return 0;
  if (!IsTitleDomain())
    return 1;
  int count = 0;
  for (int physical = 0; physical < 32; ++physical)
    count += SubtitlePresent(physical) ? 1 : 0;
  return count;
}

// Changes the machine's stream registers by running a disc command, just as a menu button would. A
// negative argument leaves its register alone, so audio can be set without touching subtitles or
// angle.
bool CDVDInputStreamNavigator::SetSystemStreams(int audio, int subpicture, int angle)
{
  // SetSTN with immediate values: a set flag in bit 7 of bytes 3-5.
  vm_cmd_t command = {{0x51, 0, 0, 0, 0, 0, 0, 0}};
  if (audio >= 0)
    command.bytes[3] = static_cast<uint8_t>(0x80 | (audio & 0x7f));
  // Bit 6 within the value turns the display on: stream 3 shown is 0x43, and with the set flag the
  // byte becomes 0xc3.
  if (subpicture >= 0)
    command.bytes[4] = static_cast<uint8_t>(0x80 | (subpicture & 0x7f));
  if (angle >= 0)
    command.bytes[5] = static_cast<uint8_t>(0x80 | (angle & 0x7f));
  // The command runs as the current button's: keep that button selected.
  int32_t button = 0;
  if (!IsOk(dvdnav_get_current_highlight(m_dvdnav, &button)) || button <= 0)
    button = 1;
  return IsOk(dvdnav_button_activate_cmd(m_dvdnav, button, &command));
}

bool CDVDInputStreamNavigator::SetActiveAudioStream(int id)
{
  const int physical = ConvertAudioStreamId_VRINToExternal(id);
  CLog::Log(LOGDEBUG, "%s - id: %d, stream: %d", "CDVDInputStreamNavigator::SetActiveAudioStream",
            id, physical);
  if (!m_dvdnav || physical < 0 || physical > 7)
    return false;
  const bool title = IsTitleDomain();
  // Repeats the presence rule for the converted number; outside a title, stream 0 alone is
  // accepted.
  if ((title && !AudioPresent(physical)) || (!title && physical != 0))
    return false;
  return SetSystemStreams(physical, -1, -1);
}

bool CDVDInputStreamNavigator::SetActiveSubtitleStream(int id)
{
  const int physical = ConvertSubtitleStreamId_VRINToExternal(id);
  CLog::Log(LOGDEBUG, "%s - id: %d, stream: %d",
            "CDVDInputStreamNavigator::SetActiveSubtitleStream", id, physical);
  if (!m_dvdnav || physical < 0 || physical > 31)
    return false;
  const bool title = IsTitleDomain();
  if ((title && !SubtitlePresent(physical)) || (!title && physical != 0))
    return false;
  // Number and display bit share one register, so the present display state is written along with
  // the new number. Without it, choosing a stream would also hide it.
  return SetSystemStreams(-1, physical | (IsSubtitleStreamEnabled() ? 0x40 : 0), -1);
}

void CDVDInputStreamNavigator::EnableSubtitleStream(bool enable)
{
  if (!m_dvdnav)
    return;
  const int physical = PhysicalSubtitle();
  // Writes the current number back with the new display bit. If no stream is active, 0 is used so
  // that the state can still be stored.
  SetSystemStreams(-1, (physical < 0 ? 0 : physical) | (enable ? 0x40 : 0), -1);
}

bool CDVDInputStreamNavigator::IsSubtitleStreamEnabled()
{
  if (!m_dvdnav)
    return false;
  const int active = dvdnav_get_active_spu_stream(m_dvdnav);
  // libdvdnav marks a hidden stream with bit 7, and only in the title domain.
  return active >= 0 && !(active & 0x80);
}

// Fills in name, language and channel count for an id counted among the present streams. A false
// result leaves info untouched.
bool CDVDInputStreamNavigator::GetAudioStreamInfo(int id, NavigatorStreamInfo& info)
{
  if (!m_dvdnav)
    return false;
  const int physical = ConvertAudioStreamId_VRINToExternal(id);
  audio_attr_t attr;
  if (physical < 0 || !IsOk(dvdnav_get_audio_attr(m_dvdnav, static_cast<uint8_t>(physical), &attr)))
    return false;

  std::string name;
  switch (attr.code_extension)
  {
    case 2:
      name = Localized(37000);
      break;
    case 3:
      name = Localized(37001);
      break;
    case 4:
      name = Localized(37002);
      break;
    default:
      break;
  }
  static const char* const codings[] = {" AC3",  " UNKNOWN #1", " MPEG AUDIO", " MP2 Ext.",
                                        " LPCM", " UNKNOWN #5", " DTS",        " SDDS"};
  // The mask keeps the index within the eight entries of the table.
  name += codings[attr.audio_format & 7];
  // The disc stores the number of channels less one: 1 is stereo, 5 is six channels or 5.1, and 3
  // falls to the default as " 4-chs".
  const int channels = attr.channels;
  switch (channels)
  {
    case 0:
      name += " Mono";
      break;
    case 1:
      name += " Stereo";
      break;
    case 5:
      name += " 5.1";
      break;
    case 6:
      name += " 6.1";
      break;
    default:
      name += TextUtils::Format(" %d-chs", channels + 1);
      break;
  }
  // Each coding starts with a space to part it from the prefix; without a prefix that space would
  // lead the name.
  TextUtils::TrimLeft(name);
  info.name = name;
  info.language = LanguageOf(attr.lang_code);
  info.channels = channels + 1;
  return true;
}

bool CDVDInputStreamNavigator::GetSubtitleStreamInfo(int id, NavigatorStreamInfo& info)
{
  if (!m_dvdnav)
    return false;
  const int physical = ConvertSubtitleStreamId_VRINToExternal(id);
  subp_attr_t attr;
  if (physical < 0 || !IsOk(dvdnav_get_spu_attr(m_dvdnav, static_cast<uint8_t>(physical), &attr)))
    return false;

  std::string name;
  // The extension is read only for these two types; otherwise, and for extensions not listed, the
  // name stays empty and the language alone describes the stream.
  if (attr.type == 0 || attr.type == 1)
  {
    switch (attr.lang_extension)
    {
      case 5:
      case 6:
      case 7:
        name = Localized(37011);
        break;
      case 9:
        name = Localized(37012);
        break;
      case 13:
      case 14:
      case 15:
        name = Localized(37013);
        break;
      default:
        break;
    }
  }
  info.name = name;
  info.language = LanguageOf(attr.lang_code);
  return true;
}

// Moves the highlight when the selected button has no area on the screen. It acts once after each
// change of subtitle stream, however often it is called.
void CDVDInputStreamNavigator::CheckButtons()
{
  if (!m_dvdnav || !m_bCheckButtons)
    return;
  // Cleared before the packet is looked at, so the check is also used up when there is no packet.
  m_bCheckButtons = false;
  pci_t* pci = dvdnav_get_current_nav_pci(m_dvdnav);
  if (!pci)
    return;
  const int current = GetCurrentButton();
  // The range test has to come first, since the current button can be -1 or 0 and would index
  // before the table.
  if (current >= 1 && current <= ButtonEntries && ButtonUsable(pci->hli.btnit[current - 1]))
    return;
  for (int i = 0; i < ButtonEntries; ++i)
  {
    if (!ButtonUsable(pci->hli.btnit[i]))
      continue;
    CLog::Log(LOGWARNING, "CDVDInputStreamNavigator: found invalid button(%d)", current);
    CLog::Log(LOGWARNING, "CDVDInputStreamNavigator: switching to button(%d) instead", i + 1);
    // The first usable button takes over. If there is none, the loop ends and the selection stays
    // as it is.
    dvdnav_button_select(m_dvdnav, pci, i + 1);
    return;
  }
}

bool CDVDInputStreamNavigator::GetCurrentButtonInfo(NavigatorButtonHighlight& highlight,
                                                    int buttonType)
{
  if (!m_dvdnav)
    return false;
  pci_t* pci = dvdnav_get_current_nav_pci(m_dvdnav);
  const int button = GetCurrentButton();
  if (!pci || button < 1 || button > ButtonEntries)
    return false;
  // The colours and alphas come from the PCI's colour table, four bits each:
  // alphas in the low half, colour indices in the high half.
  const btni_t& entry = pci->hli.btnit[button - 1];
  // Colour sets count from 1, and 0 means that the button has none; alpha and colour then keep
  // what the caller put there.
  if (entry.btn_coln != 0)
  {
    // The second index picks the selected or the activated look. A value of 0x3210f840 gives
    // alphas 0, 4, 8, 15 and colours 0, 1, 2, 3.
    const uint32_t coli = pci->hli.btn_colit.btn_coli[entry.btn_coln - 1][buttonType ? 1 : 0];
    for (int i = 0; i < 4; ++i)
    {
      highlight.alpha[i] = (coli >> (4 * i)) & 0xf;
      highlight.colour[i] = (coli >> (16 + 4 * i)) & 0xf;
    }
  }
  dvdnav_highlight_area_t area;
  // Without an area the rectangle is left unchanged and the result is still true, so the caller
  // should set it beforehand.
  if (IsOk(dvdnav_get_highlight_area(pci, button, buttonType, &area)))
  {
    highlight.x1 = area.sx;
    highlight.y1 = area.sy;
    highlight.x2 = area.ex;
    highlight.y2 = area.ey;
  }
  return true;
}

float CDVDInputStreamNavigator::GetVideoAspectRatio()
{
  if (!m_dvdnav)
    return 0.0f;
  const int aspect = dvdnav_get_video_aspect(m_dvdnav);
  // Only logged; the scale permission does not affect the ratio. A result of 0 means that the
  // ratio is not known.
  const int permission = dvdnav_get_video_scale_permission(m_dvdnav);
  CLog::Log(LOGINFO, "%s - Aspect wanted: %d, Scale permissions: %d",
            "CDVDInputStreamNavigator::GetVideoAspectRatio", aspect, permission);
  // libdvdnav gives the disc's own aspect code: 0 for 4:3, 3 (2 in older
  // builds) for 16:9.
  switch (aspect)
  {
    case 0:
      return 4.0f / 3.0f;
    case 2:
    case 3:
      return 16.0f / 9.0f;
    default:
      return 0.0f;
  }
}

bool CDVDInputStreamNavigator::GetDVDTitleString(std::string& title)
{
  if (!m_dvdnav)
    return false;
  const char* text = nullptr;
  if (!IsOk(dvdnav_get_title_string(m_dvdnav, &text)))
    return false;
  title = text ? text : "";
  return true;
}

bool CDVDInputStreamNavigator::GetDVDSerialString(std::string& serial)
{
  if (!m_dvdnav)
    return false;
  const char* text = nullptr;
  if (!IsOk(dvdnav_get_serial_string(m_dvdnav, &text)))
    return false;
  serial = text ? text : "";
  return true;
}

// libdvdnav 6.1 gives no access to its machine's state record: the state
// carries what its public calls tell (title, part, program chain, position,
// streams, angle) and is restored by playing the part and searching the
// position. General registers are not readable, so they are written empty.
bool CDVDInputStreamNavigator::GetNavigatorState(std::string& xmlstate)
{
  if (!m_dvdnav)
    return false;

  DVDNavigatorStateRecord record;
  int32_t title = 0;
  int32_t part = 0;
  int32_t pgcn = 0;
  int32_t pgn = 0;
  uint32_t position = 0;
  uint32_t length = 0;
  if (!IsOk(dvdnav_current_title_info(m_dvdnav, &title, &part)) ||
      !IsOk(dvdnav_current_title_program(m_dvdnav, &title, &pgcn, &pgn)))
  {
    CLog::Log(LOGWARNING, "CDVDInputStreamNavigator::GetNavigatorState - Failed to get state (%s)",
              dvdnav_err_to_string(m_dvdnav));
    return false;
  }
  // Counted in sectors from the start of the program chain. A failed query leaves 0, for which
  // RestorePending makes no search.
  dvdnav_get_position(m_dvdnav, &position, &length);

  if (dvdnav_is_domain_vts(m_dvdnav) == 1)
    record.domain = DomainTitle;
  else if (dvdnav_is_domain_vmgm(m_dvdnav) == 1)
    record.domain = 4;
  else if (dvdnav_is_domain_vtsm(m_dvdnav) == 1)
    record.domain = 8;
  else
    record.domain = 1;
  record.pgcn = pgcn;
  record.pgn = pgn;
  record.celln = m_iCell;
  record.blockn = static_cast<int32_t>(position);

  // The disc's own stream numbers are saved, not the places among present streams, as they go
  // straight back into the registers.
  const int audio = PhysicalAudio();
  const int subtitle = PhysicalSubtitle();
  int32_t angle = 0;
  int32_t angles = 0;
  dvdnav_get_angle_info(m_dvdnav, &angle, &angles);
  // The register slots match what SetNavigatorState reads: 1 audio, 2 subtitle, 3 angle, 4 title
  // and 7 part.
  record.sprm[1] = static_cast<uint16_t>(audio < 0 ? 0 : audio);
  // Holds number and display bit in one value: stream 3 shown is 0x43, hidden 0x03.
  record.sprm[2] = static_cast<uint16_t>((subtitle < 0 ? 0 : subtitle) |
                                         (IsSubtitleStreamEnabled() ? 0x40 : 0));
  record.sprm[3] = static_cast<uint16_t>(angle);
  record.sprm[4] = static_cast<uint16_t>(title);
  record.sprm[7] = static_cast<uint16_t>(part);

  if (!GetNavigatorStateXml(xmlstate, record))
  {
    CLog::Log(LOGWARNING,
              "CDVDInputStreamNavigator::GetNavigatorState - Failed to serialize state");
    return false;
  }
  return true;
}

// Second half of SetNavigatorState, called from OnNavPacket once a title is running.
void CDVDInputStreamNavigator::RestorePending()
{
  const int64_t block = m_pendingBlock;
  // Cleared before the search, so that a failed one is not repeated at each later packet.
  m_pendingBlock = -1;
  if (block > 0 && !IsOk(dvdnav_sector_search(m_dvdnav, block, SEEK_SET)))
    CLog::Log(LOGWARNING, "CDVDInputStreamNavigator::SetNavigatorState - Failed to set state (%s)",
              dvdnav_err_to_string(m_dvdnav));
  // Runs even after a failed search: the streams are restored although the position is lost.
  SetSystemStreams(m_pendingAudio, m_pendingSubtitle, -1);
  // Angle 1 is where a title starts, so only higher numbers need a change.
  if (m_pendingAngle > 1)
    dvdnav_angle_change(m_dvdnav, m_pendingAngle);
}

// Restores a state from GetNavigatorState in two steps: the menu or part is started here, position
// and streams follow in RestorePending. True therefore means that the start succeeded, not that
// the position was reached.
bool CDVDInputStreamNavigator::SetNavigatorState(const std::string& xmlstate)
{
  if (!m_dvdnav)
    return false;

  DVDNavigatorStateRecord record;
  if (!SetNavigatorStateXml(record, xmlstate))
  {
    CLog::Log(LOGWARNING,
              "CDVDInputStreamNavigator::SetNavigatorState - Failed to deserialize state");
    return false;
  }
  for (int i = 0; i < 16; ++i)
  {
    // Static, so the notice appears once per run of the program and not for each register or disc.
    static bool logged = false;
    if (!logged && (record.gprm[i] || record.gprmMode[i]))
    {
      logged = true;
      CLog::Log(LOGINFO, "CDVDInputStreamNavigator::SetNavigatorState - general registers of "
                         "a saved state are not restored");
    }
  }

  // The position within the part and the streams are set at the part's
  // first navigation packet: before it the library has no position, and the
  // part's own commands may still choose streams.
  const auto apply = [&]() -> bool {
    if (record.domain != DomainTitle)
    {
      // A saved menu comes back as the title menu for domain 4 and as the root menu otherwise; its
      // page and button are not restored.
      const DVDMenuID_t menu = record.domain == 4 ? DVD_MENU_Title : DVD_MENU_Root;
      return IsOk(dvdnav_menu_call(m_dvdnav, menu));
    }
    const int title = record.sprm[4];
    // A record without a part starts at part 1, while one without a title cannot be restored.
    const int part = record.sprm[7] > 0 ? record.sprm[7] : 1;
    if (title <= 0 || !IsOk(dvdnav_part_play(m_dvdnav, title, part)))
      return false;
    // Set only after the part has started, so a failed attempt leaves nothing for a later packet
    // to act on. Even position 0 is stored, because the streams still have to be applied.
    m_pendingBlock = record.blockn;
    m_pendingAudio = record.sprm[1] & 0x7;
    // Keeps the stream number together with the display bit, 0x40, so subtitles return shown or
    // hidden as they were.
    m_pendingSubtitle = record.sprm[2] & 0x7f;
    m_pendingAngle = record.sprm[3];
    return true;
  };

  if (!apply())
  {
    CLog::Log(LOGWARNING,
              "CDVDInputStreamNavigator::SetNavigatorState - Failed to set state (%s), retrying "
              "after read",
              dvdnav_err_to_string(m_dvdnav));
    // The machine may not have started yet, and reading a block starts it. What is read goes into
    // a throwaway buffer, and a second failure is final.
    uint8_t scratch[BlockSize];
    Read(scratch, BlockSize);
    if (!apply())
    {
      CLog::Log(LOGWARNING,
                "CDVDInputStreamNavigator::SetNavigatorState - Failed to set state (%s)",
                dvdnav_err_to_string(m_dvdnav));
      return false;
    }
  }
  return true;
}
