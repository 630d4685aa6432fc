// Generated file: do not edit by hand.
#include "ZtUtilNumbering.h"

namespace ZtCommonNS {

static const char16_t kArabic[] = u"أبتثجحخدذرزسشصضطظعغفقكلمنهوي";
static const char16_t kZodiac10[] = u"甲乙丙丁戊己庚辛壬癸";
static const char16_t kZodiac12[] = u"子丑寅卯辰巳午未申酉戌亥";
static const char16_t kAiueo_HIRAGANA[] = u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
static const char16_t kIroha_HIRAGANA[] = u"いろはにほへとちりぬるをわかよたれそつねならむうゐのおくやまけふこえてあさきゆめみしゑひもせす";
static const char16_t kAiueo_KATAKANA[] = u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン";
static const char16_t kIroha_KATAKANA[] = u"イロハニホヘトチリヌルヲワカヨタレソツネナラムウヰノオクヤマケフコエテアサキユメミシヱヒモセス";
static const char16_t kAiueo_HALFWIDTH[] = u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ";
static const char16_t kIroha_HALFWIDTH[] = u"ｲﾛﾊﾆﾎﾍﾄﾁﾘﾇﾙｦﾜｶﾖﾀﾚｿﾂﾈﾅﾗﾑｳﾉｵｸﾔﾏｹﾌｺｴﾃｱｻｷﾕﾒﾐｼﾋﾓｾｽ";
static const char16_t kHangul_CHOSUNG[] = u"ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎ";
static const char16_t kHangul_GANADA[] = u"가나다라마바사아자차카타파하";

const FixedAlphabet s_Arabic = {kArabic, 28};
const FixedAlphabet s_Zodiac10 = {kZodiac10, 10};
const FixedAlphabet s_Zodiac12 = {kZodiac12, 12};
const FixedAlphabet s_Aiueo_HIRAGANA = {kAiueo_HIRAGANA, 46};
const FixedAlphabet s_Iroha_HIRAGANA = {kIroha_HIRAGANA, 47};
const FixedAlphabet s_Aiueo_KATAKANA = {kAiueo_KATAKANA, 46};
const FixedAlphabet s_Iroha_KATAKANA = {kIroha_KATAKANA, 47};
const FixedAlphabet s_Aiueo_HALFWIDTH = {kAiueo_HALFWIDTH, 46};
const FixedAlphabet s_Iroha_HALFWIDTH = {kIroha_HALFWIDTH, 45};
const FixedAlphabet s_Hangul_CHOSUNG = {kHangul_CHOSUNG, 14};
const FixedAlphabet s_Hangul_GANADA = {kHangul_GANADA, 14};

const FixedAlphabet s_upperDanish = {u"ABCDEFGHIJKLMNOPQRSTUVWXYZÆØÅ", 29};
const FixedAlphabet s_lowerDanish = {u"abcdefghijklmnopqrstuvwxyzæøå", 29};
const FixedAlphabet s_upperGreek = {u"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ", 24};
const FixedAlphabet s_lowerGreek = {u"αβγδεζηθικλμνξοπρστυφχψω", 24};
const FixedAlphabet s_upperRussian = {u"АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЩЫЭЮЯ", 29};
const FixedAlphabet s_lowerRussian = {u"абвгдежзиклмнопрстуфхцчшщыэюя", 29};

const LanguageAlphabet kLanguageAlphabets[kLanguageAlphabetCount] = {
    {"de", ALPHABET_LATIN, nullptr, u"abcdefghijklmnopqrstuvwxyzß"},
    {"it", ALPHABET_LATIN, u"ABCDEFGHILMNOPQRSTUVZ", u"abcdefghilmnopqrstuvz"},
    {"fi", ALPHABET_LATIN, u"ADEGHIJKLMNOPRSTUVYÄÖ", u"adeghijklmnoprstuvyäö"},
    {"da", ALPHABET_LATIN, u"ABCDEFGHIJKLMNOPQRSTUVWXYZÆØÅ", u"abcdefghijklmnopqrstuvwxyzæøå"},
    {"no", ALPHABET_LATIN, u"ABCDEFGHIJKLMNOPQRSTUVWXYZÆØÅ", u"abcdefghijklmnopqrstuvwxyzæøå"},
    {"sv", ALPHABET_LATIN, u"ABCDEFGHIJKLMNOPQRSTUVWXYZÅÄÖ", u"abcdefghijklmnopqrstuvwxyzåäö"},
    {"nl", ALPHABET_LATIN, u"ABCDEFGHIJKLMNOPQRSTUVWXYĲZ", u"abcdefghijklmnopqrstuvwxyĳz"},
    {"hu", ALPHABET_LATIN, u"AÁBCDEÉFGHIÍJKLMNOÓÖŐPRSTUÚÜŰVZ", u"aábcdeéfghiíjklmnoóöőprstuúüűvz"},
    {"et", ALPHABET_LATIN, u"ABCDEFGHIJKLMNOPQRSŠZŽTUVWÕÄÖÜXY", u"abcdefghijklmnopqrsšzžtuvwõäöüxy"},
    {"es", ALPHABET_LATIN, u"ABCDEFGHIJKLMNÑOPQRSTUVWXYZ", u"abcdefghijklmnñopqrstuvwxyz"},
    {"pl", ALPHABET_LATIN, u"AĄBCĆDEĘFGHIJKLŁMNŃOÓPRSŚTUWYZŹŻ", u"aąbcćdeęfghijklłmnńoóprsśtuwyzźż"},
    {"cs", ALPHABET_LATIN, u"AÁBCČDĎEÉĚFGHIÍJKLMNŃOÓPQRŘSŚTŤUÚŮVWXYÝZŽ", u"aábcčdďeéěfghiíjklmnńoópqrřsśtťuúůvwxyýzž"},
    {"sk", ALPHABET_LATIN, u"AÁÄBCČDĎEÉFGHIÍJKLĹĽMNŃOÓÔPQRSŚTŤUÚVWXYÝZŽ", u"aáäbcčdďeéfghiíjklĺľmnńoóôpqrsśtťuúvwxyýzž"},
    {"sl", ALPHABET_LATIN, u"ABCČDEFGHIJKLMNOPRSŚTUVZŽ", u"abcčdefghijklmnoprsśtuvzž"},
    {"lt", ALPHABET_LATIN, u"AĄBCČDEĘĖFGHIĮYJKLMNOPRSŚTUŲŪVZŽ", u"aąbcčdeęėfghiįyjklmnoprsśtuųūvzž"},
    {"tr", ALPHABET_LATIN, u"ABCÇDEFGĞHIİJKLMNOÖPRSŞTUÜVYZ", u"abcçdefgğhıijklmnoöprsştuüvyz"},
    {"is", ALPHABET_LATIN, u"AÁBCDÐEÉFGHIÍJKLMNOÓPRSTUÚVXYÝZÞÆÖ", u"aábcdðeéfghiíjklmnoóprstuúvxyýzþæö"},
    {"eo", ALPHABET_LATIN, u"ABCĈDEFGĜHĤIJĴKLMNOPRSŜTUŬVZ", u"abcĉdefgĝhĥijĵklmnoprsŝtuŭvz"},
    {"ro", ALPHABET_LATIN, u"AĂÂBCDEFGHIÎJKLMNOPRSŞTŢUVXZ", u"aăâbcdefghiîjklmnoprsştţuvxz"},
    {"ga", ALPHABET_LATIN, u"ABCDEFGHILMNOPRSTU", u"abcdefghilmnoprstu"},
    {"lv", ALPHABET_LATIN, u"AĀBCČDEĒFGĢHIĪJKĶLĻMNŅOPRSŠTUŪVZŽ", u"aābcčdeēfgģhiījkķlļmnņoprsštuūvzž"},
    {"sq", ALPHABET_LATIN, u"ABCÇDEËFGHIJKLMNOPQRSTUVXYZ", u"abcçdeëfghijklmnopqrstuvxyz"},
    {"eu", ALPHABET_LATIN, u"ABCDEFGHIJKLMNÑOPQRSTUVWXYZ", u"abcdefghijklmnñopqrstuvwxyz"},
    {"mt", ALPHABET_LATIN, u"ABĊDEFĠGHĦIJKLMNOPQRSTUVWXŻZ", u"abċdefġghħijklmnopqrstuvwxżz"},
    {"vi", ALPHABET_LATIN, u"AĂÂBCDĐEÊGHIKLMNOÔƠPQRSTUƯVXY", u"aăâbcdđeêghiklmnoôơpqrstuưvxy"},
    {"el", ALPHABET_GREEK, u"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ", u"αβγδεζηθικλμνξοπρστυφχψω"},
    {"ru", ALPHABET_CYRILLIC, u"АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЩЫЭЮЯ", u"абвгдежзиклмнопрстуфхцчшщыэюя"},
    {"uk", ALPHABET_CYRILLIC, u"АБВГЃДЕЄЖЗИІЇКЛМНОПРСТУФХЦЧШЩЮЯЬ", u"абвгѓдеєжзиіїклмнопрстуфхцчшщюяь"},
    {"bg", ALPHABET_CYRILLIC, u"АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЩЪЬЮЯ", u"абвгдежзиклмнопрстуфхцчшщъьюя"},
    {"sr", ALPHABET_CYRILLIC, u"АБВГДЂЕЖЗИЈКЛЉМНЊОПРСТЋУФХЦЧЏШ", u"абвгдђежзијклљмнњопрстћуфхцчџш"},
    {"mk", ALPHABET_CYRILLIC, u"АБВГДЃЕЖЗЅИЈКЛЉМНЊОПРСТЌУФХЦЧЏШ", u"абвгдѓежзѕијклљмнњопрстќуфхцчџш"},
    {"be", ALPHABET_CYRILLIC, u"АБВГДЕЖЗІКЛМНОПРСТУФХЦЧШЫЬЭЮЯ", u"абвгдежзіклмнопрстуфхцчшыьэюя"},
    {"tg", ALPHABET_CYRILLIC, u"АБВГДЕЖЗИКЛМНОПРСТУФХЧШЪЬЭЮЯҒӢҚӮҲҶ", u"абвгдежзиклмнопрстуфхчшъьэюяғӣқӯҳҷ"},
    {"uz", ALPHABET_CYRILLIC, u"АБВГДЕЖЗИКЛМНОПРСТУФХЧШЪЭЮЯҚҒҲ", u"абвгдежзиклмнопрстуфхчшъэюяқғҳ"},
};

} // namespace ZtCommonNS
