// The section state machine of the DXF reader: which section is being
// read, which entity or record, and what each group code and value does
// there. The ASCII builds classify the group-code line first and then the
// value line; the binary build handles a whole group at once and knows a
// keyword only under the code it belongs to.
#include "dxf_internal.h"

#include <cstring>

namespace vyrdxf {

namespace {

// Order matters here: kHEADER to kOBJECTS must stay adjacent and in the order of the kSec
// constants, because defVal and binDef compute the section as kSecHeader plus the distance from
// kHEADER. kBLOCKS, for instance, lies 3 after kHEADER and so gives kSecHeader + 3. kNone stays
// below kHEADER, so the range test in binDef rejects it.
enum Kw {
    kNone,
    kSECTION,
    kHEADER,
    kCLASSES,
    kTABLES,
    kBLOCKS,
    kENTITIES,
    kOBJECTS,
    kEOF,
    kENDSEC,
    kTABLE,
    kLAYER,
    kAcDbLayerTableRecord,
    kENDTBL,
    kBLOCK,
    kENDBLK,
    kAcDbBlockBegin,
    kTEXT,
    kAcDbText,
    kMTEXT,
    kAcDbMText,
    kATTDEF,
    kAcDbAttributeDefinition,
    kATTRIB,
    kDIMENSION,
    kLARGE_RADIAL_DIMENSION,
    kARC_DIMENSION,
    kAcDbDimension,
    kTOLERANCE,
    kAcDbFcf,
    kINSERT,
    kACAD_TABLE,
    kAcDbBlockReference,
    kOLE2FRAME,
    kAcDbOle2Frame,
    kXRECORD,
    kAcDbXrecord,
    kTDCREATE,
    kTDUPDATE,
    kTDINDWG
};

// A null text marks the end of a row in kByLength: slots that a row leaves unfilled are
// zero-initialised, and keywordOf stops at the first one. A row that used all ten slots would end
// with the array bound instead.
struct KwName {
    const char* text;
    Kw kw;
};

// Grouped by length, so that a value is compared with the few keywords of
// its own length only.
const KwName kByLength[][10] = {
    /* 0 */ {},
    /* 1 */ {},
    /* 2 */ {},
    /* 3 */ {{"EOF", kEOF}},
    /* 4 */ {{"TEXT", kTEXT}},
    /* 5 */ {{"TABLE", kTABLE}, {"LAYER", kLAYER}, {"MTEXT", kMTEXT}, {"BLOCK", kBLOCK}},
    /* 6 */
    {{"HEADER", kHEADER},
     {"TABLES", kTABLES},
     {"BLOCKS", kBLOCKS},
     {"ENDSEC", kENDSEC},
     {"ENDTBL", kENDTBL},
     {"ENDBLK", kENDBLK},
     {"ATTDEF", kATTDEF},
     {"ATTRIB", kATTRIB},
     {"INSERT", kINSERT}},
    /* 7 */
    {{"SECTION", kSECTION},
     {"CLASSES", kCLASSES},
     {"OBJECTS", kOBJECTS},
     {"AcDbFcf", kAcDbFcf},
     {"XRECORD", kXRECORD}},
    /* 8 */ {{"ENTITIES", kENTITIES}, {"AcDbText", kAcDbText}, {"$TDINDWG", kTDINDWG}},
    /* 9 */
    {{"AcDbMText", kAcDbMText},
     {"TOLERANCE", kTOLERANCE},
     {"DIMENSION", kDIMENSION},
     {"OLE2FRAME", kOLE2FRAME},
     {"$TDCREATE", kTDCREATE},
     {"$TDUPDATE", kTDUPDATE}},
    /* 10 */ {{"ACAD_TABLE", kACAD_TABLE}},
    /* 11 */ {{"AcDbXrecord", kAcDbXrecord}},
    /* 12 */ {},
    /* 13 */
    {{"AcDbDimension", kAcDbDimension},
     {"ARC_DIMENSION", kARC_DIMENSION},
     {"AcDbOle2Frame", kAcDbOle2Frame}},
    /* 14 */ {{"AcDbBlockBegin", kAcDbBlockBegin}},
    /* 15 */ {},
    /* 16 */ {},
    /* 17 */ {},
    /* 18 */ {{"AcDbBlockReference", kAcDbBlockReference}},
    /* 19 */ {},
    /* 20 */ {{"AcDbLayerTableRecord", kAcDbLayerTableRecord}},
    /* 21 */ {},
    /* 22 */ {{"LARGE_RADIAL_DIMENSION", kLARGE_RADIAL_DIMENSION}},
    /* 23 */ {{"AcDbAttributeDefinition", kAcDbAttributeDefinition}},
};

// Finds a keyword by using the value's length as the row number, then comparing only that row. The
// match is exact and case-sensitive: "LAYER" is looked for among the four names of row 5, while
// "Layer" or "LAYER " gives kNone.
Kw keywordOf(const std::string& v)
{
    const size_t n = v.size();
    // The table has rows for lengths 0 to 23, so a longer value, such as a long text line, is
    // turned away before it could index past the end.
    if (n >= sizeof kByLength / sizeof kByLength[0])
        return kNone;
    for (const KwName& k : kByLength[n]) {
        if (!k.text)
            break;
        // The comparison covers n bytes and no terminator, which is enough only because each name
        // stands in the row of its own length. A new keyword placed in a wrong row would either
        // never match properly or match on a mere prefix.
        if (k.text[0] == v[0] && std::memcmp(k.text, v.data(), n) == 0)
            return k.kw;
    }
    return kNone;
}

// Decimal text of an ASCII value as an int; int16Of is its counterpart for binary groups. The
// callers here test only the bits 1, 2 and 4 of the result.
int atoiOf(const std::string& v)
{
    return static_cast<int>(ParseLong(v.c_str()));
}

// The 16-bit integer of a binary group.
int int16Of(const std::string& v)
{
    // A value too short to hold the integer counts as 0, which means that no flag is set, and
    // keeps GetWord from reading beyond the string.
    if (v.size() < 2)
        return 0;
    return static_cast<int16_t>(GetWord(reinterpret_cast<const uint8_t*>(v.data())));
}

// ---- ASCII text pass: group-code classification -------------------------------------

int32_t defSec(DxfContext* c, int32_t code)
{
    // Outside a section two codes matter: 0, which may bring SECTION or EOF, and the one code 2
    // that follows a SECTION and names the section. The pairs "0, SECTION, 2, ENTITIES" run
    // through here twice: defVal raises SectionStart on the first pair, and the second pair uses
    // it up.
    if (code == 0) {
        c->EF.XrefBlock = 0;
        return 0;
    }
    if (code == 2 && c->FF.SectionStart) {
        c->FF.SectionStart = 0;
        return 2;
    }
    return kNoCode;
}

// For sections whose contents are not wanted: only code 0 gets through, since that is the code
// under which ENDSEC arrives.
int32_t gemSec(int32_t code)
{
    return code == 0 ? 0 : kNoCode;
}

int32_t tblSec(DxfContext* c, int32_t code)
{
    switch (code) {
    case 0:
    case 2:
    case 100:
        return code;
    // Every table has a code 70, but only those read after the LAYER table was named are of
    // interest. The table's own 70, its entry count, passes here as well; tblVal ignores it
    // because no layer record is open yet.
    case 70:
        return c->FF.LayerTable ? 70 : kNoCode;
    default:
        return kNoCode;
    }
}

// Runs on the code line, before the value is known, and so decides from the flags of earlier pairs
// whether the coming value is text. It raises TakeText for such a value and maps codes that BLOCKS
// has no use for to kNoCode.
int32_t blkSec(DxfContext* c, int32_t code)
{
    EntityFlags& e = c->EF;
    switch (code) {
    case 0:
        e.XrefBlock = 0;
        return 0;
    case 1:
        // Code 1 carries the last or only piece of a text, so the class flags are used up here and
        // a further code 1 in the same entity is not taken. XrefBlock stays set until the next
        // code 0.
        if (e.TextClass || e.XrefBlock || e.FcfClass) {
            e.TextClass = 0;
            e.FcfClass = 0;
            e.TakeText = 1;
        }
        return 1;
    case 2:
        // Without extEntities the name of an insert is picked up as a taken value. With it, blkVal
        // stores the name through ProcInsInfo once the block reference part has begun.
        if (!c->B->extEntities && e.IsInsert)
            e.TakeText = 1;
        return 2;
    // Long MTEXT contents come as several code 3 pieces followed by a final code 1. TextClass
    // therefore stays set here, or the pieces after the first would be lost.
    case 3:
        if (e.TextClass)
            e.TakeText = 1;
        return 3;
    case 10:
    case 20:
    case 30:
    case 310:
        return code;
    case 11:
    case 21:
    case 31:
        // Other entities use these codes too, for example the alignment point of a TEXT, so they
        // pass only while a dimension is open.
        return e.DimClass ? code : kNoCode;
    case 70:
        return c->FF.InBlock ? 70 : kNoCode;
    case 100:
        // A subclass marker begins a new part of the entity, so a value taken for the part before
        // it must not run on into this one.
        e.TakeText = 0;
        return 100;
    default:
        return kNoCode;
    }
}

// The ENTITIES counterpart of blkSec. It differs in passing code 8, because texts here are
// filtered by layer, in passing code 70 without asking for an open block, and in taking the code 2
// of an attribute definition as text.
int32_t entiSec(DxfContext* c, int32_t code)
{
    EntityFlags& e = c->EF;
    switch (code) {
    case 0:
    case 8:
    case 10:
    case 20:
    case 30:
    case 70:
    case 310:
        return code;
    case 1:
        if (e.TextClass || e.FcfClass) {
            e.TextClass = 0;
            e.FcfClass = 0;
            e.TakeText = 1;
        }
        return 1;
    case 2:
        // Code 2 of an attribute definition is its tag. The flag is cleared at once so that only
        // the first code 2 after the subclass marker is taken.
        if (e.AttDefClass) {
            e.TakeText = 1;
            e.AttDefClass = 0;
        }
        return 2;
    case 3:
        if (e.TextClass)
            e.TakeText = 1;
        return 3;
    case 11:
    case 21:
    case 31:
        return e.DimClass ? code : kNoCode;
    case 100:
        e.TakeText = 0;
        return 100;
    default:
        return kNoCode;
    }
}

// ---- ASCII text pass: values ------------------------------------------------------------

int defVal(DxfContext* c, const std::string& v, Kw kw, int32_t code)
{
    switch (kw) {
    case kSECTION:
        if (code == 0)
            c->FF.SectionStart = 1;
        break;
    case kHEADER:
    case kCLASSES:
    case kTABLES:
    case kBLOCKS:
    case kENTITIES:
    case kOBJECTS:
        if (code == 2) {
            // The section number comes from the keyword's place in Kw: ENTITIES is 4 after HEADER,
            // which gives kSecHeader + 4. From the next pair on, GpCodeProc and ValueProc dispatch
            // to that section's functions.
            c->Sec = static_cast<uint8_t>(kSecHeader + (kw - kHEADER));
            c->FF.SectionStart = 0;
        }
        break;
    case kEOF:
        if (code == 0)
            c->FF.EndFlag = 1;
        break;
    default:
        break;
    }
    (void)v;
    return QF_OK;
}

// Skips a section while watching for its end. The code must be 0, so a header variable or object
// whose string value happens to be "ENDSEC" does not end the section.
int gemVal(DxfContext* c, Kw kw, int32_t code)
{
    if (kw == kENDSEC && code == 0)
        SectionEnd(c);
    return QF_OK;
}

// Serves both builds; binary selects how strict the keyword checks are and how the flags word is
// decoded. A layer is built up over several groups: 0 TABLE sets InTable, 2 LAYER sets LayerTable,
// 0 LAYER begins a record, 100 AcDbLayerTableRecord opens its pool entry, and codes 2 and 70 then
// fill that entry in.
int tblVal(DxfContext* c, const std::string& v, Kw kw, int32_t code, bool binary)
{
    FileFlags& f = c->FF;
    EntityFlags& e = c->EF;
    switch (kw) {
    case kTABLE:
        if (code == 0) {
            f.InTable = 1;
            return QF_OK;
        }
        break;
    case kLAYER:
        if (code == 0) {
            if (f.LayerTable)
                e.IsLayer = 1;
            return QF_OK;
        }
        // Under code 2 the word is the name of the table, so it has to follow a TABLE. An ASCII
        // file that breaks this order is refused, while a binary one is read on.
        if (code == 2) {
            if (f.InTable)
                f.LayerTable = 1;
            else if (!binary)
                return QF_ERR_FORMAT;
            return QF_OK;
        }
        break;
    case kAcDbLayerTableRecord:
        if (code == 100) {
            if (f.LayerTable) {
                e.LayerClass = 1;
                // The entry is made at the subclass marker, before the name or the flags are
                // known, so that both can go to the last entry of the pool whichever comes first.
                c->LayerPool.emplace_back();
                c->LayerPool.back().Flags = 1; // visible until its flags say frozen
            }
            return QF_OK;
        }
        break;
    case kENDTBL:
        if (code == 0) {
            f.InTable = f.LayerTable = 0;
            if (!binary)
                e.IsLayer = e.LayerClass = 0;
            return QF_OK;
        }
        break;
    case kENDSEC:
        if (code == 0) {
            SectionEnd(c);
            return QF_OK;
        }
        break;
    case kEOF:
        // A binary file that ends inside the section is finished here. In the ASCII build the
        // keyword falls through to the code checks below.
        if (binary && code == 0) {
            f.EndFlag = 1;
            return QF_OK;
        }
        break;
    default:
        break;
    }
    // The ASCII builds take a keyword of the section as a keyword under any
    // code: a layer named "TABLE" is not stored.
    if (!binary && (kw == kTABLE || kw == kLAYER || kw == kAcDbLayerTableRecord || kw == kENDTBL ||
                    kw == kENDSEC))
        return QF_OK;
    // A layer record names its layer before its flags word: the record
    // stays open until its entry ends, so the frozen bit counts in either
    // order.
    if (code == 2 && e.LayerClass)
        return ProcDimInfo(c->LayerPool, v, c->CurBlock, 0);
    // Bit 1 means frozen, and the stored value is the inverse: 0 for frozen, 1 for visible. A
    // flags word of 5 has bit 1 set and stores 0; a 4, locked but not frozen, stores 1.
    // SearchPoint later drops ENTITIES texts on layers whose entry is 0.
    if (code == 70 && e.LayerClass && !c->LayerPool.empty()) {
        const int flags = binary ? int16Of(v) : atoiOf(v);
        c->LayerPool.back().Flags = (flags & 1) ? 0 : 1;
    }
    return QF_OK;
}

// A keyword of the ASCII BLOCKS section; 1 when it was one.
int blkKeyword(DxfContext* c, Kw kw, int32_t code, int* st)
{
    // Returns 1 for a keyword even when its code is not the expected one, and blkVal then does
    // nothing more with the value. The result thus says only whether the value was used up;
    // whether it was acceptable is reported through st.
    FileFlags& f = c->FF;
    EntityFlags& e = c->EF;
    const bool ext = c->B->extEntities;
    *st = QF_OK;
    switch (kw) {
    case kBLOCK:
        if (code == 0)
            f.InBlock = 1;
        return 1;
    // BLOCKS is stricter than ENTITIES: ENDBLK or ENDSEC under a code other than 0, and an MTEXT
    // or OLE subclass name without its entity, are format errors. entiVal passes over the same
    // cases in silence.
    case kENDBLK:
        if (code == 0)
            f.InBlock = f.BlockBegin = 0;
        else
            *st = QF_ERR_FORMAT;
        return 1;
    // Arms the next code 2 as the name of the block. blkVal disarms it after one use, since later
    // code 2 values in the block are tags or names of other blocks and must not replace CurBlock.
    case kAcDbBlockBegin:
        if (f.InBlock && code == 100)
            f.BlockBegin = 1;
        return 1;
    case kTEXT:
        if (f.InBlock && code == 0)
            e.IsText = 1;
        return 1;
    // A block's attribute definition counts as text too, because its value comes under the
    // AcDbText part. Whether that text is kept is settled later, when its code 70 arrives.
    case kAcDbText:
        if ((e.IsText || e.IsAttDef) && code == 100)
            e.TextClass = 1;
        return 1;
    case kMTEXT:
        if (f.InBlock && code == 0)
            e.IsMText = 1;
        return 1;
    case kAcDbMText:
        if (!e.IsMText)
            *st = QF_ERR_FORMAT;
        else if (code == 100)
            e.TextClass = 1;
        return 1;
    case kATTDEF:
        if (code == 0)
            e.IsAttDef = 1;
        return 1;
    case kAcDbAttributeDefinition:
        if (e.IsAttDef && code == 100)
            e.AttDefClass = 1;
        return 1;
    case kDIMENSION:
        if (code == 0)
            e.IsDim = 1;
        return 1;
    case kAcDbDimension:
        if (e.IsDim && code == 100) {
            e.DimClass = 1;
            // Opens the entry that codes 2, 11, 21 and 31 of this dimension work on. SearchPoint
            // uses only entries whose Flags have become 7, so a dimension that breaks off early
            // has no effect.
            c->BlockDimPool.emplace_back();
        }
        return 1;
    case kTOLERANCE:
        if (f.InBlock && code == 0)
            e.IsTolerance = 1;
        return 1;
    case kAcDbFcf:
        if (e.IsTolerance && code == 100)
            e.FcfClass = 1;
        return 1;
    // With extEntities a table is handled as an insert, because it too has a block reference part
    // that names the block with its contents. Without it, 0 is returned and the value goes on to
    // the code switch in blkVal as plain data.
    case kACAD_TABLE:
        if (!ext)
            return 0;
        [[fallthrough]];
    case kINSERT:
        if (f.InBlock && code == 0)
            e.IsInsert = 1;
        return 1;
    case kAcDbBlockReference:
        if (!ext)
            return 0;
        if (e.IsInsert && code == 100) {
            e.InsertClass = 1;
            c->InsertPool.emplace_back();
        }
        return 1;
    case kOLE2FRAME:
        if (f.InBlock && code == 0)
            e.IsOle = 1;
        return 1;
    case kAcDbOle2Frame:
        if (!e.IsOle)
            *st = QF_ERR_FORMAT;
        else if (code == 100)
            e.OleClass = 1;
        return 1;
    case kENDSEC:
        if (code == 0)
            SectionEnd(c);
        else
            *st = QF_ERR_FORMAT;
        return 1;
    default:
        return 0;
    }
}

// Tries the value as a keyword first and looks at its code only if it was none. Text itself is not
// stored here, as blkSec has already marked it with TakeText.
int blkVal(DxfContext* c, const std::string& v, Kw kw, int32_t code)
{
    int st = QF_OK;
    if (kw != kNone && blkKeyword(c, kw, code, &st))
        return st;
    EntityFlags& e = c->EF;
    const bool ext = c->B->extEntities;
    switch (code) {
    case 10:
    case 20:
    case 30:
        if (ext && e.InsertClass)
            return ProcInsInfo(c->InsertPool, code, c, v);
        TakePoint(c, code, v);
        return QF_OK;
    case 2:
        if (ext && e.InsertClass)
            return ProcInsInfo(c->InsertPool, 2, c, v);
        // The name here is the block that the dimension refers to. CurBlock goes along because
        // SearchPoint looks these entries up by the block that contains them.
        if (e.DimClass)
            return ProcDimInfo(c->BlockDimPool, v, c->CurBlock, 3);
        if (c->FF.BlockBegin) {
            c->FF.BlockBegin = 0;
            return PreProcBlockName(c->CurBlock, v);
        }
        return QF_OK;
    case 11:
    case 21:
    case 31:
        if (e.DimClass)
            ProcView(c->BlockDimPool, code);
        return QF_OK;
    case 70: {
        const int flags = atoiOf(v);
        // Code 70 follows both a block's name and an attribute definition's text. Bit 4 marks an
        // external reference, whose path under code 1 blkSec then takes as text. Otherwise bit 2,
        // constant, decides: with 0, 1 or 8 the definition's text, already stored by now, is
        // dropped again, and with 2 it stays.
        if (flags & 4) {
            e.XrefBlock = 1;
        } else if (!(flags & 6)) {
            // The default value of a non-constant attribute definition is
            // a prompt's answer, not drawing text.
            if (e.FromAttDef)
                DropLastText(c);
            e.FromAttDef = 0;
        }
        return QF_OK;
    }
    default:
        return QF_OK;
    }
}

// Keywords are used up under any code, but they set flags only under the code they belong to. A
// subclass name needs its entity flag as well, so the order 0 TEXT, 100 AcDbText, 1 contents is
// what makes a text count.
int entiVal(DxfContext* c, const std::string& v, Kw kw, int32_t code)
{
    EntityFlags& e = c->EF;
    const bool ext = c->B->extEntities;
    switch (kw) {
    case kTEXT:
        if (code == 0)
            e.IsText = 1;
        return QF_OK;
    // Attributes carry their text in this part, so they count along with TEXT. Attribute
    // definitions are left out, unlike in BLOCKS: of a definition in ENTITIES only the tag is
    // taken.
    case kAcDbText:
        if ((e.IsText || e.IsAttrib) && code == 100)
            e.TextClass = 1;
        return QF_OK;
    case kMTEXT:
        if (code == 0)
            e.IsMText = 1;
        return QF_OK;
    case kAcDbMText:
        if ((e.IsMText || e.IsAttrib) && code == 100)
            e.TextClass = 1;
        return QF_OK;
    case kATTRIB:
        if (code == 0)
            e.IsAttrib = 1;
        return QF_OK;
    case kATTDEF:
        if (code == 0)
            e.IsAttDef = 1;
        return QF_OK;
    case kAcDbAttributeDefinition:
        if (e.IsAttDef && code == 100)
            e.AttDefClass = 1;
        return QF_OK;
    // Without extEntities these two do not set IsDim, so the AcDbDimension part that follows opens
    // no entry in DimPool.
    case kLARGE_RADIAL_DIMENSION:
    case kARC_DIMENSION:
        if (!ext)
            break;
        [[fallthrough]];
    case kDIMENSION:
        if (code == 0)
            e.IsDim = 1;
        return QF_OK;
    case kAcDbDimension:
        if (e.IsDim && code == 100) {
            e.DimClass = 1;
            c->DimPool.emplace_back();
        }
        return QF_OK;
    case kTOLERANCE:
        if (code == 0)
            e.IsTolerance = 1;
        return QF_OK;
    case kAcDbFcf:
        if (e.IsTolerance && code == 100)
            e.FcfClass = 1;
        return QF_OK;
    case kACAD_TABLE:
        if (!ext)
            break;
        [[fallthrough]];
    case kINSERT:
        if (code == 0)
            e.IsInsert = 1;
        return QF_OK;
    case kAcDbBlockReference:
        if (e.IsInsert && code == 100) {
            e.InsertClass = 1;
            c->InsertPool.emplace_back();
        }
        return QF_OK;
    case kOLE2FRAME:
        if (code == 0)
            e.IsOle = 1;
        return QF_OK;
    case kAcDbOle2Frame:
        if (e.IsOle && code == 100)
            e.OleClass = 1;
        return QF_OK;
    case kENDSEC:
        if (code == 0)
            SectionEnd(c);
        return QF_OK;
    default:
        break;
    }
    switch (code) {
    case 10:
    case 20:
    case 30:
        if (e.InsertClass)
            return ProcInsInfo(c->InsertPool, code, c, v);
        TakePoint(c, code, v);
        return QF_OK;
    case 2:
        // Names the block that holds the drawn dimension. SearchPoint keeps the texts of that
        // block if the entry is complete, even when no insert places it.
        if (e.DimClass)
            return ProcDimInfo(c->DimPool, v, c->CurBlock, 1);
        if (e.InsertClass)
            return ProcInsInfo(c->InsertPool, 2, c, v);
        return QF_OK;
    case 8:
        // The layer comes before the text, so it is remembered for the entity kinds listed here,
        // and frozen layers can be sorted out at the end of the drawing.
        if (e.IsText || e.IsMText || e.IsTolerance)
            return PreProcBlockName(c->CurLayer, v);
        return QF_OK;
    case 11:
    case 21:
    case 31:
        if (e.DimClass)
            ProcView(c->DimPool, code);
        return QF_OK;
    case 70:
        // Bit 1 marks an invisible attribute. Its text was stored before this group arrived, so it
        // is taken back: flags 1 or 9 drop it, 8 keeps it. FromAttrib is then cleared, so that a
        // second 70 cannot remove an unrelated text.
        if (atoiOf(v) & 1) {
            if (e.FromAttrib)
                DropLastText(c);
            e.FromAttrib = 0;
        }
        return QF_OK;
    default:
        return QF_OK;
    }
}

// Stores the point of the last block-level insert when its entity ends:
// its name came before its insertion point.
int placeBlockInsert(DxfContext* c)
{
    // Has to run before EF is reset at code 0, since IsInsert still describes the entity that has
    // just ended. The section is checked as well because only BLOCKS uses this pool; inserts in
    // ENTITIES get their point through ProcInsInfo.
    if (c->EF.IsInsert && c->Sec == kSecBlocks && !c->BlockInsertPool.empty()) {
        DxfPoint& p = c->BlockInsertPool.back();
        // RefPos is the offset that counts later: reSch copies it into the placement, and
        // SearchPoint adds it to the reference point of each text in the block.
        for (int i = 0; i < 3; ++i)
            p.Pos[i] = p.RefPos[i] = c->CurPoint[i];
    }
    return QF_OK;
}

// ---- binary text pass -----------------------------------------------------------------

int binBlk(DxfContext* c, const std::string& v, int32_t code)
{
    // Keywords are looked up under codes 0 and 100 only, so a text whose contents are "ENDSEC"
    // stays a text. Code and value are both at hand, so text goes straight to ProcCont without the
    // detour over TakeText. The flags are set as in blkKeyword, except that a wrong order is
    // ignored and not reported as an error.
    FileFlags& f = c->FF;
    EntityFlags& e = c->EF;
    if (code == 0) {
        switch (keywordOf(v)) {
        case kBLOCK:
            f.InBlock = 1;
            break;
        case kENDBLK:
            f.InBlock = f.BlockBegin = 0;
            break;
        case kTEXT:
            if (f.InBlock)
                e.IsText = 1;
            break;
        case kMTEXT:
            if (f.InBlock)
                e.IsMText = 1;
            break;
        case kATTDEF:
            e.IsAttDef = 1;
            break;
        case kDIMENSION:
            e.IsDim = 1;
            break;
        case kTOLERANCE:
            e.IsTolerance = 1;
            break;
        case kINSERT:
            if (f.InBlock)
                e.IsInsert = 1;
            break;
        case kOLE2FRAME:
            if (f.InBlock)
                e.IsOle = 1;
            break;
        case kENDSEC:
            SectionEnd(c);
            break;
        case kEOF:
            f.EndFlag = 1;
            break;
        default:
            break;
        }
        return QF_OK;
    }
    if (code == 100) {
        switch (keywordOf(v)) {
        case kAcDbBlockBegin:
            if (f.InBlock)
                f.BlockBegin = 1;
            break;
        case kAcDbText:
            if ((e.IsText || e.IsAttDef) && !e.IsMText)
                e.TextClass = 1;
            break;
        case kAcDbMText:
            if (e.IsMText)
                e.TextClass = 1;
            break;
        case kAcDbDimension:
            if (e.IsDim) {
                e.DimClass = 1;
                c->BlockDimPool.emplace_back();
            }
            break;
        case kAcDbFcf:
            if (e.IsTolerance)
                e.FcfClass = 1;
            break;
        case kAcDbOle2Frame:
            if (e.IsOle)
                e.OleClass = 1;
            break;
        default:
            break;
        }
        return QF_OK;
    }
    switch (code) {
    case 1:
        if (e.TextClass || e.XrefBlock || e.FcfClass) {
            // The status is kept aside so that the class flags are cleared even if storing the
            // text fails.
            const int st = ProcCont(c, v, 1);
            e.TextClass = e.FcfClass = 0;
            return st;
        }
        // In an OLE frame a code 1 follows the 310 chunks and closes the data, so this is the
        // moment when the collected object can be handed over.
        if (e.OleClass)
            return HandOverObject(c);
        return QF_OK;
    case 2:
        if (e.DimClass)
            return ProcDimInfo(c->BlockDimPool, v, c->CurBlock, 3);
        if (f.BlockBegin) {
            f.BlockBegin = 0;
            return PreProcBlockName(c->CurBlock, v);
        }
        if (e.IsInsert)
            return ProcCont(c, v, 2);
        return QF_OK;
    case 3:
        // TextClass is left set, as more code 3 pieces and the closing code 1 may still follow.
        return e.TextClass ? ProcCont(c, v, 3) : QF_OK;
    case 10:
    case 20:
    case 30:
        TakePoint(c, code, v);
        return QF_OK;
    case 11:
    case 21:
    case 31:
        if (e.DimClass)
            ProcView(c->BlockDimPool, code);
        return QF_OK;
    case 70: {
        const int flags = int16Of(v);
        if (flags & 4) {
            e.XrefBlock = 1;
        } else if (!(flags & 6)) {
            if (e.FromAttDef)
                DropLastText(c);
            e.FromAttDef = 0;
        }
        return QF_OK;
    }
    case 310:
        // Each 310 group is one chunk of the object's data. If embedding is not asked for, the
        // group goes to ObjectRefused and nothing is collected.
        if (e.OleClass) {
            if (c->Option & QF_OPT_EMBED)
                return ProcOleCont(c, v);
            return ObjectRefused(c);
        }
        return QF_OK;
    default:
        return QF_OK;
    }
}

// Follows the plan of binBlk but needs no open block, fills DimPool and InsertPool in place of the
// block pools, and notes the layer of texts.
int binEnti(DxfContext* c, const std::string& v, int32_t code)
{
    EntityFlags& e = c->EF;
    if (code == 0) {
        switch (keywordOf(v)) {
        case kTEXT:
            e.IsText = 1;
            break;
        case kMTEXT:
            e.IsMText = 1;
            break;
        case kATTRIB:
            e.IsAttrib = 1;
            break;
        case kATTDEF:
            e.IsAttDef = 1;
            break;
        case kDIMENSION:
            e.IsDim = 1;
            break;
        case kTOLERANCE:
            e.IsTolerance = 1;
            break;
        case kINSERT:
            e.IsInsert = 1;
            break;
        case kOLE2FRAME:
            e.IsOle = 1;
            break;
        case kENDSEC:
            SectionEnd(c);
            break;
        case kEOF:
            c->FF.EndFlag = 1;
            break;
        default:
            break;
        }
        return QF_OK;
    }
    if (code == 100) {
        switch (keywordOf(v)) {
        case kAcDbText:
            if (e.IsText || e.IsAttrib)
                e.TextClass = 1;
            break;
        case kAcDbMText:
            if (e.IsMText || e.IsAttrib)
                e.TextClass = 1;
            break;
        case kAcDbAttributeDefinition:
            if (e.IsAttDef)
                e.AttDefClass = 1;
            break;
        case kAcDbDimension:
            if (e.IsDim) {
                e.DimClass = 1;
                c->DimPool.emplace_back();
            }
            break;
        case kAcDbFcf:
            if (e.IsTolerance)
                e.FcfClass = 1;
            break;
        case kAcDbBlockReference:
            if (e.IsInsert) {
                e.InsertClass = 1;
                c->InsertPool.emplace_back();
            }
            break;
        case kAcDbOle2Frame:
            if (e.IsOle)
                e.OleClass = 1;
            break;
        default:
            break;
        }
        return QF_OK;
    }
    switch (code) {
    case 1:
        if (e.TextClass || e.FcfClass) {
            const int st = ProcCont(c, v, 1);
            e.TextClass = e.FcfClass = 0;
            return st;
        }
        if (e.OleClass)
            return HandOverObject(c);
        return QF_OK;
    case 2:
        // The meaning of code 2 depends on the open part: a dimension's block, an insert's block
        // or a definition's tag. The first two go to their pools as references; only the tag is
        // text, and it is taken once.
        if (e.DimClass)
            return ProcDimInfo(c->DimPool, v, c->CurBlock, 1);
        if (e.InsertClass)
            return ProcInsInfo(c->InsertPool, 2, c, v);
        if (e.AttDefClass) {
            const int st = ProcCont(c, v, 2);
            e.AttDefClass = 0;
            return st;
        }
        return QF_OK;
    case 3:
        return e.TextClass ? ProcCont(c, v, 3) : QF_OK;
    case 8:
        if (e.IsText || e.IsMText || e.IsTolerance)
            return PreProcBlockName(c->CurLayer, v);
        return QF_OK;
    case 10:
    case 20:
    case 30:
        if (e.InsertClass)
            return ProcInsInfo(c->InsertPool, code, c, v);
        TakePoint(c, code, v);
        return QF_OK;
    case 11:
    case 21:
    case 31:
        if (e.DimClass)
            ProcView(c->DimPool, code);
        return QF_OK;
    case 70:
        if (int16Of(v) & 1) {
            if (e.FromAttrib)
                DropLastText(c);
            e.FromAttrib = 0;
        }
        return QF_OK;
    case 310:
        if (e.OleClass) {
            if (c->Option & QF_OPT_EMBED)
                return ProcOleCont(c, v);
            return ObjectRefused(c);
        }
        return QF_OK;
    default:
        return QF_OK;
    }
}

int binDef(DxfContext* c, const std::string& v, int32_t code)
{
    const Kw kw = keywordOf(v);
    if (code == 0) {
        if (kw == kSECTION)
            c->FF.SectionStart = 1;
        else if (kw == kEOF)
            c->FF.EndFlag = 1;
    } else if (code == 2 && kw >= kHEADER && kw <= kOBJECTS) {
        // Same arithmetic as in defVal. SectionStart is not asked for, so outside a section any
        // code 2 with one of the six names opens that section.
        c->Sec = static_cast<uint8_t>(kSecHeader + (kw - kHEADER));
        c->FF.SectionStart = 0;
    }
    return QF_OK;
}

} // namespace

// Clears all reading state, so an unclosed table, block or entity cannot leak into the next
// section. The pools are kept, since SearchPoint needs them after the last section. Callers that
// hold references to EF or FF see the cleared values.
void SectionEnd(DxfContext* c)
{
    c->Sec = kSecNone;
    c->EF = EntityFlags();
    c->FF = FileFlags();
}

// First half of an ASCII pair: reduces the code to one the section uses and leaves it in GroupCode
// for ValueProc, so the two must be called in turn. With "1" after an AcDbText marker, blkSec or
// entiSec raises TakeText before the text line itself is looked at.
int GpCodeProc(DxfContext* c, int32_t code)
{
    switch (c->Sec) {
    case kSecHeader:
    case kSecClasses:
    case kSecObjects:
        c->GroupCode = gemSec(code);
        break;
    case kSecTables:
        c->GroupCode = tblSec(c, code);
        break;
    case kSecBlocks:
        c->GroupCode = blkSec(c, code);
        break;
    case kSecEntities:
        c->GroupCode = entiSec(c, code);
        break;
    default:
        c->GroupCode = defSec(c, code);
        break;
    }
    return QF_OK;
}

int ValueProc(DxfContext* c, const std::string& v)
{
    const int32_t code = c->GroupCode;
    // Code 0 starts a new entity. The insert that may have just ended is completed first, as that
    // needs the old flags; then they are cleared, and only after that may the new keyword set its
    // own. Any other order loses the insert's point or the new entity's flag.
    if (code == 0) {
        placeBlockInsert(c);
        c->EF = EntityFlags();
    }
    const Kw kw = keywordOf(v);
    switch (c->Sec) {
    case kSecHeader:
    case kSecClasses:
    case kSecObjects:
        return gemVal(c, kw, code);
    case kSecTables:
        return tblVal(c, v, kw, code, false);
    case kSecBlocks:
        return blkVal(c, v, kw, code);
    case kSecEntities:
        return entiVal(c, v, kw, code);
    default:
        return defVal(c, v, kw, code);
    }
}

// Does for a whole binary group what GpCodeProc and ValueProc do for two lines. The value is read
// from Line, where ReadGroup put it, and numbers are still raw bytes there.
int MatchValue(DxfContext* c, int32_t code)
{
    const std::string& v = c->Line;
    if (code == 0) {
        placeBlockInsert(c);
        c->EF = EntityFlags();
    }
    switch (c->Sec) {
    case kSecHeader:
    case kSecClasses:
    case kSecObjects:
        if (code == 0)
            return gemVal(c, keywordOf(v), 0);
        return QF_OK;
    // Only these three codes carry names. Other values may be raw integer bytes, so they are
    // passed on as kNone without being compared with keywords.
    case kSecTables:
        return tblVal(c, v, (code == 0 || code == 2 || code == 100) ? keywordOf(v) : kNone, code,
                      true);
    case kSecBlocks:
        return binBlk(c, v, code);
    case kSecEntities:
        return binEnti(c, v, code);
    default:
        return binDef(c, v, code);
    }
}

// ---- property pass ---------------------------------------------------------------------

int ProPGpCodeProc(DxfContext* c, int32_t code)
{
    // Code half of the property pass, which reads three date variables of the header and, where
    // readObjects is set, the strings of an extended record. The other sections are skipped up to
    // their ENDSEC.
    EntityFlags& e = c->EF;
    switch (c->Sec) {
    case kSecHeader:
        if (code == 0 || code == 9) {
            c->GroupCode = code;
        } else if (code == 40) {
            c->GroupCode = 40;
            // Many header variables have their value under code 40. It is taken only if the name
            // before it, under code 9, was one of the three that ProPValueProc flags.
            if (e.IsTdCreate || e.IsTdUpdate || e.IsTdInDwg)
                e.TakeText = 1;
        } else {
            c->GroupCode = kNoCode;
        }
        break;
    case kSecClasses:
    case kSecTables:
    case kSecBlocks:
    case kSecEntities:
        c->GroupCode = gemSec(code);
        break;
    case kSecObjects:
        if (!c->B->readObjects) {
            c->GroupCode = gemSec(code);
            break;
        }
        switch (code) {
        case 0:
            c->GroupCode = 0;
            // A code 0 while the record's data is open means that the record has ended. Clearing
            // PropCont then stops the pass, as the strings wanted from this section have been
            // read.
            if (e.XRecordClass)
                c->PropCont = 0;
            break;
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 7:
        case 8:
            c->GroupCode = code;
            // These are string codes of the record's data. Code 5 is missing from the list because
            // it holds a handle, and so it falls to the default.
            if (e.XRecordClass)
                e.TakeText = 1;
            break;
        case 100:
            c->GroupCode = 100;
            // The marker may open a different part, so the record data is closed first.
            // ProPValueProc sets the flag again if the name turns out to be AcDbXrecord.
            e.XRecordClass = 0;
            e.TakeText = 0;
            break;
        case 280:
            c->GroupCode = 280;
            break;
        default:
            c->GroupCode = kNoCode;
            break;
        }
        break;
    default:
        c->GroupCode = defSec(c, code);
        break;
    }
    return QF_OK;
}

int ProPValueProc(DxfContext* c, const std::string& v)
{
    const int32_t code = c->GroupCode;
    EntityFlags& e = c->EF;
    // A new variable name ends the one before it. Without this, the flag left by $TDCREATE would
    // make the code 40 of a later variable such as $LTSCALE count as a date.
    if (code == 9)
        c->EF = EntityFlags();
    const Kw kw = keywordOf(v);
    switch (c->Sec) {
    case kSecHeader:
        switch (kw) {
        case kTDCREATE:
            if (code == 9)
                e.IsTdCreate = 1;
            break;
        case kTDUPDATE:
            if (code == 9)
                e.IsTdUpdate = 1;
            break;
        case kTDINDWG:
            if (code == 9)
                e.IsTdInDwg = 1;
            break;
        case kENDSEC:
            if (code != 0)
                return QF_ERR_FORMAT;
            SectionEnd(c);
            if (!c->B->readObjects)
                c->PropCont = 0; // nothing more is wanted after the header
            break;
        default:
            break;
        }
        return QF_OK;
    case kSecClasses:
    case kSecTables:
    case kSecBlocks:
    case kSecEntities:
        return gemVal(c, kw, code);
    case kSecObjects:
        if (!c->B->readObjects)
            return gemVal(c, kw, code);
        if (kw == kXRECORD && code == 0)
            e.IsXRecord = 1;
        else if (kw == kAcDbXrecord && code == 100 && e.IsXRecord)
            e.XRecordClass = 1;
        else if (kw == kENDSEC && code == 0)
            SectionEnd(c);
        return QF_OK;
    default:
        return defVal(c, v, kw, code);
    }
}

// Binary form of the property pass: the dates go straight to ProcProP, and the end of the header
// ends the pass whatever readObjects says. Sections that come before the header are skipped by
// gemVal, OBJECTS among them.
int ProPMatchValue(DxfContext* c, int32_t code)
{
    const std::string& v = c->Line;
    EntityFlags& e = c->EF;
    if (code == 0)
        c->EF = EntityFlags();
    switch (c->Sec) {
    case kSecHeader:
        if (code == 9) {
            switch (keywordOf(v)) {
            case kTDCREATE:
                e.IsTdCreate = 1;
                break;
            case kTDUPDATE:
                e.IsTdUpdate = 1;
                break;
            case kTDINDWG:
                e.IsTdInDwg = 1;
                break;
            default:
                break;
            }
        } else if (code == 40) {
            if (e.IsTdCreate || e.IsTdUpdate || e.IsTdInDwg)
                return ProcProP(c, v, 40);
        } else if (code == 0) {
            const Kw kw = keywordOf(v);
            if (kw == kENDSEC) {
                SectionEnd(c);
                c->PropCont = 0; // the binary pass wants the header only
            } else if (kw == kEOF) {
                c->FF.EndFlag = 1;
            }
        }
        return QF_OK;
    case kSecClasses:
    case kSecTables:
    case kSecBlocks:
    case kSecEntities:
    case kSecObjects:
        if (code == 0)
            return gemVal(c, keywordOf(v), 0);
        return QF_OK;
    default:
        return binDef(c, v, code);
    }
}

} // namespace vyrdxf
