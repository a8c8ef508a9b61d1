/*
 * Translates between two-letter and three-letter language codes, country codes and display names
 * by searching constant tables from first row to last. A map of user-defined codes, shared through
 * the single instance, is filled by LoadUserCodes, emptied by ClearUserCodes and asked before the
 * tables wherever a method consults both. The static conversions use the tables alone. Conversion
 * to a two-letter code is the hub: it accepts codes or names, and the string form of
 * ConvertToISO6392 passes through it to bring different spellings of a language to one code. No
 * lock guards the map here, so loading must not overlap with look-ups on other threads.
 */
#include "core/LanguageCodes.h"

#include "core/TextUtils.h"

#include <tinyxml.h>

#include <cstdint>
#include <iterator>

namespace
{
// A code of two or three letters packed into an integer, first letter in the
// highest byte used.
constexpr uint32_t Code(const char* letters)
{
  // "en" packs as 0x65, then 0x656E; "eng" goes on to 0x656E67. Codes of different lengths
  // therefore have different values. The integer holds four letters at most; with a fifth, the
  // first would be shifted out.
  uint32_t packed = 0;
  // The cast matters where char is signed: a byte above 0x7F would otherwise be sign-extended and
  // overwrite the letters already packed.
  for (; *letters != '\0'; ++letters)
    packed = (packed << 8) | static_cast<unsigned char>(*letters);
  return packed;
}

// Reverses Code. The lowest byte holds the last letter, so each letter taken off goes in front of
// those before it: 0x656E gives "n", then "en". Zero gives an empty string.
std::string Unpack(uint32_t packed)
{
  std::string code;
  for (; packed != 0; packed >>= 8)
    code.insert(code.begin(), static_cast<char>(packed & 0xFF));
  return code;
}

// A row of the name tables. Names may repeat under different codes and codes under different
// names, so the row order decides which one a search finds.
struct CodeName
{
  // Packed by Code at compile time, so a search by code compares integers rather than strings.
  uint32_t code;
  const char* name;
};

// A row that joins a two-letter code to its three-letter forms. All the codes are lower-case, and
// the searches compare them exactly, so input must be lowered first.
struct TwoToThree
{
  const char* iso6391;
  // The preferred three-letter form: it is given out unless the alternative is asked for, and is
  // recognised when converting back.
  const char* iso6392;
  // Recognised when converting to two letters, but given out only when the caller of
  // ConvertISO6391ToISO6392 asks for it. Test for null before comparing it with a std::string.
  const char* alternative; // null where the row has none
};

// A country's two codes, lower-case like the language codes. Some alpha-3 codes are also language
// codes, so the order in which the tables are searched matters: "ben" is in both.
struct Country
{
  const char* alpha2;
  const char* alpha3;
};

// Bibliographic ISO 639-2 code for every ISO 639-1 code, and a few codes
// beyond ISO 639-1.
constexpr TwoToThree kTwoToThree[] = {
    {"aa", "aar", nullptr}, {"ab", "abk", nullptr}, {"ae", "ave", nullptr}, {"af", "afr", nullptr},
    {"ak", "aka", nullptr}, {"am", "amh", nullptr}, {"an", "arg", nullptr}, {"ar", "ara", nullptr},
    {"as", "asm", nullptr}, {"av", "ava", nullptr}, {"ay", "aym", nullptr}, {"az", "aze", nullptr},
    {"ba", "bak", nullptr}, {"be", "bel", nullptr}, {"bg", "bul", nullptr}, {"bh", "bih", nullptr},
    {"bi", "bis", nullptr}, {"bm", "bam", nullptr}, {"bn", "ben", nullptr}, {"bo", "tib", nullptr},
    {"br", "bre", nullptr}, {"bs", "bos", nullptr}, {"ca", "cat", nullptr}, {"ce", "che", nullptr},
    {"ch", "cha", nullptr}, {"co", "cos", nullptr}, {"cr", "cre", nullptr}, {"cs", "cze", "ces"},
    {"cu", "chu", nullptr}, {"cv", "chv", nullptr}, {"cy", "wel", nullptr}, {"da", "dan", nullptr},
    {"de", "ger", "deu"},   {"dv", "div", nullptr}, {"dz", "dzo", nullptr}, {"ee", "ewe", nullptr},
    {"el", "gre", "ell"},   {"en", "eng", nullptr}, {"eo", "epo", nullptr}, {"es", "spa", "esp"},
    {"et", "est", nullptr}, {"eu", "baq", nullptr}, {"fa", "per", nullptr}, {"ff", "ful", nullptr},
    {"fi", "fin", nullptr}, {"fj", "fij", nullptr}, {"fo", "fao", nullptr}, {"fr", "fre", "fra"},
    {"fy", "fry", nullptr}, {"ga", "gle", nullptr}, {"gd", "gla", nullptr}, {"gl", "glg", nullptr},
    {"gn", "grn", nullptr}, {"gu", "guj", nullptr}, {"gv", "glv", nullptr}, {"ha", "hau", nullptr},
    {"he", "heb", nullptr}, {"hi", "hin", nullptr}, {"ho", "hmo", nullptr}, {"hr", "hrv", nullptr},
    {"ht", "hat", nullptr}, {"hu", "hun", nullptr}, {"hy", "arm", nullptr}, {"hz", "her", nullptr},
    {"ia", "ina", nullptr}, {"id", "ind", nullptr}, {"ie", "ile", nullptr}, {"ig", "ibo", nullptr},
    {"ii", "iii", nullptr}, {"ik", "ipk", nullptr}, {"io", "ido", nullptr}, {"is", "ice", "isl"},
    {"it", "ita", nullptr}, {"iu", "iku", nullptr}, {"ja", "jpn", nullptr}, {"jv", "jav", nullptr},
    {"ka", "geo", nullptr}, {"kg", "kon", nullptr}, {"ki", "kik", nullptr}, {"kj", "kua", nullptr},
    {"kk", "kaz", nullptr}, {"kl", "kal", nullptr}, {"km", "khm", nullptr}, {"kn", "kan", nullptr},
    {"ko", "kor", nullptr}, {"kr", "kau", nullptr}, {"ks", "kas", nullptr}, {"ku", "kur", nullptr},
    {"kv", "kom", nullptr}, {"kw", "cor", nullptr}, {"ky", "kir", nullptr}, {"la", "lat", nullptr},
    {"lb", "ltz", nullptr}, {"lg", "lug", nullptr}, {"li", "lim", nullptr}, {"ln", "lin", nullptr},
    {"lo", "lao", nullptr}, {"lt", "lit", nullptr}, {"lu", "lub", nullptr}, {"lv", "lav", nullptr},
    {"mg", "mlg", nullptr}, {"mh", "mah", nullptr}, {"mi", "mao", nullptr}, {"mk", "mac", nullptr},
    {"ml", "mal", nullptr}, {"mn", "mon", nullptr}, {"mr", "mar", nullptr}, {"ms", "may", nullptr},
    {"mt", "mlt", nullptr}, {"my", "bur", nullptr}, {"na", "nau", nullptr}, {"nb", "nob", nullptr},
    {"nd", "nde", nullptr}, {"ne", "nep", nullptr}, {"ng", "ndo", nullptr}, {"nl", "dut", "nld"},
    {"nn", "nno", nullptr}, {"no", "nor", nullptr}, {"nr", "nbl", nullptr}, {"nv", "nav", nullptr},
    {"ny", "nya", nullptr}, {"oc", "oci", nullptr}, {"oj", "oji", nullptr}, {"om", "orm", nullptr},
    {"or", "ori", nullptr}, {"os", "oss", nullptr}, {"pa", "pan", nullptr}, {"pi", "pli", nullptr},
    {"pl", "pol", "plk"},   {"ps", "pus", nullptr}, {"pt", "por", "ptg"},   {"qu", "que", nullptr},
    {"rm", "roh", nullptr}, {"rn", "run", nullptr}, {"ro", "rum", "ron"},   {"ru", "rus", nullptr},
    {"rw", "kin", nullptr}, {"sa", "san", nullptr}, {"sc", "srd", nullptr}, {"sd", "snd", nullptr},
    {"se", "sme", nullptr}, {"sg", "sag", nullptr}, {"sh", "scr", nullptr}, {"si", "sin", nullptr},
    {"sk", "slo", "sky"},   {"sl", "slv", nullptr}, {"sm", "smo", nullptr}, {"sn", "sna", nullptr},
    {"so", "som", nullptr}, {"sq", "alb", nullptr}, {"sr", "srp", nullptr}, {"ss", "ssw", nullptr},
    {"st", "sot", nullptr}, {"su", "sun", nullptr}, {"sv", "swe", "sve"},   {"sw", "swa", nullptr},
    {"ta", "tam", nullptr}, {"te", "tel", nullptr}, {"tg", "tgk", nullptr}, {"th", "tha", nullptr},
    {"ti", "tir", nullptr}, {"tk", "tuk", nullptr}, {"tl", "tgl", nullptr}, {"tn", "tsn", nullptr},
    {"to", "ton", nullptr}, {"tr", "tur", "trk"},   {"ts", "tso", nullptr}, {"tt", "tat", nullptr},
    {"tw", "twi", nullptr}, {"ty", "tah", nullptr}, {"ug", "uig", nullptr}, {"uk", "ukr", nullptr},
    {"ur", "urd", nullptr}, {"uz", "uzb", nullptr}, {"ve", "ven", nullptr}, {"vi", "vie", nullptr},
    {"vo", "vol", nullptr}, {"wa", "wln", nullptr}, {"wo", "wol", nullptr}, {"xh", "xho", nullptr},
    {"yi", "yid", nullptr}, {"yo", "yor", nullptr}, {"za", "zha", nullptr}, {"zh", "chi", "zho"},
    {"zu", "zul", nullptr}, {"zv", "und", nullptr}, {"zx", "zxx", nullptr}, {"zy", "mis", nullptr},
    {"zz", "mul", nullptr},
};
// Stops the build when a row is lost or added by accident; change the number together with the
// table. The table has four rows more than kIso6391Names: "zv", "zx", "zy" and "zz" convert to
// three letters but have no two-letter name row.
static_assert(std::size(kTwoToThree) == 189);

// Ordered by code. A name is matched as a whole, so "Bengali; Bangla" is not found by "Bengali";
// that name is found in the three-letter table as "ben", which ConvertToISO6391 then turns into
// "bn".
constexpr CodeName kIso6391Names[] = {
    {Code("aa"), "Afar"},
    {Code("ab"), "Abkhazian"},
    {Code("ae"), "Avestan"},
    {Code("af"), "Afrikaans"},
    {Code("ak"), "Akan"},
    {Code("am"), "Amharic"},
    {Code("an"), "Aragonese"},
    {Code("ar"), "Arabic"},
    {Code("as"), "Assamese"},
    {Code("av"), "Avaric"},
    {Code("ay"), "Aymara"},
    {Code("az"), "Azerbaijani"},
    {Code("ba"), "Bashkir"},
    {Code("be"), "Belarusian"},
    {Code("bg"), "Bulgarian"},
    {Code("bh"), "Bihari"},
    {Code("bi"), "Bislama"},
    {Code("bm"), "Bambara"},
    {Code("bn"), "Bengali; Bangla"},
    {Code("bo"), "Tibetan"},
    {Code("br"), "Breton"},
    {Code("bs"), "Bosnian"},
    {Code("ca"), "Catalan"},
    {Code("ce"), "Chechen"},
    {Code("ch"), "Chamorro"},
    {Code("co"), "Corsican"},
    {Code("cr"), "Cree"},
    {Code("cs"), "Czech"},
    {Code("cu"), "Church Slavic"},
    {Code("cv"), "Chuvash"},
    {Code("cy"), "Welsh"},
    {Code("da"), "Danish"},
    {Code("de"), "German"},
    {Code("dv"), "Dhivehi"},
    {Code("dz"), "Dzongkha"},
    {Code("ee"), "Ewe"},
    {Code("el"), "Greek"},
    {Code("en"), "English"},
    {Code("eo"), "Esperanto"},
    {Code("es"), "Spanish"},
    {Code("et"), "Estonian"},
    {Code("eu"), "Basque"},
    {Code("fa"), "Persian"},
    {Code("ff"), "Fulah"},
    {Code("fi"), "Finnish"},
    {Code("fj"), "Fijian"},
    {Code("fo"), "Faroese"},
    {Code("fr"), "French"},
    {Code("fy"), "Western Frisian"},
    {Code("ga"), "Irish"},
    {Code("gd"), "Scottish Gaelic"},
    {Code("gl"), "Galician"},
    {Code("gn"), "Guarani"},
    {Code("gu"), "Gujarati"},
    {Code("gv"), "Manx"},
    {Code("ha"), "Hausa"},
    {Code("he"), "Hebrew"},
    {Code("hi"), "Hindi"},
    {Code("ho"), "Hiri Motu"},
    {Code("hr"), "Croatian"},
    {Code("ht"), "Haitian"},
    {Code("hu"), "Hungarian"},
    {Code("hy"), "Armenian"},
    {Code("hz"), "Herero"},
    {Code("ia"), "Interlingua"},
    {Code("id"), "Indonesian"},
    {Code("ie"), "Interlingue"},
    {Code("ig"), "Igbo"},
    {Code("ii"), "Sichuan Yi"},
    {Code("ik"), "Inupiat"},
    {Code("io"), "Ido"},
    {Code("is"), "Icelandic"},
    {Code("it"), "Italian"},
    {Code("iu"), "Inuktitut"},
    {Code("ja"), "Japanese"},
    {Code("jv"), "Javanese"},
    {Code("ka"), "Georgian"},
    {Code("kg"), "Kongo"},
    {Code("ki"), "Kikuyu"},
    {Code("kj"), "Kuanyama"},
    {Code("kk"), "Kazakh"},
    {Code("kl"), "Kalaallisut"},
    {Code("km"), "Khmer"},
    {Code("kn"), "Kannada"},
    {Code("ko"), "Korean"},
    {Code("kr"), "Kanuri"},
    {Code("ks"), "Kashmiri"},
    {Code("ku"), "Kurdish"},
    {Code("kv"), "Komi"},
    {Code("kw"), "Cornish"},
    {Code("ky"), "Kirghiz"},
    {Code("la"), "Latin"},
    {Code("lb"), "Luxembourgish"},
    {Code("lg"), "Ganda"},
    {Code("li"), "Limburgan"},
    {Code("ln"), "Lingala"},
    {Code("lo"), "Lao"},
    {Code("lt"), "Lithuanian"},
    {Code("lu"), "Luba-Katanga"},
    {Code("lv"), "Latvian, Lettish"},
    {Code("mg"), "Malagasy"},
    {Code("mh"), "Marshallese"},
    {Code("mi"), "Maori"},
    {Code("mk"), "Macedonian"},
    {Code("ml"), "Malayalam"},
    {Code("mn"), "Mongolian"},
    {Code("mr"), "Marathi"},
    {Code("ms"), "Malay"},
    {Code("mt"), "Maltese"},
    {Code("my"), "Burmese"},
    {Code("na"), "Nauru"},
    {Code("nb"), "Norwegian Bokmål"},
    {Code("nd"), "Ndebele, North"},
    {Code("ne"), "Nepali"},
    {Code("ng"), "Ndonga"},
    {Code("nl"), "Dutch"},
    {Code("nn"), "Norwegian Nynorsk"},
    {Code("no"), "Norwegian"},
    {Code("nr"), "Ndebele, South"},
    {Code("nv"), "Navajo"},
    {Code("ny"), "Chichewa"},
    {Code("oc"), "Occitan"},
    {Code("oj"), "Ojibwa"},
    {Code("om"), "Oromo"},
    {Code("or"), "Oriya"},
    {Code("os"), "Ossetic"},
    {Code("pa"), "Punjabi"},
    {Code("pi"), "Pali"},
    {Code("pl"), "Polish"},
    {Code("ps"), "Pashto, Pushto"},
    {Code("pt"), "Portuguese"},
    {Code("qu"), "Quechua"},
    {Code("rm"), "Romansh"},
    {Code("rn"), "Kirundi"},
    {Code("ro"), "Romanian"},
    {Code("ru"), "Russian"},
    {Code("rw"), "Kinyarwanda"},
    {Code("sa"), "Sanskrit"},
    {Code("sc"), "Sardinian"},
    {Code("sd"), "Sindhi"},
    {Code("se"), "Northern Sami"},
    {Code("sg"), "Sangho"},
    {Code("sh"), "Serbo-Croatian"},
    {Code("si"), "Sinhalese"},
    {Code("sk"), "Slovak"},
    {Code("sl"), "Slovenian"},
    {Code("sm"), "Samoan"},
    {Code("sn"), "Shona"},
    {Code("so"), "Somali"},
    {Code("sq"), "Albanian"},
    {Code("sr"), "Serbian"},
    {Code("ss"), "Swati"},
    {Code("st"), "Sesotho"},
    {Code("su"), "Sundanese"},
    {Code("sv"), "Swedish"},
    {Code("sw"), "Swahili"},
    {Code("ta"), "Tamil"},
    {Code("te"), "Telugu"},
    {Code("tg"), "Tajik"},
    {Code("th"), "Thai"},
    {Code("ti"), "Tigrinya"},
    {Code("tk"), "Turkmen"},
    {Code("tl"), "Tagalog"},
    {Code("tn"), "Tswana"},
    {Code("to"), "Tonga"},
    {Code("tr"), "Turkish"},
    {Code("ts"), "Tsonga"},
    {Code("tt"), "Tatar"},
    {Code("tw"), "Twi"},
    {Code("ty"), "Tahitian"},
    {Code("ug"), "Uighur"},
    {Code("uk"), "Ukrainian"},
    {Code("ur"), "Urdu"},
    {Code("uz"), "Uzbek"},
    {Code("ve"), "Venda"},
    {Code("vi"), "Vietnamese"},
    {Code("vo"), "Volapuk"},
    {Code("wa"), "Walloon"},
    {Code("wo"), "Wolof"},
    {Code("xh"), "Xhosa"},
    {Code("yi"), "Yiddish"},
    {Code("yo"), "Yoruba"},
    {Code("za"), "Zhuang"},
    {Code("zh"), "Chinese"},
    {Code("zu"), "Zulu"},
};
// Guards the row count as above. GetLanguageNames lists every row of this table, so an added row
// also shows up in that list.
static_assert(std::size(kIso6391Names) == 185);

// Ordered by name; a code with several names has a row for each, and a code
// look-up takes its first row.
constexpr CodeName kIso6392Names[] = {
    {Code("abk"), "Abkhaz"},
    {Code("abk"), "Abkhazian"},
    {Code("ace"), "Achinese"},
    {Code("ach"), "Acoli"},
    {Code("ada"), "Adangme"},
    {Code("ady"), "Adygei"},
    {Code("ady"), "Adyghe"},
    {Code("aar"), "Afar"},
    {Code("afh"), "Afrihili"},
    {Code("afr"), "Afrikaans"},
    {Code("afa"), "Afro-Asiatic (Other)"},
    {Code("aka"), "Akan"},
    {Code("akk"), "Akkadian"},
    {Code("alb"), "Albanian"},
    {Code("sqi"), "Albanian"},
    {Code("ale"), "Aleut"},
    {Code("alg"), "Algonquian languages"},
    {Code("tut"), "Altaic (Other)"},
    {Code("amh"), "Amharic"},
    {Code("apa"), "Apache languages"},
    {Code("ara"), "Arabic"},
    {Code("arg"), "Aragonese"},
    {Code("arc"), "Aramaic"},
    {Code("arp"), "Arapaho"},
    {Code("arn"), "Araucanian"},
    {Code("arw"), "Arawak"},
    {Code("arm"), "Armenian"},
    {Code("hye"), "Armenian"},
    {Code("art"), "Artificial (Other)"},
    {Code("asm"), "Assamese"},
    {Code("ast"), "Asturian"},
    {Code("ath"), "Athapascan languages"},
    {Code("aus"), "Australian languages"},
    {Code("map"), "Austronesian (Other)"},
    {Code("ava"), "Avaric"},
    {Code("ave"), "Avestan"},
    {Code("awa"), "Awadhi"},
    {Code("aym"), "Aymara"},
    {Code("aze"), "Azerbaijani"},
    {Code("ast"), "Bable"},
    {Code("ban"), "Balinese"},
    {Code("bat"), "Baltic (Other)"},
    {Code("bal"), "Baluchi"},
    {Code("bam"), "Bambara"},
    {Code("bai"), "Bamileke languages"},
    {Code("bad"), "Banda"},
    {Code("bnt"), "Bantu (Other)"},
    {Code("bas"), "Basa"},
    {Code("bak"), "Bashkir"},
    {Code("baq"), "Basque"},
    {Code("eus"), "Basque"},
    {Code("btk"), "Batak (Indonesia)"},
    {Code("bej"), "Beja"},
    {Code("bel"), "Belarusian"},
    {Code("bem"), "Bemba"},
    {Code("ben"), "Bengali"},
    {Code("ber"), "Berber (Other)"},
    {Code("bho"), "Bhojpuri"},
    {Code("bih"), "Bihari"},
    {Code("bik"), "Bikol"},
    {Code("byn"), "Bilin"},
    {Code("bin"), "Bini"},
    {Code("bis"), "Bislama"},
    {Code("byn"), "Blin"},
    {Code("nob"), "Bokmål, Norwegian"},
    {Code("bos"), "Bosnian"},
    {Code("bra"), "Braj"},
    {Code("bre"), "Breton"},
    {Code("bug"), "Buginese"},
    {Code("bul"), "Bulgarian"},
    {Code("bua"), "Buriat"},
    {Code("bur"), "Burmese"},
    {Code("mya"), "Burmese"},
    {Code("cad"), "Caddo"},
    {Code("car"), "Carib"},
    {Code("spa"), "Spanish"},
    {Code("cat"), "Catalan"},
    {Code("cau"), "Caucasian (Other)"},
    {Code("ceb"), "Cebuano"},
    {Code("cel"), "Celtic (Other)"},
    {Code("cai"), "Central American Indian (Other)"},
    {Code("chg"), "Chagatai"},
    {Code("cmc"), "Chamic languages"},
    {Code("cha"), "Chamorro"},
    {Code("che"), "Chechen"},
    {Code("chr"), "Cherokee"},
    {Code("nya"), "Chewa"},
    {Code("chy"), "Cheyenne"},
    {Code("chb"), "Chibcha"},
    {Code("nya"), "Chichewa"},
    {Code("chi"), "Chinese"},
    {Code("zho"), "Chinese"},
    {Code("chn"), "Chinook jargon"},
    {Code("chp"), "Chipewyan"},
    {Code("cho"), "Choctaw"},
    {Code("zha"), "Chuang"},
    {Code("chu"), "Church Slavonic"},
    {Code("chk"), "Chuukese"},
    {Code("chv"), "Chuvash"},
    {Code("nwc"), "Classical Nepal Bhasa"},
    {Code("nwc"), "Classical Newari"},
    {Code("cop"), "Coptic"},
    {Code("cor"), "Cornish"},
    {Code("cos"), "Corsican"},
    {Code("cre"), "Cree"},
    {Code("mus"), "Creek"},
    {Code("crp"), "Creoles and pidgins (Other)"},
    {Code("cpe"), "English-based (Other)"},
    {Code("cpf"), "French-based (Other)"},
    {Code("cpp"), "Portuguese-based (Other)"},
    {Code("crh"), "Crimean Tatar"},
    {Code("crh"), "Crimean Turkish"},
    {Code("hrv"), "Croatian"},
    {Code("scr"), "Croatian"},
    {Code("cus"), "Cushitic (Other)"},
    {Code("cze"), "Czech"},
    {Code("ces"), "Czech"},
    {Code("dak"), "Dakota"},
    {Code("dan"), "Danish"},
    {Code("dar"), "Dargwa"},
    {Code("day"), "Dayak"},
    {Code("del"), "Delaware"},
    {Code("din"), "Dinka"},
    {Code("div"), "Divehi"},
    {Code("doi"), "Dogri"},
    {Code("dgr"), "Dogrib"},
    {Code("dra"), "Dravidian (Other)"},
    {Code("dua"), "Duala"},
    {Code("dut"), "Dutch"},
    {Code("nld"), "Dutch"},
    {Code("dum"), "Dutch, Middle (ca. 1050-1350)"},
    {Code("dyu"), "Dyula"},
    {Code("dzo"), "Dzongkha"},
    {Code("efi"), "Efik"},
    {Code("egy"), "Egyptian (Ancient)"},
    {Code("eka"), "Ekajuk"},
    {Code("elx"), "Elamite"},
    {Code("eng"), "English"},
    {Code("enm"), "English, Middle (1100-1500)"},
    {Code("ang"), "English, Old (ca. 450-1100)"},
    {Code("myv"), "Erzya"},
    {Code("epo"), "Esperanto"},
    {Code("est"), "Estonian"},
    {Code("ewe"), "Ewe"},
    {Code("ewo"), "Ewondo"},
    {Code("fan"), "Fang"},
    {Code("fat"), "Fanti"},
    {Code("fao"), "Faroese"},
    {Code("fij"), "Fijian"},
    {Code("fil"), "Filipino"},
    {Code("fin"), "Finnish"},
    {Code("fiu"), "Finno-Ugrian (Other)"},
    {Code("dut"), "Flemish"},
    {Code("nld"), "Flemish"},
    {Code("fon"), "Fon"},
    {Code("fre"), "French"},
    {Code("fra"), "French"},
    {Code("frm"), "French, Middle (ca. 1400-1600)"},
    {Code("fro"), "French, Old (842-ca. 1400)"},
    {Code("fry"), "Frisian"},
    {Code("fur"), "Friulian"},
    {Code("ful"), "Fulah"},
    {Code("gaa"), "Ga"},
    {Code("gla"), "Gaelic"},
    {Code("glg"), "Gallegan"},
    {Code("lug"), "Ganda"},
    {Code("gay"), "Gayo"},
    {Code("gba"), "Gbaya"},
    {Code("gez"), "Geez"},
    {Code("geo"), "Georgian"},
    {Code("kat"), "Georgian"},
    {Code("ger"), "German"},
    {Code("deu"), "German"},
    {Code("nds"), "German, Low"},
    {Code("gmh"), "German, Middle High (ca. 1050-1500)"},
    {Code("goh"), "German, Old High (ca. 750-1050)"},
    {Code("gem"), "Germanic (Other)"},
    {Code("kik"), "Gikuyu"},
    {Code("gil"), "Gilbertese"},
    {Code("gon"), "Gondi"},
    {Code("gor"), "Gorontalo"},
    {Code("got"), "Gothic"},
    {Code("grb"), "Grebo"},
    {Code("grc"), "Greek, Ancient (to 1453)"},
    {Code("gre"), "Greek, Modern (1453-)"},
    {Code("ell"), "Greek, Modern (1453-)"},
    {Code("kal"), "Greenlandic"},
    {Code("grn"), "Guarani"},
    {Code("guj"), "Gujarati"},
    {Code("gwi"), "Gwich'in"},
    {Code("hai"), "Haida"},
    {Code("hat"), "Haitian"},
    {Code("hat"), "Haitian Creole"},
    {Code("hau"), "Hausa"},
    {Code("haw"), "Hawaiian"},
    {Code("heb"), "Hebrew"},
    {Code("her"), "Herero"},
    {Code("hil"), "Hiligaynon"},
    {Code("him"), "Himachali"},
    {Code("hin"), "Hindi"},
    {Code("hmo"), "Hiri Motu"},
    {Code("hit"), "Hittite"},
    {Code("hmn"), "Hmong"},
    {Code("hun"), "Hungarian"},
    {Code("hup"), "Hupa"},
    {Code("iba"), "Iban"},
    {Code("ice"), "Icelandic"},
    {Code("isl"), "Icelandic"},
    {Code("ido"), "Ido"},
    {Code("ibo"), "Igbo"},
    {Code("ijo"), "Ijo"},
    {Code("ilo"), "Iloko"},
    {Code("smn"), "Inari Sami"},
    {Code("inc"), "Indic (Other)"},
    {Code("ine"), "Indo-European (Other)"},
    {Code("ind"), "Indonesian"},
    {Code("inh"), "Ingush"},
    {Code("ina"), "Interlingua (International Auxiliary Language Association)"},
    {Code("ile"), "Interlingue"},
    {Code("iku"), "Inuktitut"},
    {Code("ipk"), "Inupiaq"},
    {Code("ira"), "Iranian (Other)"},
    {Code("gle"), "Irish"},
    {Code("mga"), "Irish, Middle (900-1200)"},
    {Code("sga"), "Irish, Old (to 900)"},
    {Code("iro"), "Iroquoian languages"},
    {Code("ita"), "Italian"},
    {Code("jpn"), "Japanese"},
    {Code("jav"), "Javanese"},
    {Code("jrb"), "Judeo-Arabic"},
    {Code("jpr"), "Judeo-Persian"},
    {Code("kbd"), "Kabardian"},
    {Code("kab"), "Kabyle"},
    {Code("kac"), "Kachin"},
    {Code("kal"), "Kalaallisut"},
    {Code("xal"), "Kalmyk"},
    {Code("kam"), "Kamba"},
    {Code("kan"), "Kannada"},
    {Code("kau"), "Kanuri"},
    {Code("kaa"), "Kara-Kalpak"},
    {Code("krc"), "Karachay-Balkar"},
    {Code("krl"), "Karelian"},
    {Code("kar"), "Karen"},
    {Code("kas"), "Kashmiri"},
    {Code("csb"), "Kashubian"},
    {Code("kaw"), "Kawi"},
    {Code("kaz"), "Kazakh"},
    {Code("kha"), "Khasi"},
    {Code("khm"), "Khmer"},
    {Code("khi"), "Khoisan (Other)"},
    {Code("kho"), "Khotanese"},
    {Code("kik"), "Kikuyu"},
    {Code("kmb"), "Kimbundu"},
    {Code("kin"), "Kinyarwanda"},
    {Code("kir"), "Kirghiz"},
    {Code("tlh"), "Klingon"},
    {Code("kom"), "Komi"},
    {Code("kon"), "Kongo"},
    {Code("kok"), "Konkani"},
    {Code("kor"), "Korean"},
    {Code("kos"), "Kosraean"},
    {Code("kpe"), "Kpelle"},
    {Code("kro"), "Kru"},
    {Code("kua"), "Kuanyama"},
    {Code("kum"), "Kumyk"},
    {Code("kur"), "Kurdish"},
    {Code("kru"), "Kurukh"},
    {Code("kut"), "Kutenai"},
    {Code("kua"), "Kwanyama, Kuanyama"},
    {Code("lad"), "Ladino"},
    {Code("lah"), "Lahnda"},
    {Code("lam"), "Lamba"},
    {Code("lao"), "Lao"},
    {Code("lat"), "Latin"},
    {Code("lav"), "Latvian"},
    {Code("ltz"), "Letzeburgesch"},
    {Code("lez"), "Lezghian"},
    {Code("lim"), "Limburgan"},
    {Code("lim"), "Limburger"},
    {Code("lim"), "Limburgish"},
    {Code("lin"), "Lingala"},
    {Code("lit"), "Lithuanian"},
    {Code("jbo"), "Lojban"},
    {Code("nds"), "Low German"},
    {Code("nds"), "Low Saxon"},
    {Code("dsb"), "Lower Sorbian"},
    {Code("loz"), "Lozi"},
    {Code("lub"), "Luba-Katanga"},
    {Code("lua"), "Luba-Lulua"},
    {Code("lui"), "Luiseno"},
    {Code("smj"), "Lule Sami"},
    {Code("lun"), "Lunda"},
    {Code("luo"), "Luo (Kenya and Tanzania)"},
    {Code("lus"), "Lushai"},
    {Code("ltz"), "Luxembourgish"},
    {Code("mac"), "Macedonian"},
    {Code("mkd"), "Macedonian"},
    {Code("mad"), "Madurese"},
    {Code("mag"), "Magahi"},
    {Code("mai"), "Maithili"},
    {Code("mak"), "Makasar"},
    {Code("mlg"), "Malagasy"},
    {Code("may"), "Malay"},
    {Code("msa"), "Malay"},
    {Code("mal"), "Malayalam"},
    {Code("mlt"), "Maltese"},
    {Code("mnc"), "Manchu"},
    {Code("mdr"), "Mandar"},
    {Code("man"), "Mandingo"},
    {Code("mni"), "Manipuri"},
    {Code("mno"), "Manobo languages"},
    {Code("glv"), "Manx"},
    {Code("mao"), "Maori"},
    {Code("mri"), "Maori"},
    {Code("mar"), "Marathi"},
    {Code("chm"), "Mari"},
    {Code("mah"), "Marshallese"},
    {Code("mwr"), "Marwari"},
    {Code("mas"), "Masai"},
    {Code("myn"), "Mayan languages"},
    {Code("men"), "Mende"},
    {Code("mic"), "Micmac"},
    {Code("mic"), "Mi'kmaq"},
    {Code("min"), "Minangkabau"},
    {Code("mis"), "Miscellaneous languages"},
    {Code("moh"), "Mohawk"},
    {Code("mdf"), "Moksha"},
    {Code("mol"), "Moldavian"},
    {Code("mkh"), "Mon-Khmer (Other)"},
    {Code("lol"), "Mongo"},
    {Code("mon"), "Mongolian"},
    {Code("mos"), "Mossi"},
    {Code("mul"), "Multiple languages"},
    {Code("mun"), "Munda languages"},
    {Code("nah"), "Nahuatl"},
    {Code("nau"), "Nauru"},
    {Code("nav"), "Navaho, Navajo"},
    {Code("nav"), "Navajo"},
    {Code("nde"), "Ndebele, North"},
    {Code("nbl"), "Ndebele, South"},
    {Code("ndo"), "Ndonga"},
    {Code("nap"), "Neapolitan"},
    {Code("new"), "Nepal Bhasa"},
    {Code("nep"), "Nepali"},
    {Code("new"), "Newari"},
    {Code("nia"), "Nias"},
    {Code("nic"), "Niger-Kordofanian (Other)"},
    {Code("ssa"), "Nilo-Saharan (Other)"},
    {Code("niu"), "Niuean"},
    {Code("nog"), "Nogai"},
    {Code("non"), "Norse, Old"},
    {Code("nai"), "North American Indian"},
    {Code("nde"), "North Ndebele"},
    {Code("sme"), "Northern Sami"},
    {Code("nso"), "Northern Sotho"},
    {Code("nor"), "Norwegian"},
    {Code("nob"), "Norwegian Bokmål"},
    {Code("nno"), "Norwegian Nynorsk"},
    {Code("nub"), "Nubian languages"},
    {Code("nym"), "Nyamwezi"},
    {Code("nya"), "Nyanja"},
    {Code("nyn"), "Nyankole"},
    {Code("nno"), "Nynorsk, Norwegian"},
    {Code("nyo"), "Nyoro"},
    {Code("nzi"), "Nzima"},
    {Code("oci"), "Occitan (post 1500)"},
    {Code("oji"), "Ojibwa"},
    {Code("chu"), "Old Bulgarian"},
    {Code("chu"), "Old Church Slavonic"},
    {Code("nwc"), "Old Newari"},
    {Code("chu"), "Old Slavonic"},
    {Code("ori"), "Oriya"},
    {Code("orm"), "Oromo"},
    {Code("osa"), "Osage"},
    {Code("oss"), "Ossetian"},
    {Code("oss"), "Ossetic"},
    {Code("oto"), "Otomian languages"},
    {Code("pal"), "Pahlavi"},
    {Code("pau"), "Palauan"},
    {Code("pli"), "Pali"},
    {Code("pam"), "Pampanga"},
    {Code("pag"), "Pangasinan"},
    {Code("pan"), "Panjabi"},
    {Code("pap"), "Papiamento"},
    {Code("paa"), "Papuan (Other)"},
    {Code("nso"), "Pedi"},
    {Code("per"), "Persian"},
    {Code("fas"), "Persian"},
    {Code("peo"), "Persian, Old (ca. 600-400 B.C.)"},
    {Code("phi"), "Philippine (Other)"},
    {Code("phn"), "Phoenician"},
    {Code("fil"), "Pilipino"},
    {Code("pon"), "Pohnpeian"},
    {Code("pol"), "Polish"},
    {Code("por"), "Portuguese"},
    {Code("pra"), "Prakrit languages"},
    {Code("oci"), "Provençal"},
    {Code("pro"), "Provençal, Old (to 1500)"},
    {Code("pan"), "Punjabi"},
    {Code("pus"), "Pushto"},
    {Code("que"), "Quechua"},
    {Code("roh"), "Raeto-Romance"},
    {Code("raj"), "Rajasthani"},
    {Code("rap"), "Rapanui"},
    {Code("rar"), "Rarotongan"},
    {Code("roa"), "Romance (Other)"},
    {Code("rum"), "Romanian"},
    {Code("ron"), "Romanian"},
    {Code("rom"), "Romany"},
    {Code("run"), "Rundi"},
    {Code("rus"), "Russian"},
    {Code("sal"), "Salishan languages"},
    {Code("sam"), "Samaritan Aramaic"},
    {Code("smi"), "Sami languages (Other)"},
    {Code("smo"), "Samoan"},
    {Code("sad"), "Sandawe"},
    {Code("sag"), "Sango"},
    {Code("san"), "Sanskrit"},
    {Code("sat"), "Santali"},
    {Code("srd"), "Sardinian"},
    {Code("sas"), "Sasak"},
    {Code("nds"), "Saxon, Low"},
    {Code("sco"), "Scots"},
    {Code("gla"), "Scottish Gaelic"},
    {Code("sel"), "Selkup"},
    {Code("sem"), "Semitic (Other)"},
    {Code("nso"), "Sepedi"},
    {Code("scc"), "Serbian"},
    {Code("srp"), "Serbian"},
    {Code("srr"), "Serer"},
    {Code("shn"), "Shan"},
    {Code("sna"), "Shona"},
    {Code("iii"), "Sichuan Yi"},
    {Code("scn"), "Sicilian"},
    {Code("sid"), "Sidamo"},
    {Code("sgn"), "Sign Languages"},
    {Code("bla"), "Siksika"},
    {Code("snd"), "Sindhi"},
    {Code("sin"), "Sinhala"},
    {Code("sin"), "Sinhalese"},
    {Code("sit"), "Sino-Tibetan (Other)"},
    {Code("sio"), "Siouan languages"},
    {Code("sms"), "Skolt Sami"},
    {Code("den"), "Slave (Athapascan)"},
    {Code("sla"), "Slavic (Other)"},
    {Code("slo"), "Slovak"},
    {Code("slk"), "Slovak"},
    {Code("slv"), "Slovenian"},
    {Code("sog"), "Sogdian"},
    {Code("som"), "Somali"},
    {Code("son"), "Songhai"},
    {Code("snk"), "Soninke"},
    {Code("wen"), "Sorbian languages"},
    {Code("nso"), "Sotho, Northern"},
    {Code("sot"), "Sotho, Southern"},
    {Code("sai"), "South American Indian (Other)"},
    {Code("nbl"), "South Ndebele"},
    {Code("sma"), "Southern Sami"},
    {Code("spa"), "Castilian"},
    {Code("srn"), "Sranan Tongo"},
    {Code("suk"), "Sukuma"},
    {Code("sux"), "Sumerian"},
    {Code("sun"), "Sundanese"},
    {Code("sus"), "Susu"},
    {Code("swa"), "Swahili"},
    {Code("ssw"), "Swati"},
    {Code("swe"), "Swedish"},
    {Code("syr"), "Syriac"},
    {Code("tgl"), "Tagalog"},
    {Code("tah"), "Tahitian"},
    {Code("tai"), "Tai (Other)"},
    {Code("tgk"), "Tajik"},
    {Code("tmh"), "Tamashek"},
    {Code("tam"), "Tamil"},
    {Code("tat"), "Tatar"},
    {Code("tel"), "Telugu"},
    {Code("ter"), "Tereno"},
    {Code("tet"), "Tetum"},
    {Code("tha"), "Thai"},
    {Code("tib"), "Tibetan"},
    {Code("bod"), "Tibetan"},
    {Code("tig"), "Tigre"},
    {Code("tir"), "Tigrinya"},
    {Code("tem"), "Timne"},
    {Code("tiv"), "Tiv"},
    {Code("tlh"), "tlhIngan-Hol"},
    {Code("tli"), "Tlingit"},
    {Code("tpi"), "Tok Pisin"},
    {Code("tkl"), "Tokelau"},
    {Code("tog"), "Tonga (Nyasa)"},
    {Code("ton"), "Tonga (Tonga Islands)"},
    {Code("tsi"), "Tsimshian"},
    {Code("tso"), "Tsonga"},
    {Code("tsn"), "Tswana"},
    {Code("tum"), "Tumbuka"},
    {Code("tup"), "Tupi languages"},
    {Code("tur"), "Turkish"},
    {Code("ota"), "Turkish, Ottoman (1500-1928)"},
    {Code("tuk"), "Turkmen"},
    {Code("tvl"), "Tuvalu"},
    {Code("tyv"), "Tuvinian"},
    {Code("twi"), "Twi"},
    {Code("udm"), "Udmurt"},
    {Code("uga"), "Ugaritic"},
    {Code("uig"), "Uighur"},
    {Code("ukr"), "Ukrainian"},
    {Code("umb"), "Umbundu"},
    {Code("und"), "Undetermined"},
    {Code("hsb"), "Upper Sorbian"},
    {Code("urd"), "Urdu"},
    {Code("uig"), "Uyghur"},
    {Code("uzb"), "Uzbek"},
    {Code("vai"), "Vai"},
    {Code("cat"), "Valencian"},
    {Code("ven"), "Venda"},
    {Code("vie"), "Vietnamese"},
    {Code("vol"), "Volapük"},
    {Code("vot"), "Votic"},
    {Code("wak"), "Wakashan languages"},
    {Code("wal"), "Walamo"},
    {Code("wln"), "Walloon"},
    {Code("war"), "Waray"},
    {Code("was"), "Washo"},
    {Code("wel"), "Welsh"},
    {Code("cym"), "Welsh"},
    {Code("wol"), "Wolof"},
    {Code("xho"), "Xhosa"},
    {Code("sah"), "Yakut"},
    {Code("yao"), "Yao"},
    {Code("yap"), "Yapese"},
    {Code("yid"), "Yiddish"},
    {Code("yor"), "Yoruba"},
    {Code("ypk"), "Yupik languages"},
    {Code("znd"), "Zande"},
    {Code("zap"), "Zapotec"},
    {Code("zha"), "Zhuang"},
    {Code("zul"), "Zulu"},
    {Code("zun"), "Zuni"},
};
// Row order carries meaning here, so the table must not simply be sorted again. "Spanish" and
// "Castilian" stand in each other's alphabetical place, which makes "spa" read as "Spanish". Where
// two codes share a name, the first row also settles the search by name: "Czech" gives "cze", not
// "ces".
static_assert(std::size(kIso6392Names) == 538);

// ISO 3166-1 alpha-2 to alpha-3, in country-name order.
constexpr Country kCountries[] = {
    {"af", "afg"}, {"ax", "ala"}, {"al", "alb"}, {"dz", "dza"}, {"as", "asm"}, {"ad", "and"},
    {"ao", "ago"}, {"ai", "aia"}, {"aq", "ata"}, {"ag", "atg"}, {"ar", "arg"}, {"am", "arm"},
    {"aw", "abw"}, {"au", "aus"}, {"at", "aut"}, {"az", "aze"}, {"bs", "bhs"}, {"bh", "bhr"},
    {"bd", "bgd"}, {"bb", "brb"}, {"by", "blr"}, {"be", "bel"}, {"bz", "blz"}, {"bj", "ben"},
    {"bm", "bmu"}, {"bt", "btn"}, {"bo", "bol"}, {"ba", "bih"}, {"bw", "bwa"}, {"bv", "bvt"},
    {"br", "bra"}, {"io", "iot"}, {"bn", "brn"}, {"bg", "bgr"}, {"bf", "bfa"}, {"bi", "bdi"},
    {"cv", "cpv"}, {"kh", "khm"}, {"cm", "cmr"}, {"ca", "can"}, {"ky", "cym"}, {"cf", "caf"},
    {"td", "tcd"}, {"cl", "chl"}, {"cn", "chn"}, {"cx", "cxr"}, {"co", "col"}, {"km", "com"},
    {"cg", "cog"}, {"cd", "cod"}, {"ck", "cok"}, {"cr", "cri"}, {"ci", "civ"}, {"hr", "hrv"},
    {"cu", "cub"}, {"cy", "cyp"}, {"cz", "cze"}, {"dk", "dnk"}, {"dj", "dji"}, {"dm", "dma"},
    {"do", "dom"}, {"ec", "ecu"}, {"eg", "egy"}, {"sv", "slv"}, {"gq", "gnq"}, {"er", "eri"},
    {"ee", "est"}, {"sz", "swz"}, {"et", "eth"}, {"fk", "flk"}, {"fo", "fro"}, {"fj", "fji"},
    {"fi", "fin"}, {"fr", "fra"}, {"gf", "guf"}, {"pf", "pyf"}, {"tf", "atf"}, {"ga", "gab"},
    {"gm", "gmb"}, {"ge", "geo"}, {"de", "deu"}, {"gh", "gha"}, {"gi", "gib"}, {"gr", "grc"},
    {"gl", "grl"}, {"gd", "grd"}, {"gp", "glp"}, {"gu", "gum"}, {"gt", "gtm"}, {"gg", "ggy"},
    {"gn", "gin"}, {"gw", "gnb"}, {"gy", "guy"}, {"ht", "hti"}, {"hm", "hmd"}, {"va", "vat"},
    {"hn", "hnd"}, {"hk", "hkg"}, {"hu", "hun"}, {"is", "isl"}, {"in", "ind"}, {"id", "idn"},
    {"ir", "irn"}, {"iq", "irq"}, {"ie", "irl"}, {"im", "imn"}, {"il", "isr"}, {"it", "ita"},
    {"jm", "jam"}, {"jp", "jpn"}, {"je", "jey"}, {"jo", "jor"}, {"kz", "kaz"}, {"ke", "ken"},
    {"ki", "kir"}, {"kp", "prk"}, {"kr", "kor"}, {"kw", "kwt"}, {"kg", "kgz"}, {"la", "lao"},
    {"lv", "lva"}, {"lb", "lbn"}, {"ls", "lso"}, {"lr", "lbr"}, {"ly", "lby"}, {"li", "lie"},
    {"lt", "ltu"}, {"lu", "lux"}, {"mo", "mac"}, {"mg", "mdg"}, {"mw", "mwi"}, {"my", "mys"},
    {"mv", "mdv"}, {"ml", "mli"}, {"mt", "mlt"}, {"mh", "mhl"}, {"mq", "mtq"}, {"mr", "mrt"},
    {"mu", "mus"}, {"yt", "myt"}, {"mx", "mex"}, {"fm", "fsm"}, {"md", "mda"}, {"mc", "mco"},
    {"mn", "mng"}, {"me", "mne"}, {"ms", "msr"}, {"ma", "mar"}, {"mz", "moz"}, {"mm", "mmr"},
    {"na", "nam"}, {"nr", "nru"}, {"np", "npl"}, {"nl", "nld"}, {"an", "ant"}, {"nc", "ncl"},
    {"nz", "nzl"}, {"ni", "nic"}, {"ne", "ner"}, {"ng", "nga"}, {"nu", "niu"}, {"nf", "nfk"},
    {"mk", "mkd"}, {"mp", "mnp"}, {"no", "nor"}, {"om", "omn"}, {"pk", "pak"}, {"pw", "plw"},
    {"ps", "pse"}, {"pa", "pan"}, {"pg", "png"}, {"py", "pry"}, {"pe", "per"}, {"ph", "phl"},
    {"pn", "pcn"}, {"pl", "pol"}, {"pt", "prt"}, {"pr", "pri"}, {"qa", "qat"}, {"re", "reu"},
    {"ro", "rou"}, {"ru", "rus"}, {"rw", "rwa"}, {"bl", "blm"}, {"sh", "shn"}, {"kn", "kna"},
    {"lc", "lca"}, {"mf", "maf"}, {"pm", "spm"}, {"vc", "vct"}, {"ws", "wsm"}, {"sm", "smr"},
    {"st", "stp"}, {"sa", "sau"}, {"sn", "sen"}, {"rs", "srb"}, {"sc", "syc"}, {"sl", "sle"},
    {"sg", "sgp"}, {"sk", "svk"}, {"si", "svn"}, {"sb", "slb"}, {"so", "som"}, {"za", "zaf"},
    {"gs", "sgs"}, {"es", "esp"}, {"lk", "lka"}, {"sd", "sdn"}, {"sr", "sur"}, {"sj", "sjm"},
    {"se", "swe"}, {"ch", "che"}, {"sy", "syr"}, {"tw", "twn"}, {"tj", "tjk"}, {"tz", "tza"},
    {"th", "tha"}, {"tl", "tls"}, {"tg", "tgo"}, {"tk", "tkl"}, {"to", "ton"}, {"tt", "tto"},
    {"tn", "tun"}, {"tr", "tur"}, {"tm", "tkm"}, {"tc", "tca"}, {"tv", "tuv"}, {"ug", "uga"},
    {"ua", "ukr"}, {"ae", "are"}, {"gb", "gbr"}, {"us", "usa"}, {"um", "umi"}, {"uy", "ury"},
    {"uz", "uzb"}, {"vu", "vut"}, {"ve", "ven"}, {"vn", "vnm"}, {"vg", "vgb"}, {"vi", "vir"},
    {"wf", "wlf"}, {"eh", "esh"}, {"ye", "yem"}, {"zm", "zmb"}, {"zw", "zwe"},
};
// Guards the row count of the country table, which both directions of country conversion and the
// check of three-letter codes rely on.
static_assert(std::size(kCountries) == 245);

// Indexed by the 7-bit language code of the radio data system.
constexpr const char* kRadioDataLanguages[128] = {
    "___", "alb", "bre", "cat", "hrv", "wel", "cze", "dan", //
    "ger", "eng", "spa", "epo", "est", "baq", "fae", "fre", //
    "fry", "gle", "gla", "glg", "ice", "ita", "smi", "lat", //
    "lav", "ltz", "lit", "hun", "mlt", "dut", "nor", "oci", //
    "pol", "por", "rum", "rom", "srp", "slo", "slv", "fin", //
    "swe", "tur", "nld", "wln", "___", "___", "___", "___", //
    "___", "___", "___", "___", "___", "___", "___", "___", //
    "___", "___", "___", "___", "___", "___", "___", "___", //
    "___", "___", "___", "___", "___", "zul", "vie", "uzb", //
    "urd", "ukr", "tha", "tel", "tat", "tam", "tgk", "swa", //
    "srn", "som", "sin", "sna", "scc", "rue", "rus", "que", //
    "pus", "pan", "per", "pap", "ori", "nep", "nde", "mar", //
    "mol", "mys", "mlg", "mkd", "_?_", "kor", "khm", "kaz", //
    "kan", "jpn", "ind", "hin", "heb", "hau", "grn", "guj", //
    "gre", "geo", "ful", "prs", "chv", "chi", "bur", "bul", //
    "ben", "bel", "bam", "aze", "asm", "arm", "ara", "amh", //
};

// Lets codes be given with blanks around them or in capitals: " EN " becomes "en". The argument is
// left alone because the trimming and lowering work in place on a copy. Callers that test a length
// must choose whether to do so before or after this step.
std::string Normalised(const std::string& code)
{
  std::string normalised = code;
  TextUtils::Trim(normalised);
  TextUtils::ToLower(normalised);
  return normalised;
}

// Changes case only. Unlike Normalised it keeps blanks, so a text that was three characters long
// because of a blank will not match a table code.
std::string Lowered(const std::string& text)
{
  std::string lowered = text;
  TextUtils::ToLower(lowered);
  return lowered;
}

// The text of an element's first child, whatever kind of node it is.
std::string FirstChildText(const TiXmlElement& element)
{
  const TiXmlNode* child = element.FirstChild();
  // An element with no child at all, such as an empty one, gives an empty string instead of a null
  // dereference.
  return child != nullptr ? child->ValueStr() : std::string();
}

// Expects a lower-case code, since the comparison is exact. Used to let country codes through
// where a three-letter language code is wanted.
bool IsCountryAlpha3(const std::string& code)
{
  for (const Country& country : kCountries)
  {
    if (code == country.alpha3)
      return true;
  }
  return false;
}

// Checks the preferred column only, not the alternatives, and expects lower case. "ger" is found
// here; "deu" is not, though IsCountryAlpha3 accepts it as a country code.
bool IsIso6392OfTable(const std::string& code)
{
  for (const TwoToThree& row : kTwoToThree)
  {
    if (code == row.iso6392)
      return true;
  }
  return false;
}
} // namespace

