// OOXML and ODF packages: the OOXML kind combined with the major number of
// the application that wrote the package, and the ODF kind.
#include "dtct_internal.h"

#include "OdfDocument.h"
#include "OoxZipFile.h"
#include "ZtMemStream.h"

#include <memory>

namespace {

struct KindRow {
    int formatId;
    int kind;
};

// Rows by OOXML kind; a kind missing from a table is not claimed with that
// application version.
const KindRow office2007TypeTable[] = {
    {386, 1},  {387, 2},  {388, 3},  {389, 4},  {391, 5},  {392, 6},  {393, 7},  {394, 8}, {395, 9},
    {396, 10}, {397, 11}, {398, 12}, {399, 13}, {400, 14}, {401, 15}, {402, 16}, {0, 0}};
const KindRow office2010TypeTable[] = {
    {409, 1},  {410, 2},  {411, 3},  {412, 4},  {414, 5},  {415, 6},  {416, 7},  {417, 8}, {418, 9},
    {419, 10}, {420, 11}, {421, 12}, {422, 13}, {423, 14}, {424, 15}, {425, 16}, {0, 0}};
const KindRow office2013TypeTable[] = {
    {426, 1},  {427, 2},  {428, 3},  {429, 4},  {431, 5},  {432, 6},  {433, 7},  {434, 8},
    {435, 9},  {436, 10}, {437, 11}, {438, 12}, {439, 13}, {440, 14}, {441, 15}, {444, 17},
    {445, 18}, {446, 19}, {447, 20}, {448, 21}, {449, 22}, {0, 0}};
const KindRow office2016TypeTable[] = {
    {450, 1}, {451, 2},  {452, 3},  {453, 4},  {455, 5},  {456, 6},  {457, 7},  {458, 8},
    {459, 9}, {460, 10}, {461, 11}, {462, 12}, {463, 13}, {464, 14}, {465, 15}, {0, 0}};
const KindRow openofficeV3TypeTable[] = {{404, 4}, {403, 2}, {405, 3}, {406, 1}, {0, 0}};

int claim(KvFileDetect* ctx, const KindRow* table, int kind, int major)
{
    for (const KindRow* r = table; r->formatId != 0; ++r) {
        if (r->kind == kind) {
            ctx->state->adFormat = r->formatId;
            ctx->state->majorVersion = major;
            return 1;
        }
    }
    return 0;
}

bool inputIsFile(const KvFileDetect* ctx)
{
    const VYR_DTCTFILE* f = ctx->state->file;
    return f && f->kind == 0 && f->path;
}

} // namespace

int checkFormat2007(KvFileDetect* ctx, OoxCommon::OoxZipFile::OOXDOCUMENT_TYPE kind,
                    const icu::UnicodeString& appVersion)
{
    // A drawing's rows are those of the 2013 table whatever application
    // wrote it: Visio 2016 and later write AppVersion 16.0, other writers
    // none, and the content type of the main part already names the kind.
    if (kind >= OoxCommon::OoxZipFile::OOX_DRAWING &&
        kind <= OoxCommon::OoxZipFile::OOX_DRAWING_TEMPLATE_MACRO)
        return claim(ctx, office2013TypeTable, kind, 2013);
    const KindRow* table = office2007TypeTable;
    int year = 2007;
    int32_t dot = appVersion.lastIndexOf(u'.');
    if (dot >= 0) {
        icu::UnicodeString major(appVersion, 0, dot);
        if (major == u"14") {
            table = office2010TypeTable;
            year = 2010;
        } else if (major == u"15") {
            table = office2013TypeTable;
            year = 2013;
        } else if (major == u"16") {
            table = office2016TypeTable;
            year = 2016;
        }
    }
    return claim(ctx, table, kind, year);
}

int checkFormatV3(KvFileDetect* ctx, OdfCommon::OdfDocument::ODFDOCUMENT_TYPE kind)
{
    return claim(ctx, openofficeV3TypeTable, kind, 3);
}

// A package the readers reject (a damaged archive, a content-types part the
// XML parser refuses) is not claimed: the ZIP probe goes on with it.
int autoMSOffice2007(KvFileDetect* ctx, ZtCommonNS::ZtMemStream* stream)
{
    if (!stream && !inputIsFile(ctx))
        return 0;
    try {
        std::unique_ptr<OoxCommon::OoxZipFile> package(new OoxCommon::OoxZipFile());
        if (stream)
            package->open(stream, false);
        else
            package->open(ctx->state->file->path);
        icu::UnicodeString appVersion = package->getAppVersion();
        return checkFormat2007(ctx, package->detectOOXDocument(), appVersion);
    } catch (...) {
        return 0;
    }
}

// A package whose content the manifest says is encrypted is claimed as
// what its mimetype entry names, and flagged encrypted.
int autoOpenOfficeV3(KvFileDetect* ctx, ZtCommonNS::ZtMemStream* stream)
{
    if (!stream && !inputIsFile(ctx))
        return 0;
    try {
        std::unique_ptr<OoxCommon::StreamPositionKeeper> keeper;
        std::unique_ptr<OoxCommon::OoxZipFile> package(new OoxCommon::OoxZipFile());
        if (stream) {
            keeper.reset(new OoxCommon::StreamPositionKeeper(stream));
            package->open(stream, false);
        } else {
            package->open(ctx->state->file->path);
        }
        if (!checkFormatV3(ctx, OdfCommon::OdfDocument::detectOdfDocument(package.get())))
            return 0;
        try {
            if (OdfCommon::OdfDocument::isEncryptedEntry(package.get(),
                                                         icu::UnicodeString(u"content.xml")))
                ctx->state->isEncripted = 1;
        } catch (...) {
            // A manifest the parser rejects tells nothing of encryption.
        }
        return 1;
    } catch (...) {
        return 0;
    }
}
