// Reports of text cut at a budget and of damage met inside a document: the
// error report's layout is fixed by the protocol, so the message rides
// behind the engine tag in DtctResult.
#include "vyr_comm.h"

#include <cstring>

namespace {

void reportWithMessage(OleErrCallback cb, const FEN* fen, int32_t code, const char* engineTag,
                       const char* message)
{
    if (!cb)
        return;
    LDVYR_OLEERR report;
    std::memset(&report, 0, sizeof report);
    report.LevNum = fen ? fen->NestLevel : 0;
    report.ErrCode = code;
    char* const out = report.DtctResult;
    const size_t room = sizeof report.DtctResult;
    // The tag first, whole as every filter's is (a few letters); its NUL
    // and the message's must still fit.
    size_t at = engineTag ? strnlen(engineTag, room - 2) : 0;
    std::memcpy(out, engineTag ? engineTag : "", at);
    ++at;
    const char* m = message ? message : "";
    size_t n = std::strlen(m);
    while (n > 0 && (m[n - 1] == '\n' || m[n - 1] == '\r'))
        --n;
    if (n > room - at - 1) {
        n = room - at - 1;
        // Never half a character: back off to the start of the one cut.
        while (n > 0 && (static_cast<unsigned char>(m[n]) & 0xC0) == 0x80)
            --n;
    }
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(m[i]);
        out[at + i] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    // The answer is the callback's business: a cut or a damage told is no
    // failure to forgive or keep, the call's status stays as it is.
    (void)cb(&report);
}

} // namespace

extern "C" {

void VYR_ReportTextCut(OleErrCallback cb, const FEN* fen, const char* engineTag,
                       const char* message)
{
    reportWithMessage(cb, fen, QF_TEXT_CUT, engineTag, message);
}

void VYR_ReportDamage(OleErrCallback cb, const FEN* fen, const char* engineTag, const char* message)
{
    reportWithMessage(cb, fen, QF_ERR_FORMAT, engineTag, message);
}

void VYR_ReportDamageWarning(OleErrCallback cb, const FEN* fen, const char* engineTag,
                             const char* message)
{
    reportWithMessage(cb, fen, QF_DAMAGE_WARNING, engineTag, message);
}

const char* VYR_TextCutMessage(const LDVYR_OLEERR* report)
{
    if (!report)
        return "";
    const size_t room = sizeof report->DtctResult;
    const size_t tag = strnlen(report->DtctResult, room);
    if (tag + 1 >= room)
        return "";
    const char* m = report->DtctResult + tag + 1;
    // The last byte of the field is a NUL only when the reporter wrote one.
    return strnlen(m, room - tag - 1) < room - tag - 1 ? m : "";
}

} // extern "C"
