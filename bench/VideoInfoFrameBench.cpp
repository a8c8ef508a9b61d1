// The information dialog of the default skin opened over Home at 1920 x
// 1080 on headless EGL on a movie with 50 cast members and a full art set:
// the movie, cast and art read through the video library, SetItem, the
// opening and the first frame drawn; against the plain SQLite interface
// reading the same rows plus a bare GLES program replaying the same
// frame's recorded draws, in the same run (goal: at most 1.3 times).

#include "bench/SkinFrames.h"
#include "bench/SqliteRows.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/TempFolder.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/windows/GUIDialogVideoInfo.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Cast = 50;
constexpr const char* ArtTypes[] = {"thumb",     "poster",   "fanart",    "banner",
                                    "clearlogo", "clearart", "landscape", "discart"};

// A failure leaves ok false instead of ending the program, so the benchmark can report it and
// skip.
struct Library
{
  testsupport::CTempFolder folder{"pemtar-videoinfoframebench"};
  CVideoDatabase video;
  sqlite3* raw = nullptr;
  int idMovie = -1;
  bool ok = false;

  Library()
  {
    CDbConnectionSettings settings;
    settings.host = folder.Folder();
    // An early return leaves raw null; the destructor still runs later, and sqlite3_close does
    // nothing with a null handle.
    if (!video.Update(settings))
      return;
    CVideoInfoTag tag;
    tag.m_strTitle = "A Film";
    tag.m_strPlot = "Two friends cross a country on foot and find it smaller than they feared.";
    tag.m_strTrailer = folder.Path("film-trailer.mkv");
    tag.m_playCount = 1;
    for (int i = 0; i < Cast; ++i)
    {
      CastEntry actor;
      actor.name = "Actor " + std::to_string(i);
      actor.role = "Role " + std::to_string(i);
      actor.order = i;
      // The cast and the art all use this one picture, so few different images have to be loaded
      // however many are shown.
      actor.thumb = "icons/videos.png";
      tag.EditCastEntries().push_back(actor);
    }
    std::map<std::string, std::string> art;
    for (const char* type : ArtTypes)
      art[type] = "icons/videos.png";
    idMovie = video.SetDetailsForMovie(folder.Path("film.mkv"), tag, art);
    // The plain connection is opened only once the movie is stored, so ok being true means that
    // both the id and the handle can be used.
    ok = idMovie >= 0 && sqlite3_open(folder.Path("ZeVozora100.db").c_str(), &raw) == SQLITE_OK;
  }
  ~Library() { sqlite3_close(raw); }
};

// Counts the movie, its cast and its art: 1 + 50 + 8 = 59 rows when all are there. Each column is
// taken as text on the way.
size_t ReadRaw(sqlite3* db, int id)
{
  const std::string movie = std::to_string(id);
  size_t rows = bench::RowIdsAsText(db, "SELECT * FROM movie_view WHERE idMovie=" + movie).size();
  rows += bench::RowIdsAsText(db, "SELECT actor.actor_id, actor.name, actor_link.role, "
                                  "actor_link.cast_order, actor.art_urls FROM actor_link JOIN "
                                  "actor ON actor_link.actor_id=actor.actor_id WHERE "
                                  "actor_link.media_type='movie' AND actor_link.media_id=" +
                                      movie + " ORDER BY actor_link.cast_order")
              .size();
  rows += bench::RowIdsAsText(db, "SELECT media_id, type, url FROM art WHERE media_type='movie' "
                                  "AND media_id=" +
                                      movie)
              .size();
  return rows;
}

