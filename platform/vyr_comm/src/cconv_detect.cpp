/*
 * cconvChkEncode: names the encoding of a sample of bytes.
 *
 * Answers (Name, BigEndian, result):
 *   byte-order marks      "UTF-8"; "UTF-16" (FE FF big-endian, FF FE little);
 *                         "ISO-10646-UCS-4" (00 00 FE FF, FF FE 00 00)
 *   no mark, NUL pattern  "ISO-10646-UCS-4" or "UTF-16" with the byte order
 *   no mark, one script   "UTF-16": the units are letters of one script's
 *                         block, and bytes rule windows-1252 out (NUL,
 *                         controls, its undefined bytes; Devanagari and
 *                         Thai put a tab or shift-out in every second
 *                         byte), or, where windows-1252 reads the bytes
 *                         cleanly, the units are many
 *   7-bit with ESC sets   "ISO-2022-JP" (also -KR and -CN by their designations)
 *   plain 7-bit           "US-ASCII": every ASCII-based set reads it alike.
 *                         Callers keep their own default for any name they
 *                         do not single out (the HTML filter), and the
 *                         converting input stream opens it as "ISO-646IRV";
 *                         a recognised answer also lets its check of the
 *                         first 128 bytes succeed for text with an ASCII head.
 *   valid UTF-8           "UTF-8"
 *   legacy CJK            "WINDOWS31J", "EUC-JP", "ChineseGBK", "ChineseBIG5" or
 *                         "KoreanKSC": the sample is decoded with each set;
 *                         undecodable bytes count against a set, characters
 *                         typical of its language (kana, common Han
 *                         characters, common Hangul syllables) for it
 *   anything else         0 and "unknown" (binary data, 8-bit text that is
 *                         none of the above, an empty sample)
 * BigEndian is 1 for every answer but little-endian UTF-16/UCS-4.
 *
 * The caller's language (Word4: a language code, 2000 Japanese to 5000
 * Korean, 0 or any other value none) decides where 8-bit text is in doubt:
 * a set of the language is taken when it decodes the sample cleanly, even
 * where its characters are not frequent enough to name the set unasked (a
 * short Japanese word is no Latin-1 text for a Japanese user), unless
 * another set spells the sample clearly and better. English needs nothing:
 * text in doubt is left unnamed, which its callers read as Latin-1.
 *
 * The detection record is shorter than a converter record (callers pass
 * 1,064 bytes): only Sample, SampleLen, SkipBom, Name, BigEndian and Word4
 * are touched, and the sample is never read past SampleLen.
 */
#include "vyr_comm.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* Frequent Han characters: modern Chinese (simplified and traditional
 * forms) and Japanese. */
const char kCommonHan[] =
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对"
    "可她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同"
    "三已老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定"
    "女问力机给等几很业最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化"
    "由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应"
    "路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许"
    "八特觉望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带"
    "花快条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步完革深区即求品士转量空甚众技轻"
    "程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越史商千片容研像找友孩站广改议形"
    "委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视济喜离虽坐集编宝谈府拉"
    "黑且随格尽剑讲布杀微怕母调局根曾准团段终乐切级克精哪官示冷域您啊"
    "這來國個說們為時過學對裡後麼會還發沒開無經頭見動兩長樣現將與進實點種聲話兒氣關並軍產萬體別處總"
    "師書員馬張難數車應電門東問華報親風戰幹許覺題統請愛讓認論義術結連遠資隊帶條院變聯權傳紅決達辦運"
    "區轉眾輕滿寫識極黃錢黨設雙歷導網專誰讀飛觀爭組濟離雖編寶談隨盡劍講殺調團終樂級務計邊記給間機業"
    "嗎聽歡幾"
    "私彼言何物所週毎語聞食飲買売町駅道店円古短安遅弱楽悲違待考答試験勉校室達族兄姉妹供男川空雨雪森"
    "土曜右左界気続読図広変県様実団区辺込働払沢浜桜単歳闘険転鉄類覧訳枠畑";