CLanguageCodes& CLanguageCodes::GetInstance()
{
  // Built on the first call, and the language guarantees that this happens once even if several
  // threads arrive together. All callers share this object and thus one set of user codes.
  static CLanguageCodes codes;
  return codes;
}

// Reads child elements named "code", each holding a "short" element with the code and a "long"
// element with its name. The loaded set replaces the former one; the two are not merged.
void CLanguageCodes::LoadUserCodes(const TiXmlElement* languageCodes)
{
  // A null element leaves the codes already loaded in place, whereas an element without any "code"
  // children empties the map.
  if (languageCodes == nullptr)
    return;

  // Cleared before reading, so codes dropped from the settings do not linger after a reload.
  m_userCodes.clear();
  for (const TiXmlElement* code = languageCodes->FirstChildElement("code"); code != nullptr;
       code = code->NextSiblingElement("code"))
  {
    const TiXmlElement* shortCode = code->FirstChildElement("short");
    const TiXmlElement* longName = code->FirstChildElement("long");
    // An entry lacking either part is passed over and the rest are still read.
    if (shortCode == nullptr || longName == nullptr)
      continue;
    // The key is lowered because LookupUserCode searches with a lowered code; the name keeps its
    // case for display. With duplicates, the later entry wins: "EN" followed by "en" leaves one
    // entry with the second name.
    m_userCodes[Lowered(FirstChildText(*shortCode))] = FirstChildText(*longName);
  }
}

