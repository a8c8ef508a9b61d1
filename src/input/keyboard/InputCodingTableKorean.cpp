/*
 * Composes Hangul syllables from two-set keys or single jamo. ComposeWide feeds the characters one
 * by one to a CComposer, which holds back the unfinished syllable and writes it when the next
 * character cannot join it; Finish writes what is left. The composer lives for one call only, so
 * ComposeText can convert and recompose the whole code each time, then put the preceding text in
 * front unchanged.
 */
#include "input/keyboard/InputCodingTableKorean.h"

#include "core/CharsetConverter.h"

#include <array>
#include <string_view>

namespace
{

// Runs parallel to KeyJamo: a letter and its jamo share a position, so 'r' at 0 is 0x3131 and 'k'
// at 19 is 0x314F. The first 19 are consonants in Unicode's order of initials, which lets the
// position serve as the initial's index; the order must not change.
constexpr std::string_view KeyLetters = "rRseEfaqQtTdwWczxvgkoiOjpuPhynbml";
constexpr std::array<wchar_t, 33> KeyJamo = {
    0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141, 0x3142, 0x3143, 0x3145, 0x3146,
    0x3147, 0x3148, 0x3149, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E, 0x314F, 0x3150, 0x3151,
    0x3152, 0x3153, 0x3154, 0x3155, 0x3156, 0x3157, 0x315B, 0x315C, 0x3160, 0x3161, 0x3163};
constexpr int InitialCount = 19;
constexpr wchar_t FirstMedial = 0x314F;
// In Unicode's order of finals, but without its leading "no final" entry, hence the + 1 in
// EmitSyllable. The doubled consonants 0x3138, 0x3143 and 0x3149 are absent because they cannot
// close a syllable.
constexpr std::array<wchar_t, 27> Finals = {0x3131, 0x3132, 0x3133, 0x3134, 0x3135, 0x3136, 0x3137,
                                            0x3139, 0x313A, 0x313B, 0x313C, 0x313D, 0x313E, 0x313F,
                                            0x3140, 0x3141, 0x3142, 0x3144, 0x3145, 0x3146, 0x3147,
                                            0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};

// Two jamo typed in this order and the single jamo they merge into.
struct Pair
{
  wchar_t first;
  wchar_t second;
  wchar_t joined;
};

constexpr Pair Clusters[] = {
    {0x3131, 0x3145, 0x3133}, {0x3134, 0x3148, 0x3135}, {0x3134, 0x314E, 0x3136},
    {0x3139, 0x3131, 0x313A}, {0x3139, 0x3141, 0x313B}, {0x3139, 0x3142, 0x313C},
    {0x3139, 0x3145, 0x313D}, {0x3139, 0x314C, 0x313E}, {0x3139, 0x314D, 0x313F},
    {0x3139, 0x314E, 0x3140}, {0x3142, 0x3145, 0x3144}};

constexpr Pair CompoundVowels[] = {{0x3157, 0x314F, 0x3158}, {0x3157, 0x3150, 0x3159},
                                   {0x3157, 0x3163, 0x315A}, {0x315C, 0x3153, 0x315D},
                                   {0x315C, 0x3154, 0x315E}, {0x315C, 0x3163, 0x315F},
                                   {0x3161, 0x3163, 0x3162}};

constexpr int None = -1;

int KeyPosition(wchar_t ch)
{
  for (size_t k = 0; k < KeyJamo.size(); ++k)
  {
    if (KeyJamo[k] == ch)
      return static_cast<int>(k);
  }
  // The bound keeps the cast from folding a wide character onto a key: 0x0172 would otherwise
  // become 'r'. Jamo that are already joined, such as 0x3133, have no position and give None.
  if (ch < 0x80)
  {
    const size_t k = KeyLetters.find(static_cast<char>(ch));
    if (k != std::string_view::npos)
      return static_cast<int>(k);
  }
  return None;
}

int FinalIndex(wchar_t jamo)
{
  for (size_t f = 0; f < Finals.size(); ++f)
  {
    if (Finals[f] == jamo)
      return static_cast<int>(f);
  }
  return None;
}

const Pair* FindPair(const Pair* begin, const Pair* end, wchar_t first, wchar_t second)
{
  for (const Pair* pair = begin; pair != end; ++pair)
  {
    if (pair->first == first && pair->second == second)
      return pair;
  }
  return nullptr;
}

const Pair* FindCluster(wchar_t first, wchar_t second)
{
  return FindPair(std::begin(Clusters), std::end(Clusters), first, second);
}

// The cluster whose joined jamo this final is, if it is one.
const Pair* SplitCluster(wchar_t final)
{
  for (const Pair& pair : Clusters)
  {
    if (pair.joined == final)
      return &pair;
  }
  return nullptr;
}

// The unfinished syllable as three indices, each None when absent. A final without an initial is a
// cluster typed before any vowel, and a medial alone is a vowel typed without a consonant.
class CComposer
{
public:
  explicit CComposer(std::wstring& out) : m_out(out) {}

  void Feed(wchar_t ch)
  {
    const int k = KeyPosition(ch);
    if (k == None)
    {
      // A character that is no key ends the syllable and is copied through.
      EmitState();
      m_out += ch;
      return;
    }
    const wchar_t jamo = KeyJamo[k];
    if (k >= InitialCount)
      Vowel(jamo);
    else
      Consonant(k, jamo);
  }