/* Frequent Hangul syllables. */
const char kCommonHangul[] =
    "이다는의에가고을를한하서지기로도니리사있대어수나자시아정그인것해일보라들적과만국전게부주우여요제"
    "상장원면소세성조와각내동했생으되경중학비마러히무같없관화문실신방연때분물오모공법위간미식용발선치"
    "회진행청터민말개저까거며던든려르속안알야었였운유은음입잘좋줄질차초크통파평표할합현후습께네데떤또"
    "래럼렇렸린림많맞매먹명몇목못뭐바밖반받밤배번벌변별병복본봤불빠산살삼새생설셨손숙순술쉽스싶않았앞"
    "애약양언얼엄업역열영예온올완왔외월웠응읽작잠재절점져좀종준즈즘직집짜째쪽찾책처천체추친칠카커컴키"
    "타텐토트특편포프피필함해향허형호확환힘";

class CodePointSet {
public:
    CodePointSet(const char* utf8, UChar32 first, UChar32 last) : first_(first), bits_(last - first + 1)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8);
        while (*p) {
            UChar32 cp;
            if (*p < 0x80) {
                cp = *p++;
            } else if ((*p & 0xE0) == 0xC0 && p[1]) {
                cp = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
                p += 2;
            } else if ((*p & 0xF0) == 0xE0 && p[1] && p[2]) {
                cp = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
                p += 3;
            } else {
                ++p;
                continue;
            }
            if (cp >= first && cp <= last)
                bits_[static_cast<size_t>(cp - first)] = true;
        }
    }
    bool contains(UChar32 cp) const
    {
        return cp >= first_ && static_cast<size_t>(cp - first_) < bits_.size() &&
               bits_[static_cast<size_t>(cp - first_)];
    }

private:
    UChar32 first_;
    std::vector<bool> bits_;
};

const CodePointSet& commonHan()
{
    static const CodePointSet set(kCommonHan, 0x4E00, 0x9FFF);
    return set;
}

const CodePointSet& commonHangul()
{
    static const CodePointSet set(kCommonHangul, 0xAC00, 0xD7A3);
    return set;
}

enum class Language { Japanese, Chinese, Korean };

struct Candidate {
    const char* name; /* our name, the answer */
    const char* icu;
    Language language;
};

const Candidate kCandidates[] = {
    {"WINDOWS31J", "windows-31j", Language::Japanese},
    {"EUC-JP", "EUC-JP", Language::Japanese},
    {"ChineseGBK", "windows-936", Language::Chinese},
    // Big5-HKSCS: the Hong Kong characters of a Big5 text are characters
    // of it, not gaps.
    {"ChineseBIG5", "Big5-HKSCS", Language::Chinese},
    {"KoreanKSC", "windows-949", Language::Korean},
};

/* Whether a set is the one of a language code (3000 simplified Chinese,
 * 4000 traditional). */
bool languageOf(int langCode, const Candidate& cand)
{
    switch (langCode) {
    case 2000:
        return cand.language == Language::Japanese;
    case 3000:
        return std::strcmp(cand.name, "ChineseGBK") == 0;
    case 4000:
        return std::strcmp(cand.name, "ChineseBIG5") == 0;
    case 5000:
        return cand.language == Language::Korean;
    default:
        return false;
    }
}

/* How typical one decoded character is for the language of a set. */
double weightOf(UChar32 cp, Language lang)
{
    if (cp >= 0x3041 && cp <= 0x30FF) // kana
        return lang == Language::Japanese ? 1.0 : 0.1;
    if (cp >= 0xFF61 && cp <= 0xFF9F) // half-width katakana
        return lang == Language::Japanese ? 0.2 : 0.0;
    if (cp >= 0xAC00 && cp <= 0xD7A3) {
        if (lang != Language::Korean)
            return 0.0;
        return commonHangul().contains(cp) ? 1.0 : 0.2;
    }
    if (cp >= 0x3130 && cp <= 0x318F) // compatibility jamo
        return 0.1;
    if (cp >= 0x4E00 && cp <= 0x9FFF)
        return commonHan().contains(cp) ? 1.0 : 0.1;
    if ((cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF01 && cp <= 0xFF60) ||
        (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x2010 && cp <= 0x205E))
        return 0.5;
    if (cp >= 0xE000 && cp <= 0xF8FF) // private use: vendor gaps
        return -1.0;
    return 0.05;
}

