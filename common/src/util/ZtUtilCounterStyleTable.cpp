// Generated file: do not edit by hand.
#include "ZtUtilCounterStyleTable.h"

#include <climits>

namespace ZtCommonNS {

namespace {

const char16_t* const kSymbols0[] = {u"ሀ", u"ለ", u"ሐ", u"መ", u"ረ", u"ሰ", u"በ", u"ተ", u"ነ", u"አ", u"ከ", u"ወ", u"ዐ", u"የ", u"ደ", u"ዸ", u"ገ", u"ጸ", u"ፈ", nullptr};
const char16_t* const kSymbols1[] = {u"ሀ", u"ለ", u"ሐ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"ቐ", u"በ", u"ቨ", u"ተ", u"ቸ", u"ነ", u"ኘ", u"ጀ", u"ገ", u"ጘ", u"ጠ", u"ጨ", u"ጰ", u"ጸ", u"ፈ", u"ፐ", nullptr};
const AdditiveTupleDef kTuples0[] = {{9000, u"௯௲"}, {8000, u"௮௲"}, {7000, u"௭௲"}, {6000, u"௬௲"}, {5000, u"௫௲"}, {4000, u"௪௲"}, {3000, u"௩௲"}, {2000, u"௨௲"}, {1000, u"௲"}, {900, u"௯௱"}, {800, u"௮௱"}, {700, u"௭௱"}, {600, u"௬௱"}, {500, u"௫௱"}, {400, u"௪௱"}, {300, u"௩௱"}, {200, u"௨௱"}, {100, u"௱"}, {90, u"௯௰"}, {80, u"௮௰"}, {70, u"௭௰"}, {60, u"௬௰"}, {50, u"௫௰"}, {40, u"௪௰"}, {30, u"௩௰"}, {20, u"௨௰"}, {10, u"௰"}, {9, u"௯"}, {8, u"௮"}, {7, u"௭"}, {6, u"௬"}, {5, u"௫"}, {4, u"௪"}, {3, u"௩"}, {2, u"௨"}, {1, u"௧"}};
const char16_t* const kSymbols2[] = {u"٠", u"١", u"٢", u"٣", u"٤", u"٥", u"٦", u"٧", u"٨", u"٩", nullptr};
const char16_t* const kSymbols3[] = {u"ሀ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"በ", u"ቨ", u"ተ", u"ቸ", u"ነ", u"ጀ", u"ገ", u"ጨ", u"ፀ", u"ፐ", nullptr};
const AdditiveTupleDef kTuples1[] = {{9000, u"Ք"}, {8000, u"Փ"}, {7000, u"Ւ"}, {6000, u"Ց"}, {5000, u"Ր"}, {4000, u"Տ"}, {3000, u"Վ"}, {2000, u"Ս"}, {1000, u"Ռ"}, {900, u"Ջ"}, {800, u"Պ"}, {700, u"Չ"}, {600, u"Ո"}, {500, u"Շ"}, {400, u"Ն"}, {300, u"Յ"}, {200, u"Մ"}, {100, u"Ճ"}, {90, u"Ղ"}, {80, u"Ձ"}, {70, u"Հ"}, {60, u"Կ"}, {50, u"Ծ"}, {40, u"Խ"}, {30, u"Լ"}, {20, u"Ի"}, {10, u"Ժ"}, {9, u"Թ"}, {8, u"Ը"}, {7, u"Է"}, {6, u"Զ"}, {5, u"Ե"}, {4, u"Դ"}, {3, u"Գ"}, {2, u"Բ"}, {1, u"Ա"}};
const char16_t* const kSymbols4[] = {u"০", u"১", u"২", u"৩", u"৪", u"৫", u"৬", u"৭", u"৮", u"৯", nullptr};
const char16_t* const kSymbols5[] = {u"0", u"1", nullptr};
const char16_t* const kSymbols6[] = {u"ሀ", u"ለ", u"ሐ", u"መ", u"ሰ", u"ሸ", u"ረ", u"ቀ", u"ቐ", u"በ", u"ተ", u"ነ", u"ጀ", u"ገ", u"ጘ", u"ጠ", u"ጨ", u"ፈ", u"ቸ", u"ኘ", u"ጸ", u"ጰ", u"ፐ", nullptr};
const char16_t* const kSymbols7[] = {u"◽", nullptr};
const char16_t* const kSymbols8[] = {u"០", u"១", u"២", u"៣", u"៤", u"៥", u"៦", u"៧", u"៨", u"៩", nullptr};
const char16_t* const kSymbols9[] = {u"✓", nullptr};
const char16_t* const kSymbols10[] = {u"◦", nullptr};
const char16_t* const kSymbols11[] = {u"⓪", u"①", u"②", u"③", u"④", u"⑤", u"⑥", u"⑦", u"⑧", u"⑨", u"⑩", u"⑪", u"⑫", u"⑬", u"⑭", u"⑮", u"⑯", u"⑰", u"⑱", u"⑲", u"⑳", u"㉑", u"㉒", u"㉓", u"㉔", u"㉕", u"㉖", u"㉗", u"㉘", u"㉙", u"㉚", u"㉛", u"㉜", u"㉝", u"㉞", u"㉟", u"㊱", u"㊲", u"㊳", u"㊴", u"㊵", u"㊶", u"㊷", u"㊸", u"㊹", u"㊺", u"㊻", u"㊼", u"㊽", u"㊾", u"㊿", nullptr};
const char16_t* const kSymbols12[] = {u"㊀", u"㊁", u"㊂", u"㊃", u"㊄", u"㊅", u"㊆", u"㊇", u"㊈", u"㊉", nullptr};
const char16_t* const kSymbols13[] = {u"㋐", u"㋑", u"㋒", u"㋓", u"㋔", u"㋕", u"㋖", u"㋗", u"㋘", u"㋙", u"㋚", u"㋛", u"㋜", u"㋝", u"㋞", u"㋟", u"㋠", u"㋡", u"㋢", u"㋣", u"㋤", u"㋥", u"㋦", u"㋧", u"㋨", u"㋩", u"㋪", u"㋫", u"㋬", u"㋭", u"㋮", u"㋯", u"㋰", u"㋱", u"㋲", u"㋳", u"㋴", u"㋵", u"㋶", u"㋷", u"㋸", u"㋹", u"㋺", u"㋻", u"㋼", u"㋽", u"㋾", nullptr};
const char16_t* const kSymbols14[] = {u"㉠", u"㉡", u"㉢", u"㉣", u"㉤", u"㉥", u"㉦", u"㉧", u"㉨", u"㉩", u"㉪", u"㉫", u"㉬", u"㉭", nullptr};
const char16_t* const kSymbols15[] = {u"㉮", u"㉯", u"㉰", u"㉱", u"㉲", u"㉳", u"㉴", u"㉵", u"㉶", u"㉷", u"㉸", u"㉹", u"㉺", u"㉻", nullptr};
const char16_t* const kSymbols16[] = {u"ⓐ", u"ⓑ", u"ⓒ", u"ⓓ", u"ⓔ", u"ⓕ", u"ⓖ", u"ⓗ", u"ⓘ", u"ⓙ", u"ⓚ", u"ⓛ", u"ⓜ", u"ⓝ", u"ⓞ", u"ⓟ", u"ⓠ", u"ⓡ", u"ⓢ", u"ⓣ", u"ⓤ", u"ⓥ", u"ⓦ", u"ⓧ", u"ⓨ", u"ⓩ", nullptr};
const char16_t* const kSymbols17[] = {u"Ⓐ", u"Ⓑ", u"Ⓒ", u"Ⓓ", u"Ⓔ", u"Ⓕ", u"Ⓖ", u"Ⓗ", u"Ⓘ", u"Ⓙ", u"Ⓚ", u"Ⓛ", u"Ⓜ", u"Ⓝ", u"Ⓞ", u"Ⓟ", u"Ⓠ", u"Ⓡ", u"Ⓢ", u"Ⓣ", u"Ⓤ", u"Ⓥ", u"Ⓦ", u"Ⓧ", u"Ⓨ", u"Ⓩ", nullptr};
const char16_t* const kSymbols18[] = {u"〇", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", nullptr};
const char16_t* const kSymbols19[] = {u"子", u"丑", u"寅", u"卯", u"辰", u"巳", u"午", u"未", u"申", u"酉", u"戌", u"亥", nullptr};
const char16_t* const kSymbols20[] = {u"甲", u"乙", u"丙", u"丁", u"戊", u"己", u"庚", u"辛", u"壬", u"癸", nullptr};
const char16_t* const kSymbols21[] = {u"零", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", u"十", u"百", u"千", nullptr};
const char16_t* const kSymbols22[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", nullptr};
const char16_t* const kSymbols23[] = {u"-09", u"-08", u"-07", u"-06", u"-05", u"-04", u"-03", u"-02", u"-01", u"00", u"01", u"02", u"03", u"04", u"05", u"06", u"07", u"08", u"09", nullptr};
const char16_t* const kSymbols24[] = {u"०", u"१", u"२", u"३", u"४", u"५", u"६", u"७", u"८", u"९", nullptr};
const char16_t* const kSymbols25[] = {u"♦", nullptr};
const char16_t* const kSymbols26[] = {u"•", nullptr};
const char16_t* const kSymbols27[] = {u"ሀ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ተ", u"ቸ", u"ነ", u"ኘ", u"ጀ", u"ገ", u"ጠ", u"ጨ", u"ጸ", u"ፀ", u"ፈ", nullptr};
const char16_t* const kSymbols28[] = {u"⒈", u"⒉", u"⒊", u"⒋", u"⒌", u"⒍", u"⒎", u"⒏", u"⒐", u"⒑", u"⒒", u"⒓", u"⒔", u"⒕", u"⒖", u"⒗", u"⒘", u"⒙", u"⒚", u"⒛", nullptr};
const char16_t* const kSymbols29[] = {u"⓵", u"⓶", u"⓷", u"⓸", u"⓹", u"⓺", u"⓻", u"⓼", u"⓽", u"⓾", nullptr};
const char16_t* const kSymbols30[] = {u"❶", u"❷", u"❸", u"❹", u"❺", u"❻", u"❼", u"❽", u"❾", u"❿", u"⓫", u"⓬", u"⓭", u"⓮", u"⓯", u"⓰", u"⓱", u"⓲", u"⓳", u"⓴", nullptr};
const char16_t* const kSymbols31[] = {u"０", u"１", u"２", u"３", u"４", u"５", u"６", u"７", u"８", u"９", nullptr};
const char16_t* const kSymbols32[] = {u"ａ", u"ｂ", u"ｃ", u"ｄ", u"ｅ", u"ｆ", u"ｇ", u"ｈ", u"ｉ", u"ｊ", u"ｋ", u"ｌ", u"ｍ", u"ｎ", u"ｏ", u"ｐ", u"ｑ", u"ｒ", u"ｓ", u"ｔ", u"ｕ", u"ｖ", u"ｗ", u"ｘ", u"ｙ", u"ｚ", nullptr};
const char16_t* const kSymbols33[] = {u"ⅰ", u"ⅱ", u"ⅲ", u"ⅳ", u"ⅴ", u"ⅵ", u"ⅶ", u"ⅷ", u"ⅸ", u"ⅹ", u"ⅺ", u"ⅻ", nullptr};
const char16_t* const kSymbols34[] = {u"Ａ", u"Ｂ", u"Ｃ", u"Ｄ", u"Ｅ", u"Ｆ", u"Ｇ", u"Ｈ", u"Ｉ", u"Ｊ", u"Ｋ", u"Ｌ", u"Ｍ", u"Ｎ", u"Ｏ", u"Ｐ", u"Ｑ", u"Ｒ", u"Ｓ", u"Ｔ", u"Ｕ", u"Ｖ", u"Ｗ", u"Ｘ", u"Ｙ", u"Ｚ", nullptr};
const char16_t* const kSymbols35[] = {u"Ⅰ", u"Ⅱ", u"Ⅲ", u"Ⅳ", u"Ⅴ", u"Ⅵ", u"Ⅶ", u"Ⅷ", u"Ⅸ", u"Ⅹ", u"Ⅺ", u"Ⅻ", nullptr};
const char16_t* const kSymbols36[] = {u"ሀ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ተ", u"ቸ", u"ነ", u"ጀ", u"ገ", u"ጠ", u"ጨ", u"ጰ", u"ጸ", u"ፈ", u"ፐ", nullptr};
const AdditiveTupleDef kTuples2[] = {{10000, u"ჵ"}, {9000, u"ჰ"}, {8000, u"ჯ"}, {7000, u"ჴ"}, {6000, u"ხ"}, {5000, u"ჭ"}, {4000, u"წ"}, {3000, u"ძ"}, {2000, u"ც"}, {1000, u"ჩ"}, {900, u"შ"}, {800, u"ყ"}, {700, u"ღ"}, {600, u"ქ"}, {500, u"ფ"}, {400, u"ჳ"}, {300, u"ტ"}, {200, u"ს"}, {100, u"რ"}, {90, u"ჟ"}, {80, u"პ"}, {70, u"ო"}, {60, u"ჲ"}, {50, u"ნ"}, {40, u"მ"}, {30, u"ლ"}, {20, u"კ"}, {10, u"ი"}, {9, u"თ"}, {8, u"ჱ"}, {7, u"ზ"}, {6, u"ვ"}, {5, u"ე"}, {4, u"დ"}, {3, u"გ"}, {2, u"ბ"}, {1, u"ა"}};
const AdditiveTupleDef kTuples3[] = {{900, u"ϡ"}, {800, u"ω"}, {700, u"ψ"}, {600, u"χ"}, {500, u"φ"}, {400, u"υ"}, {300, u"τ"}, {200, u"σ"}, {100, u"ρ"}, {90, u"ϟ"}, {80, u"π"}, {70, u"ο"}, {60, u"ξ"}, {50, u"ν"}, {40, u"μ"}, {30, u"λ"}, {20, u"κ"}, {10, u"ι"}, {9, u"θ"}, {8, u"η"}, {7, u"ζ"}, {6, u"στ"}, {5, u"ε"}, {4, u"δ"}, {3, u"γ"}, {2, u"β"}, {1, u"α"}};
const char16_t* const kSymbols37[] = {u"૦", u"૧", u"૨", u"૩", u"૪", u"૫", u"૬", u"૭", u"૮", u"૯", nullptr};
const char16_t* const kSymbols38[] = {u"ሀ", u"ሐ", u"ለ", u"ሐ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ቨ", u"ተ", u"ቸ", u"ነ", u"ኘ", u"ገ", u"ጨ", u"ጰ", u"ፀ", u"ፐ", nullptr};
const char16_t* const kSymbols39[] = {u"੦", u"੧", u"੨", u"੩", u"੪", u"੫", u"੬", u"੭", u"੮", u"੯", nullptr};
const char16_t* const kSymbols40[] = {u"ሀ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ተ", u"ቸ", u"ነ", u"ጀ", u"ገ", u"ጠ", u"ጨ", u"ጰ", u"ፈ", u"ፐ", nullptr};
const char16_t* const kSymbols41[] = {u"ሐ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ተ", u"ቸ", u"ነ", u"ኘ", u"ጀ", u"ገ", u"ጠ", u"ጨ", u"ፈ", nullptr};
const AdditiveTupleDef kTuples4[] = {{10000, u"י׳"}, {9000, u"ט׳"}, {8000, u"ח׳"}, {7000, u"ז׳"}, {6000, u"ו׳"}, {5000, u"ה׳"}, {4000, u"ד׳"}, {3000, u"ג׳"}, {2000, u"ב׳"}, {1000, u"א׳"}, {400, u"ת"}, {300, u"ש"}, {200, u"ר"}, {100, u"ק"}, {90, u"צ"}, {80, u"פ"}, {70, u"ע"}, {60, u"ס"}, {50, u"נ"}, {40, u"מ"}, {30, u"ל"}, {20, u"כ"}, {19, u"יט"}, {18, u"יח"}, {17, u"יז"}, {16, u"טז"}, {15, u"טו"}, {10, u"י"}, {9, u"ט"}, {8, u"ח"}, {7, u"ז"}, {6, u"ו"}, {5, u"ה"}, {4, u"ד"}, {3, u"ג"}, {2, u"ב"}, {1, u"א"}};
const char16_t* const kSymbols42[] = {u"क", u"ख", u"ग", u"घ", u"ङ", u"च", u"छ", u"ज", u"झ", u"ञ", u"ट", u"ठ", u"ड", u"ढ", u"ण", u"त", u"थ", u"द", u"ध", u"न", u"प", u"फ", u"ब", u"भ", u"म", u"य", u"र", u"ल", u"व", u"श", u"ष", u"स", u"ह", nullptr};
const char16_t* const kSymbols43[] = {u"あ", u"い", u"う", u"え", u"お", u"か", u"き", u"く", u"け", u"こ", u"さ", u"し", u"す", u"せ", u"そ", u"た", u"ち", u"つ", u"て", u"と", u"な", u"に", u"ぬ", u"ね", u"の", u"は", u"ひ", u"ふ", u"へ", u"ほ", u"ま", u"み", u"む", u"め", u"も", u"や", u"ゆ", u"よ", u"ら", u"り", u"る", u"れ", u"ろ", u"わ", u"ゐ", u"ゑ", u"を", u"ん", nullptr};
const char16_t* const kSymbols44[] = {u"い", u"ろ", u"は", u"に", u"ほ", u"へ", u"と", u"ち", u"り", u"ぬ", u"る", u"を", u"わ", u"か", u"よ", u"た", u"れ", u"そ", u"つ", u"ね", u"な", u"ら", u"む", u"う", u"ゐ", u"の", u"お", u"く", u"や", u"ま", u"け", u"ふ", u"こ", u"え", u"て", u"あ", u"さ", u"き", u"ゆ", u"め", u"み", u"し", u"ゑ", u"ひ", u"も", u"せ", u"す", nullptr};
const char16_t* const kSymbols45[] = {u"⁃", nullptr};
const AdditiveTupleDef kTuples5[] = {{9000, u"九阡"}, {8000, u"八阡"}, {7000, u"七阡"}, {6000, u"六阡"}, {5000, u"伍阡"}, {4000, u"四阡"}, {3000, u"参阡"}, {2000, u"弐阡"}, {1000, u"壱阡"}, {900, u"九百"}, {800, u"八百"}, {700, u"七百"}, {600, u"六百"}, {500, u"伍百"}, {400, u"四百"}, {300, u"参百"}, {200, u"弐百"}, {100, u"壱百"}, {90, u"九拾"}, {80, u"八拾"}, {70, u"七拾"}, {60, u"六拾"}, {50, u"伍拾"}, {40, u"四拾"}, {30, u"参拾"}, {20, u"弐拾"}, {10, u"壱拾"}, {9, u"九"}, {8, u"八"}, {7, u"七"}, {6, u"六"}, {5, u"伍"}, {4, u"四"}, {3, u"参"}, {2, u"弐"}, {1, u"壱"}, {0, u"零"}};
const AdditiveTupleDef kTuples6[] = {{9000, u"九千"}, {8000, u"八千"}, {7000, u"七千"}, {6000, u"六千"}, {5000, u"五千"}, {4000, u"四千"}, {3000, u"三千"}, {2000, u"二千"}, {1000, u"千"}, {900, u"九百"}, {800, u"八百"}, {700, u"七百"}, {600, u"六百"}, {500, u"五百"}, {400, u"四百"}, {300, u"三百"}, {200, u"二百"}, {100, u"百"}, {90, u"九十"}, {80, u"八十"}, {70, u"七十"}, {60, u"六十"}, {50, u"五十"}, {40, u"四十"}, {30, u"三十"}, {20, u"二十"}, {10, u"十"}, {9, u"九"}, {8, u"八"}, {7, u"七"}, {6, u"六"}, {5, u"五"}, {4, u"四"}, {3, u"三"}, {2, u"二"}, {1, u"一"}, {0, u"〇"}};
const char16_t* const kSymbols46[] = {u"ሀ", u"ለ", u"ሐ", u"መ", u"ሠ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ተ", u"ቸ", u"ኀ", u"ነ", u"ጀ", u"ገ", u"ጠ", u"ጨ", u"ጰ", u"ፈ", u"ፐ", nullptr};
const char16_t* const kSymbols47[] = {u"೦", u"೧", u"೨", u"೩", u"೪", u"೫", u"೬", u"೭", u"೮", u"೯", nullptr};
const char16_t* const kSymbols48[] = {u"〇", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", u"十", u"百", u"千", u"万", u"億", u"兆", u"京", u"垓", u"𥝱", u"穣", u"溝", u"澗", u"正", u"載", u"極", nullptr};
const char16_t* const kSymbols49[] = {u"ア", u"イ", u"ウ", u"エ", u"オ", u"カ", u"キ", u"ク", u"ケ", u"コ", u"サ", u"シ", u"ス", u"セ", u"ソ", u"タ", u"チ", u"ツ", u"テ", u"ト", u"ナ", u"ニ", u"ヌ", u"ネ", u"ノ", u"ハ", u"ヒ", u"フ", u"ヘ", u"ホ", u"マ", u"ミ", u"ム", u"メ", u"モ", u"ヤ", u"ユ", u"ヨ", u"ラ", u"リ", u"ル", u"レ", u"ロ", u"ワ", u"ヰ", u"ヱ", u"ヲ", u"ン", nullptr};
const char16_t* const kSymbols50[] = {u"イ", u"ロ", u"ハ", u"ニ", u"ホ", u"ヘ", u"ト", u"チ", u"リ", u"ヌ", u"ル", u"ヲ", u"ワ", u"カ", u"ヨ", u"タ", u"レ", u"ソ", u"ツ", u"ネ", u"ナ", u"ラ", u"ム", u"ウ", u"ヰ", u"ノ", u"オ", u"ク", u"ヤ", u"マ", u"ケ", u"フ", u"コ", u"エ", u"テ", u"ア", u"サ", u"キ", u"ユ", u"メ", u"ミ", u"シ", u"ヱ", u"ヒ", u"モ", u"セ", u"ス", nullptr};
const char16_t* const kSymbols51[] = {u"ሀ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ቨ", u"ተ", u"ቸ", u"ነ", u"ጀ", u"ገ", u"ጠ", u"ጨ", u"ጰ", u"ፈ", nullptr};
const char16_t* const kSymbols52[] = {u"ក", u"ខ", u"គ", u"ឃ", u"ង", u"ច", u"ឆ", u"ជ", u"ឈ", u"ញ", u"ដ", u"ឋ", u"ឌ", u"ឍ", u"ណ", u"ត", u"ថ", u"ទ", u"ធ", u"ន", u"ប", u"ផ", u"ព", u"ភ", u"ម", u"យ", u"រ", u"ល", u"វ", u"ស", u"ហ", u"ឡ", u"អ", nullptr};
const char16_t* const kSymbols53[] = {u"ሀ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ተ", u"ቸ", u"ነ", u"ኘ", u"ጀ", u"ፈ", u"ፐ", nullptr};
const char16_t* const kSymbols54[] = {u"ㄱ", u"ㄴ", u"ㄷ", u"ㄹ", u"ㅁ", u"ㅂ", u"ㅅ", u"ㅇ", u"ㅈ", u"ㅊ", u"ㅋ", u"ㅌ", u"ㅍ", u"ㅎ", nullptr};
const AdditiveTupleDef kTuples7[] = {{9000, u"구천"}, {8000, u"팔천"}, {7000, u"칠천"}, {6000, u"육천"}, {5000, u"오천"}, {4000, u"사천"}, {3000, u"삼천"}, {2000, u"이천"}, {1000, u"일천"}, {900, u"구백"}, {800, u"팔백"}, {700, u"칠백"}, {600, u"육백"}, {500, u"오백"}, {400, u"사백"}, {300, u"삼백"}, {200, u"이백"}, {100, u"일백"}, {90, u"구십"}, {80, u"팔십"}, {70, u"칠십"}, {60, u"육십"}, {50, u"오십"}, {40, u"사십"}, {30, u"삼십"}, {20, u"이십"}, {10, u"일십"}, {9, u"구"}, {8, u"팔"}, {7, u"칠"}, {6, u"육"}, {5, u"오"}, {4, u"사"}, {3, u"삼"}, {2, u"이"}, {1, u"일"}, {0, u"영"}};
const AdditiveTupleDef kTuples8[] = {{9000, u"九仟"}, {8000, u"八仟"}, {7000, u"七仟"}, {6000, u"六仟"}, {5000, u"五仟"}, {4000, u"四仟"}, {3000, u"參仟"}, {2000, u"貳仟"}, {1000, u"壹仟"}, {900, u"九百"}, {800, u"八百"}, {700, u"七百"}, {600, u"六百"}, {500, u"五百"}, {400, u"四百"}, {300, u"參百"}, {200, u"貳百"}, {100, u"壹百"}, {90, u"九拾"}, {80, u"八拾"}, {70, u"七拾"}, {60, u"六拾"}, {50, u"五拾"}, {40, u"四拾"}, {30, u"參拾"}, {20, u"貳拾"}, {10, u"壹拾"}, {9, u"九"}, {8, u"八"}, {7, u"七"}, {6, u"六"}, {5, u"五"}, {4, u"四"}, {3, u"參"}, {2, u"貳"}, {1, u"壹"}, {0, u"零"}};
const AdditiveTupleDef kTuples9[] = {{9000, u"九千"}, {8000, u"八千"}, {7000, u"七千"}, {6000, u"六千"}, {5000, u"五千"}, {4000, u"四千"}, {3000, u"三千"}, {2000, u"二千"}, {1000, u"千"}, {900, u"九百"}, {800, u"八百"}, {700, u"七百"}, {600, u"六百"}, {500, u"五百"}, {400, u"四百"}, {300, u"三百"}, {200, u"二百"}, {100, u"百"}, {90, u"九十"}, {80, u"八十"}, {70, u"七十"}, {60, u"六十"}, {50, u"五十"}, {40, u"四十"}, {30, u"三十"}, {20, u"二十"}, {10, u"十"}, {9, u"九"}, {8, u"八"}, {7, u"七"}, {6, u"六"}, {5, u"五"}, {4, u"四"}, {3, u"三"}, {2, u"二"}, {1, u"一"}, {0, u"零"}};
const char16_t* const kSymbols55[] = {u"가", u"나", u"다", u"라", u"마", u"바", u"사", u"아", u"자", u"차", u"카", u"타", u"파", u"하", nullptr};
const char16_t* const kSymbols56[] = {u"ሀ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"በ", u"ተ", u"ቸ", u"ነ", u"ኘ", u"ጀ", u"ገ", nullptr};
const char16_t* const kSymbols57[] = {u"໐", u"໑", u"໒", u"໓", u"໔", u"໕", u"໖", u"໗", u"໘", u"໙", nullptr};
const char16_t* const kSymbols58[] = {u"᱀", u"᱁", u"᱂", u"᱃", u"᱄", u"᱅", u"᱆", u"᱇", u"᱈", u"᱉", nullptr};
const char16_t* const kSymbols59[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l", u"m", u"n", u"o", u"p", u"q", u"r", u"s", u"t", u"u", u"v", u"w", u"x", u"y", u"z", nullptr};
const AdditiveTupleDef kTuples10[] = {{9000, u"ք"}, {8000, u"փ"}, {7000, u"ւ"}, {6000, u"ց"}, {5000, u"ր"}, {4000, u"տ"}, {3000, u"վ"}, {2000, u"ս"}, {1000, u"ռ"}, {900, u"ջ"}, {800, u"պ"}, {700, u"չ"}, {600, u"ո"}, {500, u"շ"}, {400, u"ն"}, {300, u"յ"}, {200, u"մ"}, {100, u"ճ"}, {90, u"ղ"}, {80, u"ձ"}, {70, u"հ"}, {60, u"կ"}, {50, u"ծ"}, {40, u"խ"}, {30, u"լ"}, {20, u"ի"}, {10, u"ժ"}, {9, u"թ"}, {8, u"ը"}, {7, u"է"}, {6, u"զ"}, {5, u"ե"}, {4, u"դ"}, {3, u"գ"}, {2, u"բ"}, {1, u"ա"}};
const char16_t* const kSymbols60[] = {u"а", u"б", u"в", u"г", u"д", u"е", u"ё", u"ж", u"з", u"і", u"й", u"к", u"л", u"м", u"н", u"о", u"п", u"р", u"с", u"т", u"у", u"ў", u"ф", u"х", u"ц", u"ч", u"ш", u"ы", u"ь", u"э", u"ю", u"я", nullptr};
const char16_t* const kSymbols61[] = {u"а", u"б", u"в", u"г", u"д", u"е", u"ж", u"з", u"и", u"й", u"к", u"л", u"м", u"н", u"о", u"п", u"р", u"с", u"т", u"у", u"ф", u"х", u"ц", u"ч", u"ш", u"щ", u"ъ", u"ь", u"ю", u"я", nullptr};
const char16_t* const kSymbols62[] = {u"α", u"β", u"γ", u"δ", u"ε", u"ζ", u"η", u"θ", u"ι", u"κ", u"λ", u"μ", u"ν", u"ξ", u"ο", u"π", u"ρ", u"σ", u"τ", u"υ", u"φ", u"χ", u"ψ", u"ω", nullptr};
const char16_t* const kSymbols63[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"a", u"b", u"c", u"d", u"e", u"f", nullptr};
const char16_t* const kSymbols64[] = {u"а", u"б", u"в", u"г", u"д", u"ѓ", u"е", u"ж", u"з", u"ѕ", u"и", u"ј", u"к", u"л", u"љ", u"м", u"н", u"њ", u"о", u"п", u"р", u"с", u"т", u"ќ", u"у", u"ф", u"х", u"ц", u"ч", u"џ", u"ш", nullptr};
const char16_t* const kSymbols65[] = {u"a", u"aa", u"b", u"c", u"d", u"e", u"ee", u"f", u"g", u"h", u"i", u"ii", u"j", u"k", u"l", u"m", u"n", u"o", u"oo", u"p", u"q", u"r", u"s", u"t", u"u", u"uu", u"v", u"w", u"x", u"y", u"z", u"ch", u"dh", u"kh", u"ny", u"ph", u"sh", nullptr};
const AdditiveTupleDef kTuples11[] = {{1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"}, {90, u"xc"}, {50, u"l"}, {40, u"xl"}, {10, u"x"}, {9, u"ix"}, {5, u"v"}, {4, u"iv"}, {1, u"i"}};
const char16_t* const kSymbols66[] = {u"а", u"б", u"в", u"г", u"д", u"е", u"ж", u"з", u"и", u"к", u"л", u"м", u"н", u"о", u"п", u"р", u"с", u"т", u"у", u"ф", u"х", u"ц", u"ч", u"ш", u"щ", u"э", u"ю", u"я", nullptr};
const char16_t* const kSymbols67[] = {u"а", u"б", u"в", u"г", u"д", u"е", u"ё", u"ж", u"з", u"и", u"й", u"к", u"л", u"м", u"н", u"о", u"п", u"р", u"с", u"т", u"у", u"ф", u"х", u"ц", u"ч", u"ш", u"щ", u"ъ", u"ы", u"ь", u"э", u"ю", u"я", nullptr};
const char16_t* const kSymbols68[] = {u"а", u"б", u"в", u"г", u"д", u"ђ", u"е", u"ж", u"з", u"и", u"ј", u"к", u"л", u"љ", u"м", u"н", u"њ", u"о", u"п", u"р", u"с", u"т", u"ћ", u"у", u"ф", u"х", u"ц", u"ч", u"џ", u"ш", nullptr};
const char16_t* const kSymbols69[] = {u"а", u"б", u"в", u"г", u"д", u"е", u"є", u"ж", u"з", u"и", u"і", u"к", u"л", u"м", u"н", u"о", u"п", u"р", u"с", u"т", u"у", u"ф", u"х", u"ц", u"ч", u"ш", u"ю", u"я", nullptr};
const char16_t* const kSymbols70[] = {u"а", u"б", u"в", u"г", u"ґ", u"д", u"е", u"є", u"ж", u"з", u"и", u"і", u"ї", u"й", u"к", u"л", u"м", u"н", u"о", u"п", u"р", u"с", u"т", u"у", u"ф", u"х", u"ц", u"ч", u"ш", u"щ", u"ь", u"ю", u"я", nullptr};
const char16_t* const kSymbols71[] = {u"൦", u"൧", u"൨", u"൩", u"൪", u"൫", u"൬", u"൭", u"൮", u"൯", nullptr};
const char16_t* const kSymbols72[] = {u"ሀ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ተ", u"ቸ", u"ኀ", u"ነ", u"ኘ", u"ጀ", u"ገ", u"ጠ", u"ጨ", u"ጰ", u"ፐ", u"ፀ", nullptr};
const char16_t* const kSymbols73[] = {u"᠐", u"᠑", u"᠒", u"᠓", u"᠔", u"᠕", u"᠖", u"᠗", u"᠘", u"᠙", nullptr};
const char16_t* const kSymbols74[] = {u"၀", u"၁", u"၂", u"၃", u"၄", u"၅", u"၆", u"၇", u"၈", u"၉", nullptr};
const char16_t* const kSymbols75[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"J", u"K", u"L", u"M", u"N", u"P", u"Q", u"R", u"S", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z", u"_", u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"m", u"n", u"o", u"p", u"q", u"r", u"s", u"t", u"u", u"v", u"w", u"x", u"y", u"z", nullptr};
const char16_t* const kSymbols76[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", nullptr};
const char16_t* const kSymbols77[] = {u"୦", u"୧", u"୨", u"୩", u"୪", u"୫", u"୬", u"୭", u"୮", u"୯", nullptr};
const char16_t* const kSymbols78[] = {u"ሀ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ተ", u"ቸ", u"ነ", u"ኘ", u"አ", u"ከ", u"ወ", u"የ", u"ደ", u"ዸ", u"ጀ", u"ገ", u"ጠ", u"ጨ", u"ጰ", u"ጸ", u"ፈ", nullptr};
const char16_t* const kSymbols79[] = {u"⑴", u"⑵", u"⑶", u"⑷", u"⑸", u"⑹", u"⑺", u"⑻", u"⑼", u"⑽", u"⑾", u"⑿", u"⒀", u"⒁", u"⒂", u"⒃", u"⒄", u"⒅", u"⒆", u"⒇", nullptr};
const char16_t* const kSymbols80[] = {u"㈀", u"㈁", u"㈂", u"㈃", u"㈄", u"㈅", u"㈆", u"㈇", u"㈈", u"㈉", u"㈊", u"㈋", u"㈌", u"㈍", nullptr};
const char16_t* const kSymbols81[] = {u"㈎", u"㈏", u"㈐", u"㈑", u"㈒", u"㈓", u"㈔", u"㈕", u"㈖", u"㈗", u"㈘", u"㈙", u"㈚", nullptr};
const char16_t* const kSymbols82[] = {u"㈠", u"㈡", u"㈢", u"㈣", u"㈤", u"㈥", u"㈦", u"㈧", u"㈨", u"㈩", nullptr};
const char16_t* const kSymbols83[] = {u"⒜", u"⒝", u"⒞", u"⒟", u"⒠", u"⒡", u"⒢", u"⒣", u"⒤", u"⒥", u"⒦", u"⒧", u"⒨", u"⒩", u"⒪", u"⒫", u"⒬", u"⒭", u"⒮", u"⒯", u"⒰", u"⒱", u"⒲", u"⒳", u"⒴", u"⒵", nullptr};
const char16_t* const kSymbols84[] = {u"۰", u"۱", u"۲", u"۳", u"۴", u"۵", u"۶", u"۷", u"۸", u"۹", nullptr};
const char16_t* const kSymbols85[] = {u"ا", u"ب", u"ج", u"د", u"ه\u200D", u"و", u"ز", u"ح", u"ط", u"ی", u"ک", u"ل", u"م", u"ن", u"س", u"ع", u"ف", u"ص", u"ق", u"ر", u"ش", u"ت", u"ث", u"خ", u"ذ", u"ض", u"ظ", u"غ", nullptr};
const char16_t* const kSymbols86[] = {u"ا", u"ب", u"پ", u"ت", u"ث", u"ج", u"چ", u"ح", u"خ", u"د", u"ذ", u"ر", u"ز", u"ژ", u"س", u"ش", u"ص", u"ض", u"ط", u"ظ", u"ع", u"غ", u"ف", u"ق", u"ک", u"گ", u"ل", u"م", u"ن", u"و", u"ه\u200D", u"ی", nullptr};
const char16_t* const kSymbols87[] = {u"ሀ", u"ለ", u"ሐ", u"መ", u"ረ", u"ሰ", u"ቀ", u"በ", u"ተ", u"ነ", u"ገ", u"ጠ", u"ጨ", u"ጰ", u"ጸ", u"ፈ", nullptr};
const char16_t* const kSymbols88[] = {u"႐", u"႑", u"႒", u"႓", u"႔", u"႕", u"႖", u"႗", u"႘", u"႙", nullptr};
const char16_t* const kSymbols89[] = {u"ሀ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ተ", u"ቸ", u"ነ", u"ኘ", u"ጀ", u"ገ", u"ጠ", u"ጨ", u"ጰ", u"ፈ", nullptr};
const char16_t* const kSymbols90[] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖", u"拾", u"佰", u"仟", nullptr};
const AdditiveTupleDef kTuples12[] = {{1000, u"m"}, {500, u"d"}, {100, u"c"}, {50, u"l"}, {10, u"x"}, {5, u"v"}, {1, u"i"}};
const AdditiveTupleDef kTuples13[] = {{1000, u"M"}, {500, u"D"}, {100, u"C"}, {50, u"L"}, {10, u"X"}, {5, u"V"}, {1, u"I"}};
const char16_t* const kSymbols91[] = {u"◾", nullptr};
const char16_t* const kSymbols92[] = {u"⁰", u"¹", u"²", u"³", u"⁴", u"⁵", u"⁶", u"⁷", u"⁸", u"⁹", nullptr};
const char16_t* const kSymbols93[] = {u"௦", u"௧", u"௨", u"௩", u"௪", u"௫", u"௬", u"௭", u"௮", u"௯", nullptr};
const char16_t* const kSymbols94[] = {u"౦", u"౧", u"౨", u"౩", u"౪", u"౫", u"౬", u"౭", u"౮", u"౯", nullptr};
const char16_t* const kSymbols95[] = {u"๐", u"๑", u"๒", u"๓", u"๔", u"๕", u"๖", u"๗", u"๘", u"๙", nullptr};
const char16_t* const kSymbols96[] = {u"ก", u"ข", u"ค", u"ง", u"จ", u"ฉ", u"ช", u"ซ", u"ฌ", u"ญ", u"ฎ", u"ฏ", u"ฐ", u"ฑ", u"ฒ", u"ณ", u"ด", u"ต", u"ถ", u"ท", u"ธ", u"น", u"บ", u"ป", u"ผ", u"ฝ", u"พ", u"ฟ", u"ภ", u"ม", u"ย", u"ร", u"ล", u"ว", u"ศ", u"ษ", u"ส", u"ห", u"ฬ", u"อ", u"ฮ", nullptr};
const char16_t* const kSymbols97[] = {u"༠", u"༡", u"༢", u"༣", u"༤", u"༥", u"༦", u"༧", u"༨", u"༩", nullptr};
const char16_t* const kSymbols98[] = {u"ሀ", u"ለ", u"ሐ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ተ", u"ቸ", u"ነ", u"አ", u"ከ", u"ወ", u"ዐ", u"ዘ", u"የ", u"ደ", u"ጀ", u"ገ", u"ጠ", u"ጨ", u"ጰ", u"ጸ", u"ፈ", u"ፐ", nullptr};
const char16_t* const kSymbols99[] = {u"零", u"壹", u"貳", u"參", u"肆", u"伍", u"陸", u"柒", u"捌", u"玖", u"拾", u"佰", u"仟", nullptr};
const char16_t* const kSymbols100[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L", u"M", u"N", u"O", u"P", u"Q", u"R", u"S", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z", nullptr};
const char16_t* const kSymbols101[] = {u"А", u"Б", u"В", u"Г", u"Д", u"Е", u"Ё", u"Ж", u"З", u"І", u"Й", u"К", u"Л", u"М", u"Н", u"О", u"П", u"Р", u"С", u"Т", u"У", u"Ў", u"Ф", u"Х", u"Ц", u"Ч", u"Ш", u"Ы", u"Ь", u"Э", u"Ю", u"Я", nullptr};
const char16_t* const kSymbols102[] = {u"А", u"Б", u"В", u"Г", u"Д", u"Е", u"Ж", u"З", u"И", u"Й", u"К", u"Л", u"М", u"Н", u"О", u"П", u"Р", u"С", u"Т", u"У", u"Ф", u"Х", u"Ц", u"Ч", u"Ш", u"Щ", u"Ъ", u"Ь", u"Ю", u"Я", nullptr};
const char16_t* const kSymbols103[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"A", u"B", u"C", u"D", u"E", u"F", nullptr};
const char16_t* const kSymbols104[] = {u"А", u"Б", u"В", u"Г", u"Д", u"Ѓ", u"Е", u"Ж", u"З", u"Ѕ", u"И", u"Ј", u"К", u"Л", u"Љ", u"М", u"Н", u"Њ", u"О", u"П", u"Р", u"С", u"Т", u"Ќ", u"У", u"Ф", u"Х", u"Ц", u"Ч", u"Џ", u"Ш", nullptr};
const char16_t* const kSymbols105[] = {u"A", u"AA", u"B", u"C", u"D", u"E", u"EE", u"F", u"G", u"H", u"I", u"II", u"J", u"K", u"L", u"M", u"N", u"O", u"OO", u"P", u"Q", u"R", u"S", u"T", u"U", u"UU", u"V", u"W", u"X", u"Y", u"Z", u"CH", u"DH", u"KH", u"NY", u"PH", u"SH", nullptr};
const AdditiveTupleDef kTuples14[] = {{1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"}, {40, u"XL"}, {10, u"X"}, {9, u"IX"}, {5, u"V"}, {4, u"IV"}, {1, u"I"}};
const char16_t* const kSymbols106[] = {u"А", u"Б", u"В", u"Г", u"Д", u"Е", u"Ж", u"З", u"И", u"К", u"Л", u"М", u"Н", u"О", u"П", u"Р", u"С", u"Т", u"У", u"Ф", u"Х", u"Ц", u"Ч", u"Ш", u"Щ", u"Э", u"Ю", u"Я", nullptr};
const char16_t* const kSymbols107[] = {u"А", u"Б", u"В", u"Г", u"Д", u"Е", u"Ё", u"Ж", u"З", u"И", u"Й", u"К", u"Л", u"М", u"Н", u"О", u"П", u"Р", u"С", u"Т", u"У", u"Ф", u"Х", u"Ц", u"Ч", u"Ш", u"Щ", u"Ъ", u"Ы", u"Ь", u"Э", u"Ю", u"Я", nullptr};
const char16_t* const kSymbols108[] = {u"А", u"Б", u"В", u"Г", u"Д", u"Ђ", u"Е", u"Ж", u"З", u"И", u"Ј", u"К", u"Л", u"Љ", u"М", u"Н", u"Њ", u"О", u"П", u"Р", u"С", u"Т", u"Ћ", u"У", u"Ф", u"Х", u"Ц", u"Ч", u"Џ", u"Ш", nullptr};
const char16_t* const kSymbols109[] = {u"А", u"Б", u"В", u"Г", u"Д", u"Е", u"Є", u"Ж", u"З", u"И", u"І", u"К", u"Л", u"М", u"Н", u"О", u"П", u"Р", u"С", u"Т", u"У", u"Ф", u"Х", u"Ц", u"Ч", u"Ш", u"Ю", u"Я", nullptr};
const char16_t* const kSymbols110[] = {u"А", u"Б", u"В", u"Г", u"Ґ", u"Д", u"Е", u"Є", u"Ж", u"З", u"И", u"І", u"Ї", u"Й", u"К", u"Л", u"М", u"Н", u"О", u"П", u"Р", u"С", u"Т", u"У", u"Ф", u"Х", u"Ц", u"Ч", u"Ш", u"Щ", u"Ь", u"Ю", u"Я", nullptr};
const char16_t* const kSymbols111[] = {u"ሀ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ተ", u"ቸ", u"ነ", u"ኘ", u"ጀ", u"ገ", u"ጠ", u"ጨ", u"ጰ", u"ጸ", u"ፀ", u"ፈ", u"ፐ", nullptr};
const char16_t* const kSymbols112[] = {u"ሀ", u"ለ", u"መ", u"ረ", u"ሰ", u"ሸ", u"ቀ", u"በ", u"ቨ", u"ተ", u"ቸ", u"ነ", u"ኘ", u"ጀ", u"ገ", u"ጘ", u"ጠ", u"ጨ", u"ጰ", u"ፈ", u"ፐ", nullptr};

} // namespace

const PredefinedCounterStyleDef kPredefinedCounterStyles[kPredefinedCounterStyleCount] = {
    {"afar", ZtNAME_alphabetic, kSymbols0, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"agaw", ZtNAME_alphabetic, kSymbols1, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"ancient-tamil", ZtNAME_additive, nullptr, kTuples0, 36, nullptr, nullptr, ZtNAME_decimal, 1, true, 1LL, 9999LL},
    {"arabic-indic", ZtNAME_numeric, kSymbols2, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"ari", ZtNAME_alphabetic, kSymbols3, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"armenian", ZtNAME_additive, nullptr, kTuples1, 36, nullptr, nullptr, ZtNAME_decimal, 1, true, 1LL, 9999LL},
    {"bengali", ZtNAME_numeric, kSymbols4, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"binary", ZtNAME_numeric, kSymbols5, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"blin", ZtNAME_alphabetic, kSymbols6, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"box", ZtNAME_cyclic, kSymbols7, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"cambodian", ZtNAME_numeric, kSymbols8, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"check", ZtNAME_cyclic, kSymbols9, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"circle", ZtNAME_cyclic, kSymbols10, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"circled-decimal", ZtNAME_fixed, kSymbols11, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 0, false, 0, 0},
    {"circled-ideograph", ZtNAME_fixed, kSymbols12, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"circled-katakana", ZtNAME_fixed, kSymbols13, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"circled-korean-consonant", ZtNAME_fixed, kSymbols14, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"circled-korean-syllable", ZtNAME_fixed, kSymbols15, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"circled-lower-latin", ZtNAME_fixed, kSymbols16, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"circled-upper-latin", ZtNAME_fixed, kSymbols17, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"cjk-decimal", ZtNAME_numeric, kSymbols18, nullptr, 0, u"、", nullptr, ZtNAME_decimal, 1, true, 0LL, LLONG_MAX},
    {"cjk-earthly-branch", ZtNAME_alphabetic, kSymbols19, nullptr, 0, u"、", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"cjk-heavenly-stem", ZtNAME_alphabetic, kSymbols20, nullptr, 0, u"、", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"cjk-ideographic", ZtNAME_trad_chinese_informal, kSymbols21, nullptr, 0, u"、", u"負", ZtNAME_cjk_decimal, 1, true, -9999LL, 9999LL},
    {"decimal", ZtNAME_numeric, kSymbols22, nullptr, 0, nullptr, nullptr, ZtNAME_EMPTY, 1, false, 0, 0},
    {"decimal-leading-zero", ZtNAME_fixed, kSymbols23, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, -9, false, 0, 0},
    {"devanagari", ZtNAME_numeric, kSymbols24, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"diamond", ZtNAME_cyclic, kSymbols25, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"disc", ZtNAME_cyclic, kSymbols26, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"dizi", ZtNAME_alphabetic, kSymbols27, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"dotted-decimal", ZtNAME_fixed, kSymbols28, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"double-circled-decimal", ZtNAME_fixed, kSymbols29, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"ethiopic-numeric", ZtNAME_ethiopic_numeric, nullptr, nullptr, 0, u"/ ", nullptr, ZtNAME_decimal, 1, true, 1LL, LLONG_MAX},
    {"filled-circled-decimal", ZtNAME_fixed, kSymbols30, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"fullwidth-decimal", ZtNAME_numeric, kSymbols31, nullptr, 0, u"．", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"fullwidth-lower-alpha", ZtNAME_alphabetic, kSymbols32, nullptr, 0, u"．", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"fullwidth-lower-roman", ZtNAME_fixed, kSymbols33, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"fullwidth-upper-alpha", ZtNAME_alphabetic, kSymbols34, nullptr, 0, u"．", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"fullwidth-upper-roman", ZtNAME_fixed, kSymbols35, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"gedeo", ZtNAME_alphabetic, kSymbols36, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"georgian", ZtNAME_additive, nullptr, kTuples2, 37, nullptr, nullptr, ZtNAME_decimal, 1, true, 1LL, 19999LL},
    {"greek", ZtNAME_additive, nullptr, kTuples3, 27, nullptr, nullptr, ZtNAME_decimal, 1, true, 1LL, 999LL},
    {"gujarati", ZtNAME_numeric, kSymbols37, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"gumuz", ZtNAME_alphabetic, kSymbols38, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"gurmukhi", ZtNAME_numeric, kSymbols39, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"hadiyya", ZtNAME_alphabetic, kSymbols40, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"harari", ZtNAME_alphabetic, kSymbols41, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"hebrew", ZtNAME_additive, nullptr, kTuples4, 37, nullptr, nullptr, ZtNAME_decimal, 1, true, 1LL, 10999LL},
    {"hindi", ZtNAME_alphabetic, kSymbols42, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"hiragana", ZtNAME_alphabetic, kSymbols43, nullptr, 0, u"、", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"hiragana-iroha", ZtNAME_alphabetic, kSymbols44, nullptr, 0, u"、", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"hyphen", ZtNAME_cyclic, kSymbols45, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"japanese-formal", ZtNAME_additive, nullptr, kTuples5, 37, u"、", u"マイナス", ZtNAME_cjk_decimal, 1, true, -9999LL, 9999LL},
    {"japanese-informal", ZtNAME_additive, nullptr, kTuples6, 37, u"、", u"マイナス", ZtNAME_cjk_decimal, 1, true, -9999LL, 9999LL},
    {"kaffa", ZtNAME_alphabetic, kSymbols46, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"kannada", ZtNAME_numeric, kSymbols47, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"kansuji", ZtNAME_kansuji, kSymbols48, nullptr, 0, u"、", u"マイナス", ZtNAME_cjk_decimal, 1, false, 0, 0},
    {"katakana", ZtNAME_alphabetic, kSymbols49, nullptr, 0, u"、", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"katakana-iroha", ZtNAME_alphabetic, kSymbols50, nullptr, 0, u"、", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"kebena", ZtNAME_alphabetic, kSymbols40, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"kembata", ZtNAME_alphabetic, kSymbols51, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"khmer", ZtNAME_numeric, kSymbols8, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"khmer-consonant", ZtNAME_alphabetic, kSymbols52, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"konso", ZtNAME_alphabetic, kSymbols53, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"korean-consonant", ZtNAME_alphabetic, kSymbols54, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"korean-hangul-formal", ZtNAME_additive, nullptr, kTuples7, 37, u", ", u"마이너스 ", ZtNAME_cjk_decimal, 1, true, -9999LL, 9999LL},
    {"korean-hanja-formal", ZtNAME_additive, nullptr, kTuples8, 37, u", ", u"마이너스 ", ZtNAME_cjk_decimal, 1, true, -9999LL, 9999LL},
    {"korean-hanja-informal", ZtNAME_additive, nullptr, kTuples9, 37, u", ", u"마이너스 ", ZtNAME_cjk_decimal, 1, true, -9999LL, 9999LL},
    {"korean-syllable", ZtNAME_alphabetic, kSymbols55, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"kunama", ZtNAME_alphabetic, kSymbols56, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lao", ZtNAME_numeric, kSymbols57, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lepcha", ZtNAME_numeric, kSymbols58, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-alpha", ZtNAME_alphabetic, kSymbols59, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-alpha-symbolic", ZtNAME_symbolic, kSymbols59, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-armenian", ZtNAME_additive, nullptr, kTuples10, 36, nullptr, nullptr, ZtNAME_decimal, 1, true, 1LL, 9999LL},
    {"lower-belorussian", ZtNAME_alphabetic, kSymbols60, nullptr, 0, u") ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-bulgarian", ZtNAME_alphabetic, kSymbols61, nullptr, 0, u") ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-greek", ZtNAME_alphabetic, kSymbols62, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-hexadecimal", ZtNAME_numeric, kSymbols63, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-macedonian", ZtNAME_alphabetic, kSymbols64, nullptr, 0, u") ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-oromo-qubee", ZtNAME_alphabetic, kSymbols65, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-roman", ZtNAME_additive, nullptr, kTuples11, 13, nullptr, nullptr, ZtNAME_decimal, 1, true, 1LL, 3999LL},
    {"lower-russian", ZtNAME_alphabetic, kSymbols66, nullptr, 0, u") ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-russian-full", ZtNAME_alphabetic, kSymbols67, nullptr, 0, u") ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-serbo-croatian", ZtNAME_alphabetic, kSymbols68, nullptr, 0, u") ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-ukrainian", ZtNAME_alphabetic, kSymbols69, nullptr, 0, u") ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"lower-ukrainian-full", ZtNAME_alphabetic, kSymbols70, nullptr, 0, u") ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"malayalam", ZtNAME_numeric, kSymbols71, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"meen", ZtNAME_alphabetic, kSymbols72, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"mongolian", ZtNAME_numeric, kSymbols73, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"myanmar", ZtNAME_numeric, kSymbols74, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"new-base-60", ZtNAME_numeric, kSymbols75, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"octal", ZtNAME_numeric, kSymbols76, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"oriya", ZtNAME_numeric, kSymbols77, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"oromo", ZtNAME_alphabetic, kSymbols78, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"parenthesized-decimal", ZtNAME_fixed, kSymbols79, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"parenthesized-hangul-consonant", ZtNAME_fixed, kSymbols80, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"parenthesized-hangul-syllable", ZtNAME_fixed, kSymbols81, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"parenthesized-ideograph", ZtNAME_fixed, kSymbols82, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"parenthesized-lower-latin", ZtNAME_fixed, kSymbols83, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"persian", ZtNAME_numeric, kSymbols84, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"persian-abjad", ZtNAME_fixed, kSymbols85, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"persian-alphabetic", ZtNAME_fixed, kSymbols86, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"saho", ZtNAME_alphabetic, kSymbols87, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"shan", ZtNAME_numeric, kSymbols88, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"sidama", ZtNAME_alphabetic, kSymbols78, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"silti", ZtNAME_alphabetic, kSymbols89, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"simp-chinese-formal", ZtNAME_simp_chinese_formal, kSymbols90, nullptr, 0, u"、", u"负", ZtNAME_cjk_decimal, 1, true, -9999LL, 9999LL},
    {"simp-chinese-informal", ZtNAME_simp_chinese_informal, kSymbols21, nullptr, 0, u"、", u"负", ZtNAME_cjk_decimal, 1, true, -9999LL, 9999LL},
    {"simple-lower-roman", ZtNAME_additive, nullptr, kTuples12, 7, nullptr, nullptr, ZtNAME_decimal, 1, true, 1LL, 4999LL},
    {"simple-upper-roman", ZtNAME_additive, nullptr, kTuples13, 7, nullptr, nullptr, ZtNAME_decimal, 1, true, 1LL, 4999LL},
    {"square", ZtNAME_cyclic, kSymbols91, nullptr, 0, u" ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"super-decimal", ZtNAME_numeric, kSymbols92, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"tamil", ZtNAME_numeric, kSymbols93, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"telugu", ZtNAME_numeric, kSymbols94, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"thai", ZtNAME_numeric, kSymbols95, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"thai-alphabetic", ZtNAME_alphabetic, kSymbols96, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"tibetan", ZtNAME_numeric, kSymbols97, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"tigre", ZtNAME_alphabetic, kSymbols98, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"trad-chinese-formal", ZtNAME_trad_chinese_formal, kSymbols99, nullptr, 0, u"、", u"負", ZtNAME_cjk_decimal, 1, true, -9999LL, 9999LL},
    {"trad-chinese-informal", ZtNAME_trad_chinese_informal, kSymbols21, nullptr, 0, u"、", u"負", ZtNAME_cjk_decimal, 1, true, -9999LL, 9999LL},
    {"upper-alpha", ZtNAME_alphabetic, kSymbols100, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"upper-alpha-symbolic", ZtNAME_symbolic, kSymbols100, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"upper-armenian", ZtNAME_additive, nullptr, kTuples1, 36, nullptr, nullptr, ZtNAME_decimal, 1, true, 1LL, 9999LL},
    {"upper-belorussian", ZtNAME_alphabetic, kSymbols101, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"upper-bulgarian", ZtNAME_alphabetic, kSymbols102, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"upper-hexadecimal", ZtNAME_numeric, kSymbols103, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"upper-macedonian", ZtNAME_alphabetic, kSymbols104, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"upper-oromo-qubee", ZtNAME_alphabetic, kSymbols105, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"upper-roman", ZtNAME_additive, nullptr, kTuples14, 13, nullptr, nullptr, ZtNAME_decimal, 1, true, 1LL, 3999LL},
    {"upper-russian", ZtNAME_alphabetic, kSymbols106, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"upper-russian-full", ZtNAME_alphabetic, kSymbols107, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"upper-serbo-croatian", ZtNAME_alphabetic, kSymbols108, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"upper-ukrainian", ZtNAME_alphabetic, kSymbols109, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"upper-ukrainian-full", ZtNAME_alphabetic, kSymbols110, nullptr, 0, nullptr, nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"wolaita", ZtNAME_alphabetic, kSymbols111, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
    {"yemsa", ZtNAME_alphabetic, kSymbols112, nullptr, 0, u"ㅦ", nullptr, ZtNAME_decimal, 1, false, 0, 0},
};

} // namespace ZtCommonNS