// From here on only the built-in tables answer, until codes are loaded again.
void CLanguageCodes::ClearUserCodes()
{
  m_userCodes.clear();
}

// Describes a single code, or codes joined by dashes, by splitting at the first dash and calling
// itself for both halves. The output is written only on success, and the recursion depends on
// that.
bool CLanguageCodes::Lookup(const std::string& code, std::string& description) const
{
  const size_t dash = code.find('-');
  // A text without a dash is one code, which ends the recursion. A leading dash is not split off
  // either, so the left half is not empty.
  if (dash == std::string::npos || dash == 0)
    return LookupUserCode(code, description) || LookupStandardCode(code, description);

  // A half without a description stands as written.
  std::string left = code.substr(0, dash);
  // The remainder may hold further dashes and is split again: "en-fr-de" takes "en" off, describes
  // "fr-de" as "French - German", and ends as "English - French - German". Each remainder is
  // shorter than the last, so this comes to an end.
  std::string right = code.substr(dash + 1);
  // The halves are preset with their own text, and a failed look-up leaves that untouched.
  // "en-xx", with no user code for "xx", therefore becomes "English - xx".
  const bool leftFound = Lookup(code.substr(0, dash), left);
  const bool rightFound = Lookup(code.substr(dash + 1), right);
  // One known half is enough for success. When both are unknown, the caller's description keeps
  // its former content.
  if (!leftFound && !rightFound)
    return false;
  description = left + " - " + right;
  return true;
}

