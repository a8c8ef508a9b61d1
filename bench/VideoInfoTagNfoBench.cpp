// CVideoInfoTag::ParseDetails over 1,000 movie NFO files (20 actors and 5
// genres each), against a bare TinyXML walk reading the same elements into
// plain structs, in the same run; both start from the parsed documents.
// Prints the time ratio of the two; the goal is at most 1.3.

#include "BenchMain.h"
#include "core/VRINTinyXML.h"
#include "settings/AdvancedSettings.h"
#include "video/VideoInfoTag.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

// Makes one XML text per film number, parses each once, and reads the resulting documents twice
// per iteration: first with BareWalk, then with CVideoInfoTag. The documents outlive a call of the
// benchmark, so neither text building nor XML parsing falls inside the clocked spans. Each pass
// counts the actors and genres it found, and both counts must match what the three constants here
// give. The ratio of the summed times reaches main's closing line through g_ratio.
constexpr int Files = 1000;
constexpr int Actors = 20;
constexpr int Genres = 5;

// The film number goes into the titles, picture addresses and id; the rest is the same in each
// document. Every element written here has a branch in BareWalk, so a new one needs a branch there
// too, or the bare side does less work.
std::string Nfo(int n)
{
  const std::string id = std::to_string(n);
  std::string text = "<movie><title>Film " + id + "</title><originaltitle>Le Film " + id +
                     "</originaltitle><sorttitle>Film " + id +
                     "</sorttitle><rating max=\"10\">7.4</rating><year>1999</year>"
                     "<top250>0</top250><votes>1234</votes><outline>Short.</outline>"
                     "<plot>A plot of some length for the film, as scrapers write them.</plot>"
                     "<tagline>One night.</tagline><runtime>123</runtime>"
                     "<thumb aspect=\"poster\">http://example.invalid/p" +
                     id + ".jpg</thumb><fanart><thumb>http://example.invalid/f" + id +
                     ".jpg</thumb></fanart><mpaa>PG</mpaa><playcount>0</playcount>"
                     "<id>tt" +
                     id + "</id>";
  for (int g = 0; g < Genres; ++g)
    text += "<genre>Genre " + std::to_string(g) + "</genre>";
  text += "<country>France</country><credits>Writer</credits><director>Director</director>"
          "<premiered>1999-04-25</premiered><studio>Studio</studio>";
  for (int a = 0; a < Actors; ++a)
  {
    const std::string actor = std::to_string(a);
    text += "<actor><name>Actor " + actor + "</name><role>Role " + actor + "</role><order>" +
            actor + "</order><thumb>http://example.invalid/a" + actor + ".jpg</thumb></actor>";
  }
  return text + "</movie>";
}

struct BareActor
{
  std::string name, role, thumb;
  // Remains -1 when an actor has no order element, which keeps it apart from a real order of 0.
  int order = -1;
};

struct BareMovie
{
  std::string title, originalTitle, sortTitle, votes, outline, plot, tagline, mpaa, id;
  std::string premiered, thumbs, fanart;
  float rating = 0;
  int year = 0, top250 = 0, runtime = 0, playCount = 0;
  std::vector<std::string> genres, countries, credits, directors, studios;
  std::vector<BareActor> actors;
};

// Takes the value of the first child, or an empty text for an element without content. The pointer
// refers to the document's memory, so callers copy or convert it at once. The element must not be
// null; the fanart branch meets this because Nfo puts a thumb inside.
const char* TextOf(const TiXmlElement* element)
{
  const TiXmlNode* child = element->FirstChild();
  return child != nullptr ? child->Value() : "";
}

