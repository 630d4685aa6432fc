// The IGES reader of libvyr_txigs: the per-call context, the 80-column
// record reader with the check of the five sections, the Global,
// Directory Entry and Parameter Data handlers that collect the strings of
// General Note entities, and their ordering and output through the DXF
// filters' output step.
#ifndef VYR_IGS_INTERNAL_H
#define VYR_IGS_INTERNAL_H

#include "dxf_output.h"
#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vyrigs {

using vyrdxf::Output;

struct IgsDirEntry {
    int32_t EntType = 0;
    int64_t ParaStart = 0;
    int64_t ParaLines = 0;
    int64_t DirSeq = 0;
};

enum SrcKind { kSymbol = 2, kPlain = 3, kJis = 999, kLatin1 = 8859 };

struct IgsTextItem {
    double Pos[3] = {0, 0, 0}; // start point x, y, z
    int32_t EntType = 212;
    int64_t StrCount = 0;
    int64_t Font = 0;
    int64_t DirPtr = 0;
    std::string Text;
    std::string Euc; // font 2001: the JIS codes as EUC-JP bytes
    int32_t Taken = 0;
    int32_t Kind = kPlain;
};

struct IgsContext {
    Output Out;
    const TEXTINFO_V5* TextInfo = nullptr;
    uint32_t Option = 0;
    FILE* LogFile = nullptr;
    int16_t LangCode = -1;
    int16_t PlainLang = -1; // the language of plain (font 1) notes
    int TxtFlag = 0;

    FILE* In = nullptr;
    std::vector<uint8_t> ReadBuffer;
    size_t ReadLen = 0, ReadPos = 0;
    int EndFlag = 0;
    char CurSec = 0;
    int64_t SCount = 1, GCount = 1, DCount = 1, PCount = 1, TCount = 1;
    uint8_t EnterCode[2] = {0, 0};
    size_t EnterLen = 0;
    char ParaDelim = ',', RecDelim = ';';
    int ParaNo = 0;
    uint64_t StepCount = 0;

    std::string GblText;
    std::vector<IgsDirEntry> DirPool;
    size_t DirCount = 0;  // complete entries
    size_t DirCursor = 0; // the entry whose parameter data is awaited
    std::vector<IgsTextItem> TextPool;
    IgsTextItem Note; // the first item of the note being read
    std::string ParaText;

    VYR_PROPERTY* Prop = nullptr;

    bool logOn() const { return (Option & QF_OPT_LOG) != 0; }
};

// ---- records (igs_reader.cpp) ------------------------------------------------------------

// Prepares a pass: line end, the section check, the rewind.
int Prepare(IgsContext* c);
// The next record (80 bytes) into rec; *got false at the end of input.
int ReadLine(IgsContext* c, std::string* rec, bool* got);
int64_t SeqOf(const std::string& rec);
int64_t Columns(const std::string& rec, size_t from, size_t to); // 1-based, inclusive
void Log(IgsContext* c, const char* text);

// ---- sections (igs_notes.cpp) ------------------------------------------------------------

int GetDilim(IgsContext* c, size_t* consumed);
bool IsValidDilim(uint8_t ch);
int ProcGblSec(IgsContext* c, const std::string& rec);
int ProcGblSecProP(IgsContext* c, const std::string& rec);
int ProcDirSec(IgsContext* c, const std::string& rec);
int ProcParaSec(IgsContext* c, const std::string& rec);
uint16_t SchInSymbol3(uint8_t ch);

// ---- output (igs_entry.cpp) ----------------------------------------------------------------

int WriteCont(IgsContext* c);
// The source character set of an item kind, and its double-byte flag.
void GetSrcString(int16_t langCode, int kind, std::string* name, int* flag);

int TextToFile(const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di);
int TextToStream(const char* src, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di);
int PropertyOf(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di);

} // namespace vyrigs

#endif
