#pragma once

#include <string_view>

namespace GUIINFO
{

struct InfoName
{
  std::string_view name;
  int id;
};

// The picture labels of the "slideshow" group: 900-904 describe the slide's
// file, the rest its picture tag. The info manager parses the skins' names
// with it and the picture tag the names scripts ask for.
inline constexpr InfoName SlideshowPictureLabels[] = {
    {"filename", 900},
    {"path", 901},
    {"filesize", 902},
    {"filedate", 903},
    {"slideindex", 904},
    {"resolution", 905},
    {"slidecomment", 906},
    {"colour", 907},
    {"process", 908},
    {"longexifdate", 917},
    {"longexiftime", 918},
    {"exifdate", 919},
    {"exiftime", 920},
    {"exifdescription", 921},
    {"cameramake", 922},
    {"cameramodel", 923},
    {"exifcomment", 924},
    {"exifsoftware", 925},
    {"aperture", 926},
    {"focallength", 927},
    {"focusdistance", 928},
    {"exposure", 929},
    {"exposuretime", 930},
    {"exposurebias", 931},
    {"exposuremode", 932},
    {"flashused", 933},
    {"whitebalance", 934},
    {"lightsource", 935},
    {"meteringmode", 936},
    {"isoequivalence", 937},
    {"digitalzoom", 938},
    {"ccdwidth", 939},
    {"latitude", 940},
    {"longitude", 941},
    {"altitude", 942},
    {"orientation", 943},
    {"sublocation", 957},
    {"imagetype", 958},
    {"timecreated", 959},
    {"supplementalcategories", 960},
    {"keywords", 961},
    {"caption", 962},
    {"author", 963},
    {"headline", 964},
    {"specialinstructions", 965},
    {"category", 966},
    {"byline", 967},
    {"bylinetitle", 968},
    {"credit", 969},
    {"source", 970},
    {"copyrightnotice", 971},
    {"objectname", 972},
    {"city", 973},
    {"state", 974},
    {"country", 975},
    {"transmissionreference", 976},
    {"iptcdate", 977},
    {"urgency", 978},
    {"countrycode", 979},
    {"referenceservice", 980},
};

} // namespace GUIINFO
