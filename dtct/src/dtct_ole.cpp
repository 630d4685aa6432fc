// Compound files. So far only password-protected OOXML packages are
// classified here; the other compound-file kinds are left to the callers of
// detection until the stream-table classifier is built.
#include "dtct_internal.h"

#include "OoxCrypt.h"
#include "ZtMemStream.h"
#include "ZtOleCompFile.h"
#include "ZtUri.h"

#include <unicode/unistr.h>

#include <cstring>

namespace {

// Puts the input kind back on every way out of the decrypted-package probe.
class InputKindScope
{
public:
    InputKindScope(VYR_DTCTFILE* f, int32_t kind) : file_(f), saved_(f->kind) { f->kind = kind; }
    ~InputKindScope() { file_->kind = saved_; }

private:
    InputKindScope(const InputKindScope&) = delete;
    InputKindScope& operator=(const InputKindScope&) = delete;
    VYR_DTCTFILE* file_;
    int32_t saved_;
};

ZtCommonNS::ZtUri inputUri(const char* path)
{
    return ZtCommonNS::ZtUri(icu::UnicodeString::fromUTF8(path), ZtCommonNS::ZtUri::URISTR_AUTO);
}

} // namespace

int autoMSOffice2003(KvFileDetect* ctx)
{
    VYR_DTCTFILE* f = ctx->state->file;
    if (!f || !f->path)
        return 0;
    switch (OleCompNS::ZtOleCompFile::detectOLEDocument(inputUri(f->path))) {
    case OleCompNS::OLEDOC_WORD:
        ctx->state->adFormat = 308;
        return 1;
    case OleCompNS::OLEDOC_EXCEL:
        ctx->state->adFormat = 321;
        return 1;
    case OleCompNS::OLEDOC_POWERPOINT:
        ctx->state->adFormat = 316;
        return 1;
    case OleCompNS::OLEDOC_ENCRYPTED_PACKAGE:
        break;
    default:
        return 0;
    }
    const char* password = ctx->state->password;
    if (password[0] == '\0') {
        ctx->state->adFormat = 443;
        ctx->state->isEncripted = 1;
        return 1;
    }
    // The package is decrypted into memory and classified from there; a
    // wrong password or a damaged package is not recognised at all.
    try {
        ZtCommonNS::ZtMemStream plain(nullptr, 64 * 1024, false);
        InputKindScope kind(f, 1);
        OoxCommon::ZtOOXDecrypt decrypt;
        size_t n = strnlen(password, sizeof ctx->state->password);
        icu::UnicodeString pw = icu::UnicodeString::fromUTF8(icu::StringPiece(password, n));
        if (decrypt.OOXDocumentDecrypt(inputUri(f->path), pw, plain) != OoxCommon::OOX_DECRYPT_OK)
            return 0;
        plain.begin();
        return autoMSOffice2007(ctx, &plain);
    } catch (...) {
        return 0;
    }
}

int autoOLE(KvFileDetect* ctx)
{
    VYR_DTCTFILE* f = ctx->state->file;
    if (!f || f->kind != 0 || !f->path)
        return 0;
    if (OleCompNS::ZtOleCompFile::detectOLEDocument(inputUri(f->path)) !=
        OleCompNS::OLEDOC_ENCRYPTED_PACKAGE)
        return 0;
    ctx->country = kCountryNone;
    return autoMSOffice2003(ctx);
}