  void Finish() { EmitState(); }

private:
  void Vowel(wchar_t jamo)
  {
    const int medial = jamo - FirstMedial;
    // A vowel after a final takes that consonant as its own initial: "gksk" first holds 한, then
    // becomes 하 and 나. From a cluster only the second part moves, so "ekfrk" gives 달 and 가.
    if (m_final != None)
    {
      const wchar_t final = Finals[m_final];
      if (const Pair* cluster = SplitCluster(final))
      {
        EmitSyllable(m_initial, m_medial, FinalIndex(cluster->first), cluster->first);
        m_initial = KeyPosition(cluster->second);
      }
      else
      {
        EmitSyllable(m_initial, m_medial, None, 0);
        m_initial = KeyPosition(final);
      }
      m_final = None;
      m_medial = medial;
      return;
    }
    if (m_medial == None)
    {
      m_medial = medial;
      return;
    }
    // Two vowels may merge, as 'h' and 'k' do into 0x3158; otherwise the syllable and the new
    // vowel are both written and the state is cleared.
    if (const Pair* compound = FindPair(std::begin(CompoundVowels), std::end(CompoundVowels),
                                        FirstMedial + m_medial, jamo))
    {
      m_medial = compound->joined - FirstMedial;
      return;
    }
    EmitSyllable(m_initial, m_medial, None, 0);
    m_out += jamo;
    m_initial = None;
    m_medial = None;
  }

  void Consonant(int k, wchar_t jamo)
  {
    if (m_medial == None && m_initial == None)
    {
      if (m_final != None)
        m_out += Finals[m_final];
      m_final = None;
      m_initial = k;
      return;
    }
    if (m_medial == None)
    {
      // Two consonants with no vowel yet may form a cluster, held as a final so that a later vowel
      // can split it: "rt" shows ㄳ, "rtk" gives ㄱ and 사.
      if (const Pair* cluster = FindCluster(KeyJamo[m_initial], jamo))
      {
        m_final = FinalIndex(cluster->joined);
        m_initial = None;
        return;
      }
      m_out += KeyJamo[m_initial];
      m_initial = k;
      return;
    }
    if (m_initial == None)
    {
      m_out += static_cast<wchar_t>(FirstMedial + m_medial);
      m_medial = None;
      m_initial = k;
      return;
    }
    if (m_final == None)
    {
      // A consonant that cannot be a final closes the syllable and starts the next one.
      const int final = FinalIndex(jamo);
      if (final != None)
      {
        m_final = final;
        return;
      }
      EmitSyllable(m_initial, m_medial, None, 0);
      m_initial = k;
      m_medial = None;
      return;
    }
    // A second consonant may extend the final to a cluster, as ㄹ and ㄱ become ㄺ; if not, it begins
    // a new syllable.
    if (const Pair* cluster = FindCluster(Finals[m_final], jamo))
    {
      m_final = FinalIndex(cluster->joined);
      return;
    }
    EmitSyllable(m_initial, m_medial, m_final, Finals[m_final]);
    m_initial = k;
    m_medial = None;
    m_final = None;
  }

  // With no initial the vowel stands alone, and a final given with it (the
  // first part of a cluster typed without a vowel) follows it alone.
  void EmitSyllable(int initial, int medial, int final, wchar_t finalJamo)
  {
    if (initial == None)
    {
      if (medial != None)
        m_out += static_cast<wchar_t>(FirstMedial + medial);
      if (final != None)
        m_out += finalJamo;
      return;
    }
    if (medial == None)
    {
      m_out += KeyJamo[initial];
      return;
    }
    // Each initial spans 588 code points, 21 medials of 28 final slots; None is -1, so a missing
    // final adds 0. For 한 that is 18 * 588 + 0 * 28 + 4 = 10588, giving 0xD55C.
    m_out += static_cast<wchar_t>(0xAC00 + initial * 588 + medial * 28 + (final + 1));
  }

  void EmitState()
  {
    if (m_initial != None)
      EmitSyllable(m_initial, m_medial, m_final, m_final == None ? 0 : Finals[m_final]);
    else if (m_medial != None)
      m_out += static_cast<wchar_t>(FirstMedial + m_medial);
    else if (m_final != None)
      m_out += Finals[m_final];
    // Clearing the state means a further call writes nothing.
    m_initial = m_medial = m_final = None;
  }

  std::wstring& m_out;
  int m_initial = None;
  int m_medial = None;
  int m_final = None;
};

} // namespace

bool CInputCodingTableKorean::RequestCandidatePage(const std::string&, bool)
{
  // Conversion happens in ComposeText, so there is nothing to look up and no message follows.
  return false;
}

std::vector<std::wstring> CInputCodingTableKorean::TakeCandidates(int)
{
  return m_candidates;
}

std::wstring CInputCodingTableKorean::ComposeWide(const std::wstring& code)
{
  std::wstring out;
  CComposer composer(out);
  for (wchar_t ch : code)
    composer.Feed(ch);
  composer.Finish();
  return out;
}

std::string CInputCodingTableKorean::ComposeText(const std::string& code)
{
  std::wstring wide;
  CCharsetConverter::Utf8ToWide(code, wide, true, false, false);
  std::string composed;
  CCharsetConverter::WideToUtf8(ComposeWide(wide), composed, false);
  return m_precedingText + composed;
}