// Finds the name the user gave to a code, ignoring case and surrounding blanks. The name is
// changed only when the code is found.
bool CLanguageCodes::LookupUserCode(const std::string& code, std::string& name) const
{
  if (code.empty())
    return false;
  // The map's keys were lowered on loading, so the code must be lowered too for this exact search
  // to meet them.
  const auto it = m_userCodes.find(Normalised(code));
  if (it == m_userCodes.end())
    return false;
  name = it->second;
  return true;
}

// Searches the built-in tables only; the length of the code after trimming picks the table. Any
// length other than two or three fails, and a failure leaves the name unchanged.
bool CLanguageCodes::LookupStandardCode(const std::string& code, std::string& name)
{
  const std::string normalised = Normalised(code);
  if (normalised.size() == 2)
  {
    // The code is packed once, before the loop, so each row costs one integer comparison.
    const uint32_t packed = Code(normalised.c_str());
    for (const CodeName& row : kIso6391Names)
    {
      if (row.code == packed)
      {
        name = row.name;
        return true;
      }
    }
    // An unknown two-letter code ends here. The other table holds three-letter codes, whose packed
    // values cannot equal this one.
    return false;
  }
  if (normalised.size() == 3)
  {
    const uint32_t packed = Code(normalised.c_str());
    for (const CodeName& row : kIso6392Names)
    {
      // The first matching row supplies the name, so a code with several names has one fixed
      // description: "abk" reads as "Abkhaz", although "Abkhazian" follows it.
      if (row.code == packed)
      {
        name = row.name;
        return true;
      }
    }
  }
  return false;
}