/* Decodes the sample with one set; the score is the mean weight of its
 * non-ASCII characters, with each undecodable sequence counting -2. */
double scoreAs(const Candidate& cand, const uint8_t* p, int32_t n)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(cand.icu, &err);
    if (U_FAILURE(err)) {
        if (cnv)
            ucnv_close(cnv);
        return -1e9;
    }
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    double sum = 0;
    int64_t count = 0;
    UChar units[1024];
    const char* s = reinterpret_cast<const char*>(p);
    const char* sEnd = s + n;
    UChar32 lead = 0;
    for (int guard = 0; guard < 4 * n + 16; ++guard) {
        UChar* t = units;
        err = U_ZERO_ERROR;
        // no flush: a character cut by the end of the sample is no fault
        ucnv_toUnicode(cnv, &t, units + 1024, &s, sEnd, nullptr, false, &err);
        for (UChar* q = units; q < t; ++q) {
            UChar32 cp = *q;
            if (U16_IS_LEAD(cp)) {
                lead = cp;
                continue;
            }
            if (U16_IS_TRAIL(cp) && lead) {
                cp = U16_GET_SUPPLEMENTARY(lead, cp);
            }
            lead = 0;
            if (cp < 0x80)
                continue;
            sum += weightOf(cp, cand.language);
            ++count;
        }
        if (err == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (err == U_INVALID_CHAR_FOUND || err == U_ILLEGAL_CHAR_FOUND ||
            err == U_TRUNCATED_CHAR_FOUND) {
            sum -= 2.0;
            ++count;
            continue;
        }
        break;
    }
    ucnv_close(cnv);
    return count > 0 ? sum / static_cast<double>(count) : -1e9;
}

/* Strict UTF-8 (no overlongs, surrogates or values past U+10FFFF); a
 * sequence cut by the end of the sample is accepted. */
bool validUtf8(const uint8_t* p, int32_t n, bool& multiByte)
{
    multiByte = false;
    int32_t i = 0;
    while (i < n) {
        uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len;
        uint8_t lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        for (int k = 1; k < len; ++k) {
            if (i + k >= n)
                return true;
            uint8_t c = p[i + k];
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
                return false;
        }
        multiByte = true;
        i += len;
    }
    return true;
}

bool textByte(uint8_t b)
{
    return (b >= 0x20 && b < 0x7F) || b == 0x09 || b == 0x0A || b == 0x0D;
}

/* BOM-less UTF-32 and UTF-16 by where the NUL bytes of Latin text fall. */
int nulPattern(const uint8_t* p, int32_t n, int width)
{
    int64_t units = n / width, big = 0, little = 0;
    if (units < 2)
        return -1;
    for (int64_t i = 0; i < units; ++i) {
        const uint8_t* u = p + i * width;
        bool highZero = true, lowZero = true;
        for (int k = 0; k < width - 1; ++k) {
            highZero = highZero && u[k] == 0;
            lowZero = lowZero && u[k + 1] == 0;
        }
        if (highZero && textByte(u[width - 1]))
            ++big;
        else if (lowZero && textByte(u[0]))
            ++little;
    }
    // Latin letters, digits and markup leave a NUL in one half of most
    // units, always the same half; data seldom does. In a sample of a few
    // units one such unit is chance: two are wanted (or all there are).
    const int64_t least = std::min<int64_t>(2, units);
    if (big >= least && big * 10 >= units * 3 && little * 10 <= big)
        return 1;
    if (little >= least && little * 10 >= units * 3 && big * 10 <= little)
        return 0;
    return -1;
}

/* BOM-less UTF-16 of text beyond Latin, whose units leave no NUL in one
 * half: Japanese, Chinese or Korean (kana, Han, Hangul), Russian, Greek,
 * Arabic, Hebrew, Thai or Devanagari lines. The code units of such a text
 * are letters of one script's block, with ASCII spaces, digits and marks
 * between them; read in the other byte order, or read as 8-bit pairs, the
 * same bytes fall into blocks text never mixes, private use, controls or
 * unassigned space. */