// The library's movie handed to the dialog, the dialog opened and one frame
// drawn; the rows read.
size_t OpenDialog(Library& library, CGUIDialogVideoInfo& dialog, CHomeFrames& home)
{
  CFileItem item("videodb://movies/titles/" + std::to_string(library.idMovie), false);
  // The tag belongs to the item, so what the library reads into it is already in place when the
  // dialog gets the item.
  CVideoInfoTag& tag = *item.GetVideoInfoTag();
  library.video.GetMovieInfo("", tag, library.idMovie);
  std::map<std::string, std::string> art;
  library.video.GetArtForItem(library.idMovie, "movie", art);
  item.SetArt(art);
  // The title is known only after GetMovieInfo has filled the tag, so the label cannot be set
  // earlier.
  item.SetLabel(tag.m_strTitle);
  dialog.SetItem(item);
  {
    // The graphics lock covers only the opening. The inner block releases it before the frame is
    // drawn.
    CScopedLock lock(CGraphicContext::GetInstance());
    dialog.Open_Internal(false, "");
  }
  home.Frame(true);
  // Counted from the tag and the art map, so this tells what was read from the library, not what
  // the dialog shows.
  return 1 + static_cast<size_t>(tag.GetCastEntries().size()) + art.size();
}

// A frame is drawn after the close, so the next opening does not share its first frame with this
// closing.
void CloseDialog(CGUIDialogVideoInfo& dialog, CHomeFrames& home)
{
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    dialog.Close(true);
  }
  home.Frame(true);
}

void BM_OpenAndFirstFrameVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  WireOnce();
  Library library;
  CHomeFrames home;
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogVideoInfo>(
      WindowDialogVideoInfo);
  // The library is tested first, and nothing below may touch raw, idMovie or the dialog unless all
  // three conditions hold.
  if (!library.ok || !home.Ok() || dialog == nullptr)
  {
    state.SkipWithError("the library or the dialog of the default skin could not be made");
    return;
  }
  g_hook.shader = home.RenderSystem().GetGUIShader();
  // Textures load in the first openings.
  for (int i = 0; i < 3; ++i)
  {
    OpenDialog(library, *dialog, home);
    for (int frame = 0; frame < 10; ++frame)
      home.Frame(true);
    CloseDialog(*dialog, home);
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration dialogTime{};
  Clock::duration bareTime{};
  for (auto _ : state)
  {
    // The list was moved from in the round before, so it is cleared to start again from a known
    // state.
    g_hook.recorded.clear();
    g_hook.unreadable = 0;
    g_hook.recording = true;
    // This opening serves only to record the draws. The timed one comes later with recording off,
    // so the cost of recording is not charged to the dialog.
    OpenDialog(library, *dialog, home);
    // Turned off before anything else is drawn, so the list holds the opening's frame and not the
    // frame of the close.
    g_hook.recording = false;
    CBareHome bare(home.RenderSystem(), std::move(g_hook.recorded));
    CloseDialog(*dialog, home);
    // A draw that could not be read back would be missing from the replay, and the plain side
    // would then have less to do than the dialog.
    if (!bare.Ok() || g_hook.unreadable != 0)
    {
      state.SkipWithError("the frame's draws could not be recorded");
      return;
    }

    const auto start = Clock::now();
    const size_t shown = OpenDialog(library, *dialog, home);
    const auto middle = Clock::now();
    // The plain side does both halves of the job in one span: it reads the rows, then replays the
    // recorded draws.
    const size_t raw = ReadRaw(library.raw, library.idMovie);
    bare.Frame();
    const auto end = Clock::now();
    // Outside the timed span, and ahead of the row check, so that the dialog is closed even when
    // the check ends the benchmark.
    CloseDialog(*dialog, home);
    dialogTime += middle - start;
    bareTime += end - middle;
    if (raw != shown)
    {
      state.SkipWithError("the two sides read different rows");
      return;
    }
  }
  // A plain side of zero ticks gives a ratio of 0 instead of a division by zero.
  state.counters["ratio"] = bareTime.count() ? double(dialogTime.count()) / double(bareTime.count())
                                             : 0.0;
  const double runs = double(state.iterations());
  // The time is summed over all iterations, so it is divided by their number: 600 ms over 50 runs
  // is shown as 12 ms.
  state.counters["dialog_ms"] = std::chrono::duration<double, std::milli>(dialogTime).count() /
                                runs;
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() / runs;
}
// The count is fixed because each iteration opens the dialog twice and builds a replay, most of
// which lies outside the two summed times.
BENCHMARK(BM_OpenAndFirstFrameVersusBare)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace
