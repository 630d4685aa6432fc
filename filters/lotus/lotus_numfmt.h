// Number, date and numeral formatting of the .123 filter.
//
// Every text built here is bytes of the document's code page (Shift_JIS for
// Japanese, GBK for Chinese, KS X 1001 for Korean, code page 850 for the
// English tables): the cell text goes through the LMBCS decoder and the
// converter afterwards like any label, and those expect the bytes so.
#ifndef VYR_LOTUS_NUMFMT_H
#define VYR_LOTUS_NUMFMT_H

#include <cstdint>
#include <string>

namespace vyrlotus {

// Document languages (LangCode) the formats tell apart.
constexpr int kLangEnglish = 1000;
constexpr int kLangJapanese = 2000;
constexpr int kLangChinese = 3000;
constexpr int kLangTaiwanese = 4000;
constexpr int kLangKorean = 5000;

// The file version byte of a 97-release workbook; any other is 2000-release.
constexpr int kRelease97 = 33;

// A formatted cell text never passes this many bytes.
constexpr size_t kFmtTextMax = 511;

// A day serial split into calendar and clock fields. Day 1 is 1900-01-01
// and 1900 counts as a leap year, as the spreadsheet's own calendar does.
struct CalDate {
    int year = 0;  // years since 1900
    int month = 0; // 0 to 11
    int day = 0;   // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0; // 0 Sunday
    int leap = 0;
    int era = 0; // Japanese era 0 to 3
    int year2 = 0;
    int hour12 = 0;
    const char* ampm = "AM";
};

void caldate(CalDate& rec, double value);

// 0 when the text was written, 1 when the code is no date or time format of
// the language (the caller writes the general number instead).
int Date(int langCode, int code, double value, std::string& text);
int Date_Japan(int code, const CalDate& rec, std::string& text);
int Date_Korea(int code, const CalDate& rec, std::string& text);
int Date_English(int code, const CalDate& rec, std::string& text);
// 1 when written, 0 when the code is left to the English writer.
int Date_Chinese(int code, const CalDate& rec, std::string& text);

int getcodenum(int langCode);
bool ismblead(int langCode, uint8_t byte);
// The number in numeral words (十二 for 12).
void getdbnum(int langCode, int form, double value, std::string& text);
// Each ASCII digit of `in` replaced by the numeral character.
std::string turndbnum(int langCode, int form, const std::string& in);
// A month or day number in numeral words.
std::string turndbnum2(int langCode, int form, const std::string& in);
std::string getkordb(const std::string& in);
int getstr(std::string& text, double value);

// The basic number forms.
void Fixed(double value, int decimals, std::string& text);
void RemoveZero(std::string& text);
void Scientific(double value, int decimals, std::string& text);
void General(double value, std::string& text);
void Percent(double value, int decimals, std::string& text);
void Comma(double value, int decimals, std::string& text);

int Special97(int langCode, uint32_t word, double value, std::string& text);
int Special2000(int langCode, uint32_t word, double value, std::string& text);
int chinagbsp(int version, int langCode, uint32_t word, double value, std::string& text);
int koreansp(int version, int langCode, uint32_t word, double value, std::string& text);
int64_t TurnFmt(uint32_t word);

// The cell text of `value` under the format word; always 0.
int fmt(int version, int langCode, uint32_t word, double value, std::string& text);

} // namespace vyrlotus

#endif
