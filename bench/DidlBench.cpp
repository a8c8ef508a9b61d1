// 10,000 media objects (id, parent, title, creator, genre, class and one
// res with URI, protocolInfo, size and duration) written to one DIDL-Lite
// document and read back by PLT_Didl, against GUPnP-AV's writer and parser
// doing the same objects in the same run. Both sides build the document
// text and parse it with libxml2 into objects.

#include "compat/upnp/Didl.h"
#include "compat/upnp/UPnPKit.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <libgupnp-av/gupnp-av.h>

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

namespace
{
constexpr int Objects = 10000;
// Set by BM_WriteAndRead and read by the summary in main.
double g_ratio = 0;

struct Fields
{
  std::string id, title, uri;
  uint64_t size;
  int duration;
};

// Both sides take their values from here, so they write the same objects. For 7 the size is
// 1000007 and the duration 127; durations repeat after 300 objects and stay between 120 and 419.
Fields FieldsOf(int i)
{
  return {"musicdb://songs/" + std::to_string(i) + ".mp3", "Song number " + std::to_string(i),
          "http://192.0.2.30:8080/s/" + std::to_string(i) + ".mp3",
          static_cast<uint64_t>(1000000 + i), 120 + i % 300};
}

// Returns the number of objects that came back with a resource, so a complete round trip gives
// 10,000. A failed parse gives 0.
long Ours()
{
  // The optional properties to write, parsed once and passed to each ToDidl call.
  const uint64_t mask = PLT_Didl::MaskFromFilter("dc:creator,upnp:genre,res@size,res@duration");
  {
    std::string didl = PLT_Didl::Header();
    for (int i = 0; i < Objects; ++i)
    {
      const Fields f = FieldsOf(i);
      PLT_MediaItem item;
      item.objectId = f.id;
      item.parentId = "musicdb://songs/";
      item.title = f.title;
      item.creator = "Bench Artist";
      item.genres = {"Electronic"};
      item.classType = "object.item.audioItem.musicTrack";
      PLT_MediaResource res;
      res.uri = f.uri;
      res.protocolInfo.SetProtocolInfo("http-get:*:audio/mpeg:*");
      res.size = f.size;
      res.duration = f.duration;
      item.resources.push_back(res);
      // Appends to the text, which is why the header is written before the loop and the footer
      // after it.
      item.ToDidl(mask, didl);
    }
    didl += PLT_Didl::Footer();
    PLT_MediaObjectListReference objects;
    if (PLT_Didl::FromDidl(didl, objects) != NPT_SUCCESS)
      return 0;
    long read = 0;
    for (const auto& object : *objects)
      read += object->resources.empty() ? 0 : 1;
    return read;
  }
}

// Called by the parser for each item, with data pointing at the counter in Plain.
void OnItem(GUPnPDIDLLiteParser*, GUPnPDIDLLiteObject* object, gpointer data)
{
  GList* resources = gupnp_didl_lite_object_get_resources(object);
  if (resources)
    ++*static_cast<int*>(data);
  // The caller owns both the list and a reference to each resource in it, so both are released.
  g_list_free_full(resources, g_object_unref);
}

long Plain()
{
  {
    GUPnPDIDLLiteWriter* writer = gupnp_didl_lite_writer_new(nullptr);
    // A single protocol info serves all resources and is released after the loop.
    GUPnPProtocolInfo* info = gupnp_protocol_info_new_from_string("http-get:*:audio/mpeg:*",
                                                                  nullptr);
    for (int i = 0; i < Objects; ++i)
    {
      const Fields f = FieldsOf(i);
      GUPnPDIDLLiteItem* item = gupnp_didl_lite_writer_add_item(writer);
      GUPnPDIDLLiteObject* object = GUPNP_DIDL_LITE_OBJECT(item);
      gupnp_didl_lite_object_set_id(object, f.id.c_str());
      gupnp_didl_lite_object_set_parent_id(object, "musicdb://songs/");
      gupnp_didl_lite_object_set_restricted(object, TRUE);
      gupnp_didl_lite_object_set_title(object, f.title.c_str());
      gupnp_didl_lite_object_set_creator(object, "Bench Artist");
      gupnp_didl_lite_object_set_genre(object, "Electronic");
      gupnp_didl_lite_object_set_upnp_class(object, "object.item.audioItem.musicTrack");
      GUPnPDIDLLiteResource* res = gupnp_didl_lite_object_add_resource(object);
      gupnp_didl_lite_resource_set_uri(res, f.uri.c_str());
      gupnp_didl_lite_resource_set_protocol_info(res, info);
      gupnp_didl_lite_resource_set_size64(res, static_cast<gint64>(f.size));
      gupnp_didl_lite_resource_set_duration(res, f.duration);
      g_object_unref(res);
      // Drops only the caller's reference. The item's XML remains in the writer's document, from
      // which the text is made.
      g_object_unref(item);
    }
    char* didl = gupnp_didl_lite_writer_get_string(writer);
    GUPnPDIDLLiteParser* parser = gupnp_didl_lite_parser_new();
    int read = 0;
    // The signal is emitted while the parse call runs, so the address of a local variable is good
    // enough.
    g_signal_connect(parser, "item-available", G_CALLBACK(OnItem), &read);
    GError* error = nullptr;
    if (!gupnp_didl_lite_parser_parse_didl(parser, didl, &error))
      read = 0;
    g_clear_error(&error);
    g_object_unref(parser);
    g_free(didl);
    g_object_unref(info);
    g_object_unref(writer);
    return read;
  }
}

void BM_WriteAndRead(benchmark::State& state)
{
  // The library's loop goes in first and ours second. The result is relative time, so lower is
  // better: 1.5 means we take half as long again as GUPnP-AV.
  g_ratio = bench::TimeSideBySide(state, Plain, Ours, "didl_over_gupnp_av");
}
BENCHMARK(BM_WriteAndRead)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
  // The lambda reads g_ratio when it is called, not when it is passed in.
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("DIDL-Lite write and read: %.2f x GUPnP-AV (goal <= 1.5)\n", g_ratio);
  });
}