// Accepts either a user code or a user name, ignoring case, and returns the code as stored, in
// lower case. The text is not trimmed. If several entries match, the first one in the map's order
// is taken.
bool CLanguageCodes::FindUserCode(const std::string& text, std::string& shortCode) const
{
  for (const auto& [code, name] : m_userCodes)
  {
    if (TextUtils::EqualsNoCase(code, text) || TextUtils::EqualsNoCase(name, text))
    {
      shortCode = code;
      return true;
    }
  }
  return false;
}

// Goes from name to code through three sources in turn: the user's names, the two-letter table,
// the three-letter table. The first match wins, so a user's entry can take over a standard name.
// The code found may therefore have two letters, three letters, or whatever length the user chose.
bool CLanguageCodes::LookupCodeByName(const std::string& name, std::string& code) const
{
  // Blanks around the searched name are dropped; the names in the map and the tables are compared
  // as they stand.
  std::string trimmed = name;
  TextUtils::Trim(trimmed);

  for (const auto& [userCode, userName] : m_userCodes)
  {
    if (TextUtils::EqualsNoCase(userName, trimmed))
    {
      code = userCode;
      return true;
    }
  }
  // Searched before the three-letter names so that the short code is preferred: "French" gives
  // "fr" and not "fre".
  for (const CodeName& row : kIso6391Names)
  {
    if (TextUtils::EqualsNoCase(row.name, trimmed.c_str()))
    {
      code = Unpack(row.code);
      return true;
    }
  }
  // Reached for names that the short table lacks or words differently. "Hawaiian" gives "haw", and
  // "Castilian" gives "spa".
  for (const CodeName& row : kIso6392Names)
  {
    if (TextUtils::EqualsNoCase(row.name, trimmed.c_str()))
    {
      code = Unpack(row.code);
      return true;
    }
  }
  return false;
}