enum class Script {
    Neutral,
    Latin,
    EastAsian,
    Cyrillic,
    Greek,
    Hebrew,
    Arabic,
    Thai,
    Devanagari,
    Bad
};

Script scriptOf(uint32_t u)
{
    if (u == 0x09 || u == 0x0A || u == 0x0D)
        return Script::Neutral;
    if (u < 0x20 || (u >= 0x7F && u < 0xA0))
        return Script::Bad;
    if (u < 0x80)
        return ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') ? Script::Latin : Script::Neutral;
    if (u < 0xC0 || u == 0xD7 || u == 0xF7)
        return Script::Neutral;
    if (u < 0x250)
        return Script::Latin;
    if (u >= 0x370 && u <= 0x3FF)
        return Script::Greek;
    if (u >= 0x400 && u <= 0x52F)
        return Script::Cyrillic;
    if (u >= 0x591 && u <= 0x5F4)
        return Script::Hebrew;
    if ((u >= 0x600 && u <= 0x6FF) || (u >= 0x750 && u <= 0x77F))
        return Script::Arabic;
    if (u >= 0x900 && u <= 0x97F)
        return Script::Devanagari;
    if (u >= 0xE01 && u <= 0xE5B)
        return Script::Thai;
    // Joiners, direction marks, dashes, quotation marks, currency signs.
    if ((u >= 0x200C && u <= 0x2027) || (u >= 0x2030 && u <= 0x205E) ||
        (u >= 0x20A0 && u <= 0x20BF))
        return Script::Neutral;
    if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x3130 && u <= 0x318F) ||
        (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||
        (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xFF01 && u <= 0xFF9F))
        return Script::EastAsian;
    return Script::Bad;
}

/* How one byte order reads the sample: whether it is text of one script
 * (and which), its ASCII units (spaces, line ends, digits) and the
 * distinct high bytes of its letters, which vary little in a real text. */
struct Utf16Reading {
    bool text = false;
    Script script = Script::Neutral;
    int64_t ascii = 0;
    int highBytes = 0;
};

/* Whether the letters of a reading rise and fall in long runs, as the
 * samples of a sound wave do (a tone centred on U+3042 reads as kana);
 * in a text one letter seldom lies between its neighbours. Only readings
 * without an ASCII unit are judged: a text has spaces or line ends, and a
 * kana table, whose letters do run in order, has them too. */
class WaveCheck
{
public:
    void add(uint32_t u)
    {
        if (have_ >= 2) {
            const int64_t d1 = int64_t(prev_) - int64_t(before_), d2 = int64_t(u) - int64_t(prev_);
            ++triples_;
            if ((d1 > 0 && d2 > 0) || (d1 < 0 && d2 < 0))
                ++runs_;
        }
        before_ = prev_;
        prev_ = u;
        have_ = have_ < 2 ? have_ + 1 : 2;
    }
    void gap() { have_ = 0; }
    bool wave() const { return triples_ >= 16 && runs_ * 4 >= triples_ * 3; }

private:
    uint32_t before_ = 0, prev_ = 0;
    int have_ = 0;
    int64_t triples_ = 0, runs_ = 0;
};

