// dtctText: the encoding codes of text files, as format detection and the
// plain-text filter read them.
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class Folder
{
public:
    Folder()
    {
        char templ[] = "/tmp/textdetect-XXXXXX";
        path_ = mkdtemp(templ) ? templ : "";
    }
    ~Folder()
    {
        for (const std::string& f : files_)
            std::remove(f.c_str());
        rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }
    std::string write(const std::string& bytes)
    {
        std::string f = path_ + "/f" + std::to_string(files_.size());
        std::ofstream(f, std::ios::binary) << bytes;
        files_.push_back(f);
        return f;
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

// UTF-8 text in another encoding, through ICU.
std::string encode(const char* set, const std::string& utf8)
{
    std::string out(utf8.size() * 4 + 16, '\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = ucnv_convert(set, "UTF-8", &out[0], static_cast<int32_t>(out.size()), utf8.data(),
                             static_cast<int32_t>(utf8.size()), &err);
    out.resize(U_SUCCESS(err) ? n : 0);
    return out;
}

std::string repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

const std::string kJapanese =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い"
    "じめじめした所でニャーニャー泣いていた事だけは記憶している。\n";
const std::string kChinese =
    "中华人民共和国是一个历史悠久的国家。我们在学校里学习中文，老师说这是我们的"
    "语言和文化，大家都要好好学习。\n";
const std::string kTraditional =
    "這是一個關於台灣的故事。我們在學校裡學習中文，老師說這是我們的語言和文化，"
    "大家都要好好學習。\n";
const std::string kKorean =
    "대한민국은 동아시아에 있는 나라입니다. 우리는 학교에서 한국어를 공부하고 "
    "선생님은 이것이 우리의 말과 문화라고 말했습니다.\n";
const std::string kEnglish = "Plain words of a plain letter, line after line.\n";

} // namespace

TEST(DtctText, EncodingCodes)
{
    Folder dir;
    std::string utf16le = "\xFF\xFE" + encode("UTF-16LE", repeat(kEnglish, 5));
    std::string utf16be = "\xFE\xFF" + encode("UTF-16BE", repeat(kJapanese, 5));
    struct Case {
        const char* label;
        std::string bytes;
        int32_t code;
    };
    const Case cases[] = {
        {"ascii", repeat(kEnglish, 20), 0x2},
        {"empty", "", 0x2},
        {"utf-8", repeat(kJapanese, 10), 0x2},
        {"utf-8 with mark", "\xEF\xBB\xBF" + kEnglish, 0x2},
        {"shift_jis", encode("windows-31j", repeat(kJapanese, 10)), 0x100},
        {"euc-jp", encode("EUC-JP", repeat(kJapanese, 10)), 0x40},
        {"iso-2022-jp", encode("ISO-2022-JP", repeat(kJapanese, 10)), 0x20},
        {"gbk", encode("GBK", repeat(kChinese, 10)), 0x400},
        {"big5", encode("windows-950", repeat(kTraditional, 10)), 0x800},
        {"euc-kr", encode("EUC-KR", repeat(kKorean, 10)), 0x1000},
        {"latin-1", encode("ISO-8859-1", repeat("Grüße aus Köln, café crème.\n", 10)), 0x200},
        {"utf-16le with mark", utf16le, 0x40000008},
        {"utf-16be with mark", utf16be, 0x60000008},
        {"utf-16le without mark", encode("UTF-16LE", repeat(kEnglish, 5)), 0x40000004},
        {"utf-16be without mark", encode("UTF-16BE", repeat(kEnglish, 5)), 0x60000004},
        {"ucs-4be", encode("UTF-32BE", repeat(kEnglish, 5)), 0x60000010},
        {"binary", std::string("\x00\x01\x02\x03\xFF\xFE\x00\x00\x90\x00\x07\x08", 12), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.code, dtctText(dir.write(c.bytes).c_str(), "")) << std::hex << c.code;
    }
}

// UTF-16 without a mark is named by the units of one script's block, not
// by NUL bytes of Latin text alone: a one-line text of a few words, or
// pages of it, in either byte order. Whole paragraphs in the legacy sets
// keep their names, and random data (seeded, 2,000 samples of 16 to 4,096
// bytes) is not called UTF-16.
TEST(DtctText, Utf16WithoutAMarkBeyondLatin)
{
    Folder dir;
    const std::string lines[] = {
        "日本語のテキストです。",
        "这是中文文本。",
        "한국어 텍스트입니다.",
        "Это русский текст.",
        "Αυτό είναι ελληνικό κείμενο.",
        "هذا نص عربي.",
        "זהו טקסט בעברית.",
        "吾輩は猫である",
    };
    for (const std::string& line : lines) {
        for (const std::string& text : {line, line + "\n", repeat(line + "\n", 300)}) {
            SCOPED_TRACE(line + " (" + std::to_string(text.size()) + " bytes)");
            EXPECT_EQ(0x40000004, dtctText(dir.write(encode("UTF-16LE", text)).c_str(), ""));
            EXPECT_EQ(0x60000004, dtctText(dir.write(encode("UTF-16BE", text)).c_str(), ""));
        }
    }
    struct Case {
        const char* set;
        const std::string& text;
        int32_t code;
    } legacy[] = {
        {"windows-31j", kJapanese, 0x100},    {"EUC-JP", kJapanese, 0x40}, {"GBK", kChinese, 0x400},
        {"windows-950", kTraditional, 0x800}, {"EUC-KR", kKorean, 0x1000},
    };
    for (const Case& c : legacy) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(c.code, dtctText(dir.write(encode(c.set, c.text)).c_str(), ""));
    }
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<char>(seed >> 16);
    };
    const size_t sizes[] = {16, 64, 512, 4096};
    for (int i = 0; i < 2000; ++i) {
        std::string data(sizes[i % 4], '\0');
        for (char& b : data)
            b = next();
        EXPECT_NE(0x4, dtctText(dir.write(data).c_str(), "") & 0xFFFF) << i;
    }
}