// Compares each direct child's name in turn. Unknown names are passed over, a repeated single
// value overwrites the earlier one, thumb texts are joined and list elements appended. Runtime is
// multiplied by 60, so 123 is stored as 7380.
void BareWalk(const TiXmlElement* movie, BareMovie& m)
{
  for (const TiXmlElement* e = movie->FirstChildElement(); e != nullptr;
       e = e->NextSiblingElement())
  {
    const std::string& name = e->ValueStr();
    if (name == "title")
      m.title = TextOf(e);
    else if (name == "originaltitle")
      m.originalTitle = TextOf(e);
    else if (name == "sorttitle")
      m.sortTitle = TextOf(e);
    else if (name == "rating")
      m.rating = static_cast<float>(std::atof(TextOf(e)));
    else if (name == "year")
      m.year = std::atoi(TextOf(e));
    else if (name == "top250")
      m.top250 = std::atoi(TextOf(e));
    else if (name == "votes")
      m.votes = TextOf(e);
    else if (name == "outline")
      m.outline = TextOf(e);
    else if (name == "plot")
      m.plot = TextOf(e);
    else if (name == "tagline")
      m.tagline = TextOf(e);
    else if (name == "runtime")
      m.runtime = std::atoi(TextOf(e)) * 60;
    else if (name == "thumb")
      m.thumbs += TextOf(e);
    else if (name == "fanart")
      m.fanart = TextOf(e->FirstChildElement());
    else if (name == "mpaa")
      m.mpaa = TextOf(e);
    else if (name == "playcount")
      m.playCount = std::atoi(TextOf(e));
    else if (name == "id")
      m.id = TextOf(e);
    else if (name == "genre")
      m.genres.emplace_back(TextOf(e));
    else if (name == "country")
      m.countries.emplace_back(TextOf(e));
    else if (name == "credits")
      m.credits.emplace_back(TextOf(e));
    else if (name == "director")
      m.directors.emplace_back(TextOf(e));
    else if (name == "premiered")
      m.premiered = TextOf(e);
    else if (name == "studio")
      m.studios.emplace_back(TextOf(e));
    else if (name == "actor")
    {
      // A new object for each element, so a field missing in one actor cannot keep the previous
      // actor's value.
      BareActor actor;
      for (const TiXmlElement* a = e->FirstChildElement(); a != nullptr;
           a = a->NextSiblingElement())
      {
        const std::string& field = a->ValueStr();
        if (field == "name")
          actor.name = TextOf(a);
        else if (field == "role")
          actor.role = TextOf(a);
        else if (field == "order")
          actor.order = std::atoi(TextOf(a));
        else if (field == "thumb")
          actor.thumb = TextOf(a);
      }
      m.actors.push_back(std::move(actor));
    }
  }
}

// Set at the end of each benchmark call and read by main's summary; it stays 0 if the benchmark
// does not run.
double g_ratio = 0;

void BM_ParseDetailsAgainstBareWalk(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  CAdvancedSettings::GetInstance().Initialize();
  // Static because the benchmark library may call this function several times while it looks for
  // an iteration count; the parsing is then done once.
  static std::vector<std::unique_ptr<CVRINTinyXML>> documents = [] {
    std::vector<std::unique_ptr<CVRINTinyXML>> parsed;
    for (int n = 0; n < Files; ++n)
    {
      parsed.push_back(std::make_unique<CVRINTinyXML>());
      if (!parsed.back()->Parse(Nfo(n)))
        abort();
    }
    return parsed;
  }();
  Clock::duration bareTime{};
  Clock::duration tagTime{};
  for (auto _ : state)
  {
    size_t bareRead = 0;
    size_t tagRead = 0;
    const Clock::time_point start = Clock::now();
    for (const auto& document : documents)
    {
      // Made and destroyed inside the clocked span, as the tag is below, so both sides pay for
      // their memory.
      BareMovie movie;
      BareWalk(document->RootElement(), movie);
      bareRead += movie.actors.size() + movie.genres.size();
    }
    const Clock::time_point middle = Clock::now();
    for (const auto& document : documents)
    {
      CVideoInfoTag tag;
      tag.ParseDetails(document->RootElement());
      tagRead += tag.GetCastEntries().size() + tag.m_genre.size();
    }
    const Clock::time_point end = Clock::now();
    bareTime += middle - start;
    tagTime += end - middle;
    // Each side must reach 1000 * (20 + 5) = 25,000, which also catches two readers that agree but
    // miss the same records.
    if (bareRead != tagRead || tagRead != static_cast<size_t>(Files) * (Actors + Genres))
      state.SkipWithError("the two readers read different records");
  }
  // Divides sums over the iterations: 2.6 s against 2.0 s gives 1.3.
  g_ratio = std::chrono::duration<double>(tagTime).count() /
            std::chrono::duration<double>(bareTime).count();
  state.counters["tag_over_bare_time"] = g_ratio;
}
// The library's own time column covers both passes together; the comparison is in the counter.
BENCHMARK(BM_ParseDetailsAgainstBareWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d movie NFO files through ParseDetails / bare TinyXML walk time = %.2f (goal "
                "<= 1.3)\n",
                Files, g_ratio);
  });
}