// Uses the table alone, without user codes. With useAlternative, "de" gives "deu" instead of
// "ger"; "da", whose row has no alternative, gives "dan" either way. The output is written only
// when a row matches.
bool CLanguageCodes::ConvertISO6391ToISO6392(const std::string& code, std::string& iso6392,
                                             bool useAlternative)
{
  // The length is tested before any trimming, so a code with a blank after it counts as three
  // characters and is refused.
  if (code.size() != 2)
    return false;

  const std::string normalised = Normalised(code);
  for (const TwoToThree& row : kTwoToThree)
  {
    if (normalised != row.iso6391)
      continue;
    // The condition covers both tests together: the alternative is taken if it was asked for and
    // the row has one. Otherwise the preferred code stands, so a null pointer is not assigned to
    // the string.
    iso6392 = useAlternative && row.alternative != nullptr ? row.alternative : row.iso6392;
    return true;
  }
  return false;
}

// Decides by length what the text is: two characters are a language code, three a language or
// country code, and more a language name. The user's entries come before all of these. False means
// no source knew the text, and the code is then unchanged.
bool CLanguageCodes::ConvertToISO6392(const std::string& language, std::string& code) const
{
  // A match returns the user's own short code as it is, so a true result does not promise three
  // letters.
  if (FindUserCode(language, code))
    return true;

  // The table's answer is final for two characters; no other source is tried after it.
  if (language.size() == 2)
    return ConvertISO6391ToISO6392(language, code);

  if (language.size() == 3)
  {
    std::string lowered = Lowered(language);
    // Three letters are checked, not converted: the code must be a preferred language code or a
    // country code, and comes back in lower case. "GER" gives "ger", and "USA" passes as the
    // country code "usa".
    if (!IsIso6392OfTable(lowered) && !IsCountryAlpha3(lowered))
      return false;
    code = lowered;
    return true;
  }

  // Longer text is compared with the three-letter table's names, ignoring case but without
  // trimming. The first row with the name supplies the code, so "German" gives "ger" although a
  // "deu" row follows.
  if (language.size() > 3)
  {
    for (const CodeName& row : kIso6392Names)
    {
      if (TextUtils::EqualsNoCase(row.name, language.c_str()))
      {
        code = Unpack(row.code);
        return true;
      }
    }
  }
  // Also the end for empty and one-character texts, unless a user entry matched them at the start.
  return false;
}