Utf16Reading readUtf16(const uint8_t* p, int32_t n, bool big)
{
    Utf16Reading r;
    const int64_t units = n / 2;
    Script script = Script::Neutral;
    int64_t letters = 0, own = 0, frequent = 0;
    std::bitset<256> high;
    WaveCheck wave;
    for (int64_t i = 0; i < units; ++i) {
        const uint8_t* b = p + 2 * i;
        uint32_t u = big ? (uint32_t(b[0]) << 8 | b[1]) : (uint32_t(b[1]) << 8 | b[0]);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A surrogate pair (an emoji, a rare Han character) is a mark
            // between the words; a pair cut by the end of the sample too.
            if (i + 1 == units)
                break;
            const uint8_t* c = b + 2;
            const uint32_t v = big ? (uint32_t(c[0]) << 8 | c[1]) : (uint32_t(c[1]) << 8 | c[0]);
            if (v < 0xDC00 || v > 0xDFFF)
                return r;
            ++i;
            wave.gap();
            continue;
        }
        const Script s = scriptOf(u);
        if (s == Script::Bad)
            return r;
        if (u < 0x80 && s == Script::Neutral)
            ++r.ascii;
        if (s == Script::Neutral || s == Script::Latin) {
            letters += s == Script::Latin;
            wave.gap();
            continue;
        }
        if (script != Script::Neutral && s != script)
            return r; // two scripts beyond Latin
        script = s;
        ++own;
        high.set(u >> 8);
        wave.add(u);
        // The East Asian blocks are a third of the code space: most of a
        // text's characters there are kana, marks or frequent Han and
        // Hangul, few of random data's.
        if (s == Script::EastAsian &&
            (u < 0x3100 || u >= 0xFF00 || commonHan().contains(static_cast<UChar32>(u)) ||
             commonHangul().contains(static_cast<UChar32>(u))))
            ++frequent;
    }
    // Letters of the script carry the text; a stray one among Latin words
    // does not make UTF-16 of them.
    // A few letters are all frequent ones in a text; random pairs of bytes
    // seldom give even one.
    const bool frequentEnough = own < 6 ? frequent == own : frequent * 2 >= own;
    r.text = own >= 3 && own * 2 >= letters && own * 4 >= units &&
             (script != Script::EastAsian || frequentEnough) && !(r.ascii == 0 && wave.wave());
    r.script = script;
    r.highBytes = static_cast<int>(high.count());
    return r;
}

/* The byte order in which the sample is such a text (order -1 for none),
 * with its script and its count of units. Where both orders read as text
 * the one with more ASCII units (spaces and line ends come out as 0x2000
 * and 0x0A00 the other way round) wins, then the one whose letters share
 * fewer high bytes (kana are all 0x30xx; the same bytes the other way
 * round spread over the Hangul block). */
struct Utf16Guess {
    int order = -1;
    Script script = Script::Neutral;
    int64_t units = 0;
};

Utf16Guess scriptPattern(const uint8_t* p, int32_t n)
{
    Utf16Guess g;
    // A sample of an odd length (a file with a stray byte, a window cut
    // inside a unit) is read as far as its units are whole.
    n &= ~1;
    if (n < 4)
        return g;
    g.units = n / 2;
    const Utf16Reading be = readUtf16(p, n, true), le = readUtf16(p, n, false);
    if (be.text != le.text)
        g.order = be.text ? 1 : 0;
    else if (!be.text)
        g.order = -1;
    else if (be.ascii != le.ascii)
        g.order = be.ascii > le.ascii ? 1 : 0;
    else if (be.highBytes != le.highBytes)
        g.order = be.highBytes < le.highBytes ? 1 : 0;
    if (g.order >= 0)
        g.script = g.order == 1 ? be.script : le.script;
    return g;
}

/* Bytes that rule windows-1252 out: NUL, the C0 controls but tab, line
 * ends, form feed, escape and the shifts of ISO-2022, DEL, and the five
 * bytes the code page leaves undefined. (Its dash, quotes, euro sign and
 * ellipsis stand in 0x80-0x9F: those bytes are text.) */
bool rulesOutWindows1252(const uint8_t* p, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t b = p[i];
        if ((b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D && b != 0x0C && b != 0x1B &&
             b != 0x0E && b != 0x0F) ||
            b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            return true;
    }
    return false;
}

/* Units enough for a reading as UTF-16 to outweigh a clean 8-bit one: a
 * handful of byte pairs reads as some script by chance. */
constexpr int64_t kManyUnits = 32;

bool hasEscape(const uint8_t* p, int32_t n, const char* seq)
{
    size_t len = std::strlen(seq);
    for (int32_t i = 0; i + 1 + static_cast<int64_t>(len) <= n; ++i)
        if (p[i] == 0x1B && std::memcmp(p + i + 1, seq, len) == 0)
            return true;
    return false;
}

int answer(CCONV_ENCODE* rec, const char* name, int bigEndian, int result)
{
    std::memcpy(rec->Name, name, std::strlen(name) + 1);
    if (bigEndian >= 0)
        rec->BigEndian = bigEndian;
    return result;
}