// UTF-16 without a mark is preferred over a clean 8-bit reading only where
// the bytes rule windows-1252 out (NUL, controls, its five undefined bytes)
// or the units are many: windows-1252 text with its dash, quotes, euro sign
// and ellipsis in 0x80-0x9F stays 8-bit text, long or short, and so do a
// handful of random bytes and a 16-bit tone whose samples read as kana.
// Thai and Devanagari lines are UTF-16 in both orders (their units put a
// shift-out or a tab in every second byte), and a UTF-16 file with one
// stray byte is read as far as its units are whole.
TEST(DtctText, Utf16WithoutAMarkOnlyWhereEightBitTextIsRuledOut)
{
    Folder dir;
    const std::string western[] = {
        "page\x97ok\n",
        "\x97",
        "ab\x85",
        "\x93Hi\x94",
        "It\x92s \x80 5\x85 \x96 fine\n",
        repeat("\x93Quoted\x94 \x96 it costs \x80 5\x85 and that\x92s all.\n", 60),
        repeat("\x84\x8A\x9A\x9F\x8C\x9C\x83\x88\x89\x99\x8B\x9B", 40),
    };
    for (const std::string& text : western) {
        SCOPED_TRACE(text.substr(0, 16) + " (" + std::to_string(text.size()) + " bytes)");
        EXPECT_EQ(0x200, dtctText(dir.write(text).c_str(), ""));
    }

    uint32_t seed = 4242;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<char>(seed >> 16);
    };
    for (int i = 0; i < 4000; ++i) {
        std::string data(4 + i % 8, '\0');
        for (char& b : data)
            b = next();
        EXPECT_NE(0x4, dtctText(dir.write(data).c_str(), "") & 0xFFFF) << i;
    }

    // A tone centred on U+3042 (16-bit samples, little-endian).
    std::string tone;
    for (int i = 0; i < 2048; ++i) {
        const int v = 0x3042 + static_cast<int>(std::lround(48 * std::sin(2 * M_PI * i / 64)));
        tone += static_cast<char>(v & 0xFF);
        tone += static_cast<char>(v >> 8);
    }
    EXPECT_NE(0x4, dtctText(dir.write(tone).c_str(), "") & 0xFFFF);

    const std::string lines[] = {
        "สวัสดีครับ",  "ภาษาไทยเป็นภาษาที่สวยงาม", "नमस्ते", "यह हिंदी में लिखा गया पाठ है।",
        "日本語。", // short, with the control byte of the full stop
    };
    for (const std::string& line : lines) {
        for (const std::string& text : {line, line + "\n", repeat(line + "\n", 200)}) {
            SCOPED_TRACE(line + " (" + std::to_string(text.size()) + " bytes)");
            EXPECT_EQ(0x40000004, dtctText(dir.write(encode("UTF-16LE", text)).c_str(), ""));
            EXPECT_EQ(0x60000004, dtctText(dir.write(encode("UTF-16BE", text)).c_str(), ""));
        }
    }
    // Many units of Han and kana whose bytes windows-1252 reads cleanly.
    const std::string clean = repeat("日本語のテキスト", 6);
    EXPECT_EQ(0x40000004, dtctText(dir.write(encode("UTF-16LE", clean)).c_str(), ""));
    EXPECT_EQ(0x60000004, dtctText(dir.write(encode("UTF-16BE", clean)).c_str(), ""));
    // One stray byte at the end.
    const std::string text = repeat("Это русский текст.\n", 20);
    EXPECT_EQ(0x40000004, dtctText(dir.write(encode("UTF-16LE", text) + "x").c_str(), ""));
    EXPECT_EQ(0x60000004, dtctText(dir.write(encode("UTF-16BE", text) + "\n").c_str(), ""));
    EXPECT_EQ(0x40000004, dtctText(dir.write(encode("UTF-16LE", "日本語。") + "x").c_str(), ""));
}

TEST(DtctText, UnreadableInputs)
{
    Folder dir;
    EXPECT_EQ(-1, dtctText(nullptr, nullptr));
    EXPECT_EQ(-1, dtctText("", nullptr));
    EXPECT_EQ(-1, dtctText((dir.path() + "/missing").c_str(), nullptr));
    EXPECT_EQ(-1, dtctText(dir.path().c_str(), nullptr)) << "a folder";
    std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    EXPECT_EQ(-1, dtctText(fifo.c_str(), nullptr)) << "never blocks on a FIFO";
    std::remove(fifo.c_str());
}

// A MacBinary file is judged by its data fork.
TEST(DtctText, MacBinaryDataFork)
{
    Folder dir;
    std::string text = repeat(kEnglish, 40);
    std::string h(128, '\0');
    h[1] = 5;
    h.replace(2, 5, "notes");
    h.replace(65, 8, "TEXTttxt");
    for (int i = 0; i < 4; ++i)
        h[83 + i] = static_cast<char>((text.size() >> (24 - 8 * i)) & 0xFF);
    std::string file = h + text + std::string((128 - text.size() % 128) % 128, '\0');
    EXPECT_EQ(0x2, dtctText(dir.write(file).c_str(), nullptr));
}

namespace {

// The names the filters know for the default language, in any case.
TEST(Languages, NamesAndCodes)
{
    struct Case {
        const char* name;
        int code;
    } cases[] = {
        {"English", 1000},  {"en", 1000},
        {"Japanese", 2000}, {"japanese", 2000},
        {"JP", 2000},       {"Simplified Chinese", 3000},
        {"cn", 3000},       {"Traditional Chinese", 4000},
        {"tw", 4000},       {"Korean", 5000},
        {"ko", 5000},       {"", 0},
        {"Klingon", -1},    {"Japan", -1},
        {"Chinese", -1},    {" English", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, VYR_GetLangCode(c.name)) << c.name;
    EXPECT_EQ(0, VYR_GetLangCode(nullptr));
    EXPECT_STREQ("English", VYR_GetLangName(1000));
    EXPECT_STREQ("Traditional Chinese", VYR_GetLangName(4000));
    EXPECT_EQ(nullptr, VYR_GetLangName(-1));
    EXPECT_EQ(nullptr, VYR_GetLangName(6000));
}

// The caller's language decides where 8-bit text reads alike in several
// sets; a text one set spells clearly keeps it whatever the language.
TEST(DtctText, TheDefaultLanguageDecides)
{
    Folder dir;
    const std::string keizai = dir.write("\x8C\x6F\x8D\xCF\n"); // two kanji in Shift_JIS
    const std::string jingji = dir.write("\xBE\xAD\xBC\xC3\n"); // two characters in GBK
    const std::string kana =
        dir.write(encode("Shift_JIS", "\xE3\x81\xB2\xE3\x82\x89\xE3\x81\x8C\xE3\x81\xAA\xE3\x81"
                                      "\xA7\xE6\x9B\xB8\xE3\x81\x8F\xE6\x96\x87\xE7\xAB\xA0"));
    struct Case {
        const std::string& file;
        const char* lang;
        int32_t code;
    } cases[] = {
        {keizai, "", 0x200},
        {keizai, "English", 0x200},
        {keizai, "Japanese", 0x100},
        {keizai, "jp", 0x100},
        {keizai, "Klingon", 0x200},
        {keizai, "Korean", 0x1000},
        {jingji, "Simplified Chinese", 0x400},
        {jingji, "Japanese", 0x400},
        {kana, "", 0x100},
        {kana, "Korean", 0x100},
        {kana, "English", 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.file);
        EXPECT_EQ(c.code, dtctText(c.file.c_str(), c.lang) & 0xFFFF);
    }
    // Detection's working area names no language.
    char area[260] = {};
    EXPECT_EQ(0x200, dtctText(keizai.c_str(), area) & 0xFFFF);
    std::memset(area, 'x', sizeof area);
    EXPECT_EQ(0x200, dtctText(keizai.c_str(), area) & 0xFFFF);
}

} // namespace