// Brings the spellings of a language to one three-letter code by going to two letters and back:
// "deu" and "German" both become "de" and then "ger". Where either step fails, the text is
// returned as given, so the result need not be a three-letter code.
std::string CLanguageCodes::ConvertToISO6392(const std::string& language) const
{
  if (language.empty())
    return language;

  std::string iso6391;
  std::string iso6392;
  // The second step can fail after the first has succeeded: "usa" becomes "us", which has no row
  // in the language table, so "usa" itself is returned.
  if (ConvertToISO6391(language, iso6391) && ConvertToISO6392(iso6391, iso6392))
    return iso6392;
  return language;
}

// The entry for callers, with the search by name allowed. The overload below switches it off for
// its own second pass.
bool CLanguageCodes::ConvertToISO6391(const std::string& language, std::string& code) const
{
  return ConvertToISO6391(language, code, true);
}

// Tries, in order, the user's entries, two-letter codes, three-letter language codes, three-letter
// country codes and, if byName is set, names. The result can be a country's two-letter code,
// because alpha-3 country codes are accepted as well.
bool CLanguageCodes::ConvertToISO6391(const std::string& language, std::string& code,
                                      bool byName) const
{
  if (language.empty())
    return false;
  // Matches a user's code or name and returns the user's code whatever its length, ahead of any
  // built-in meaning.
  if (FindUserCode(language, code))
    return true;

  std::string description;
  // Lookup serves only to test that the code is known; its description is dropped. The code is
  // returned as written, so its case is not changed.
  if (language.size() == 2 && Lookup(language, description))
  {
    code = language;
    return true;
  }

  if (language.size() == 3)
  {
    const std::string lowered = Lowered(language);
    // Languages are searched before countries, which settles codes found in both: "ben" gives "bn"
    // from this table, not "bj" from the countries.
    for (const TwoToThree& row : kTwoToThree)
    {
      // Both three-letter forms lead to the same short code, so "fre" and "fra" each give "fr".
      // The null test must come first, because comparing a std::string with a null pointer is
      // undefined.
      if (lowered == row.iso6392 || (row.alternative != nullptr && lowered == row.alternative))
      {
        code = row.iso6391;
        return true;
      }
    }
    // Reached when no language row matched: "usa" gives "us" here.
    for (const Country& country : kCountries)
    {
      if (lowered == country.alpha3)
      {
        code = country.alpha2;
        return true;
      }
    }
  }

  // A name that gives a three-letter code is converted once more, but not by
  // name again: names such as "Fon" are their own code and would recurse
  // without end.
  std::string found;
  // In the second pass byName is false, and the call ends here. "Fon" is found as "fon", which no
  // language or country row holds, so the second pass returns false instead of looking up the same
  // name again.
  if (!byName || !LookupCodeByName(language, found))
    return false;
  if (found.size() == 2)
  {
    code = found;
    return true;
  }
  // The second pass turns a three-letter result into two letters where a row exists: "Bengali" is
  // found as "ben", and the pass gives "bn".
  if (found.size() == 3)
    return ConvertToISO6391(found, code, false);
  // The built-in tables yield codes of two or three letters, so another length can only come from
  // a user's entry found by its name.
  return false;
}