int detect(CCONV_ENCODE* rec)
{
    const uint8_t* p = static_cast<const uint8_t*>(rec->Sample);
    int32_t n = rec->SampleLen;
    if (!p || n <= 0)
        return answer(rec, "unknown", -1, 0);

    if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF)
        return answer(rec, "ISO-10646-UCS-4", 1, 1);
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0)
        return answer(rec, "ISO-10646-UCS-4", 0, 1);
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return answer(rec, "UTF-8", 1, 1);
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        return answer(rec, "UTF-16", 1, 1);
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        return answer(rec, "UTF-16", 0, 1);
    if (rec->SkipBom) {
        // the caller knows of a two-byte mark we did not recognise: look past it
        if (n <= 2)
            return answer(rec, "unknown", -1, 0);
        p += 2;
        n -= 2;
    }

    int order = nulPattern(p, n, 4);
    if (order >= 0)
        return answer(rec, "ISO-10646-UCS-4", order, 1);
    order = nulPattern(p, n, 2);
    if (order >= 0)
        return answer(rec, "UTF-16", order, 1);
    // Bytes no 8-bit text holds and the units of one script: UTF-16 of a
    // text beyond Latin. Devanagari and Thai units put a tab or a shift-out
    // in every second byte, which no 8-bit text does either. Without such
    // bytes the 8-bit sets come first.
    const bool ruledOut = rulesOutWindows1252(p, n);
    const Utf16Guess utf16 = scriptPattern(p, n);
    if (utf16.order >= 0 &&
        (ruledOut || utf16.script == Script::Devanagari || utf16.script == Script::Thai))
        return answer(rec, "UTF-16", utf16.order, 1);

    int64_t high = 0, controls = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint8_t b = p[i];
        if (b >= 0x80)
            ++high;
        else if ((b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D && b != 0x0C && b != 0x1B &&
                  b != 0x0E && b != 0x0F) ||
                 b == 0x7F)
            ++controls;
    }
    // Text has hardly any control codes; binary data has many.
    if (controls * 50 > n)
        return answer(rec, "unknown", -1, 0);

    if (high == 0) {
        if (hasEscape(p, n, "$B") || hasEscape(p, n, "$@") || hasEscape(p, n, "$(D") ||
            hasEscape(p, n, "(J") || hasEscape(p, n, "(I"))
            return answer(rec, "ISO-2022-JP", 1, 1);
        if (hasEscape(p, n, "$)C"))
            return answer(rec, "ISO-2022-KR", 1, 1);
        if (hasEscape(p, n, "$)A") || hasEscape(p, n, "$)G") || hasEscape(p, n, "$)E"))
            return answer(rec, "ISO-2022-CN", 1, 1);
        return answer(rec, "US-ASCII", 1, 1);
    }

    bool multiByte = false;
    if (validUtf8(p, n, multiByte) && multiByte)
        return answer(rec, "UTF-8", 1, 1);
    // Windows-1252 reads the bytes cleanly: UTF-16 (Han or kana without a
    // space between them) only where its units are many, as the legacy
    // sets would read a handful of such units as some characters of theirs.
    if (utf16.order >= 0 && utf16.units >= kManyUnits)
        return answer(rec, "UTF-16", utf16.order, 1);

    const int lang = rec->Word4;
    const Candidate* best = nullptr;
    double bestScore = 0.3; // below this nothing reads like the language of a set
    const Candidate* own = nullptr;
    double ownScore = 0.0; // above this the set decodes the sample cleanly
    for (const Candidate& cand : kCandidates) {
        double score = scoreAs(cand, p, n);
        if (score > bestScore) {
            bestScore = score;
            best = &cand;
        }
        if (languageOf(lang, cand) && score > ownScore) {
            ownScore = score;
            own = &cand;
        }
    }
    if (own && !(best && bestScore > ownScore))
        return answer(rec, own->name, 1, 1);
    if (best)
        return answer(rec, best->name, 1, 1);
    return answer(rec, "unknown", -1, 0);
}

} // namespace

extern "C" int cconvChkEncode(CCONV_ENCODE* rec)
{
    if (!rec)
        return 0;
    try {
        return detect(rec);
    } catch (...) {
        return answer(rec, "unknown", -1, 0);
    }
}