// Uses the country table alone, so "US" gives "usa". The output is left untouched if the country
// is not listed.
bool CLanguageCodes::ConvertCountryAlpha2ToAlpha3(const std::string& alpha2, std::string& alpha3)
{
  // Tested before trimming, so both characters have to belong to the code; blanks around it make
  // the text too long.
  if (alpha2.size() != 2)
    return false;

  const std::string normalised = Normalised(alpha2);
  for (const Country& country : kCountries)
  {
    if (normalised == country.alpha2)
    {
      alpha3 = country.alpha3;
      return true;
    }
  }
  return false;
}

// Replaces an alternative three-letter code by the preferred one: "fra" gives "fre" and "esp"
// gives "spa". A preferred code maps to itself, so converting twice does no harm.
bool CLanguageCodes::ConvertAlternativeCodeToISO6392(const std::string& code, std::string& iso6392)
{
  if (code.size() != 3)
    return false;

  const std::string lowered = Lowered(code);
  for (const TwoToThree& row : kTwoToThree)
  {
    // The alternative is compared only where the row has one; the preferred code is compared for
    // every row. A code in neither column, such as "haw", is refused by the end of the loop.
    if ((row.alternative != nullptr && lowered == row.alternative) || lowered == row.iso6392)
    {
      iso6392 = row.iso6392;
      return true;
    }
  }
  return false;
}

// Lists the built-in two-letter names in code order, followed by the user's names in the map's
// order. Nothing is sorted by name or merged, so a user's name for a built-in code appears in
// addition to the built-in name.
std::vector<std::string> CLanguageCodes::GetLanguageNames() const
{
  std::vector<std::string> names;
  // Both parts are counted beforehand, so the vector does not have to grow while it is filled.
  names.reserve(std::size(kIso6391Names) + m_userCodes.size());
  for (const CodeName& row : kIso6391Names)
    names.emplace_back(row.name);
  for (const auto& entry : m_userCodes)
    names.push_back(entry.second);
  return names;
}

// Treats two codes as equal if they are the same text, ignoring case, or have the same
// description. "cze" and "ces" agree because both read "Czech", and "en" agrees with "eng" through
// "English".
bool CLanguageCodes::CompareLanguageCodes(const std::string& code1, const std::string& code2) const
{
  // Tried first so that a code unknown to every table still equals itself.
  if (TextUtils::EqualsNoCase(code1, code2))
    return true;

  std::string description1;
  std::string description2;
  // Both look-ups must succeed before the descriptions are compared. Without that, two different
  // unknown codes would leave two empty descriptions and pass as equal.
  return Lookup(code1, description1) && Lookup(code2, description2) &&
         TextUtils::EqualsNoCase(description1, description2);
}

// The code is the index into the table: 9 gives "eng". It is unsigned, so the upper bound is the
// only check needed, and 128 or more gives null. Slots without a language give a placeholder such
// as "___" rather than null, so callers must expect both. The text is static and must not be
// freed.
const char* CLanguageCodes::GetRadioDataLanguage(unsigned int code)
{
  return code < std::size(kRadioDataLanguages) ? kRadioDataLanguages[code] : nullptr;
}
