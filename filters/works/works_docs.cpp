// The compound-file documents: a database's record stream "MN0" and its
// objects under "MatOST", a word-processor document's UTF-16 text in
// "CONTENTS" and its objects "Object n"; every object goes to the
// dispatcher.
#include "vyr_oscomm.h"
#include "vyr_txif.h"
#include "works_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vyrworks {

namespace {

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Units that carry no text are dropped; page and section breaks end a line.
size_t mapUnits(const uint8_t* in, size_t n, uint8_t* out)
{
    size_t k = 0;
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint16_t u = static_cast<uint16_t>(in[i] | (in[i + 1] << 8));
        if (u == 0x000C || u == 0x000E)
            u = 0x000D;
        else if (u == 0xFFFC || u == 0x200B || u == 0xFEFF || u == 0xFFFE || u == 0xFFFF)
            continue;
        out[k++] = static_cast<uint8_t>(u & 0xFF);
        out[k++] = static_cast<uint8_t>(u >> 8);
    }
    return k;
}

int GetWpTxtBlock(WorksCtx* c, VYR_2STREAM_STRUCT* s, uint32_t pos, uint32_t len)
{
    const size_t chunk = std::min<size_t>(len, 8192);
    std::vector<uint8_t> in(chunk + 1), out(chunk + 1);
    if (VYR_2OLEseekStream(s, static_cast<long>(pos), 0) != static_cast<int>(pos))
        return QF_ERR_IO;
    for (uint64_t left = len; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk));
        if (VYR_2OLEreadStream(s, in.data(), static_cast<long>(n)) != static_cast<int>(n))
            return QF_ERR_IO;
        const size_t k = mapUnits(in.data(), n, out.data());
        int rc = comm_write(c, out.data(), k, 2);
        if (rc != QF_OK)
            return rc;
        left -= n;
    }
    return QF_OK;
}

// The objects named name(i) for i in [from, to] inside storage.
template <class Name>
int passObjects(WorksCtx* c, tag_VYR_STORAGE* storage, int from, int to, Name&& name)
{
    for (int i = from; i <= to; ++i) {
        char n[64];
        name(i, n, sizeof n);
        tag_VYR_STORAGE* object = VYR_2OLEopenStorage(storage, n);
        if (!object)
            continue;
        int stop = 0;
        int rc = passObject(c, object, &stop);
        VYR_2OLEcloseStorage(object);
        if (stop)
            return rc;
    }
    if (c->childFailed)
        return c->childStatus;
    return QF_OK;
}

} // namespace

int passObject(WorksCtx* c, tag_VYR_STORAGE* object, int* stop)
{
    const uint32_t o = c->option();
    *stop = 0;
    if (o & QF_OPT_REFUSE_EMBED) {
        *stop = 1;
        return QF_ERR_EMBED_REFUSED;
    }
    if (!(o & QF_OPT_EMBED))
        return QF_OK;
    const bool shared = (o & QF_OPT_LIMIT) && (o & QF_OPT_CONTINUE);
    if (shared)
        c->fen.OutBytes = static_cast<int64_t>(c->total);
    // A child that writes an output of its own names it by this number, so
    // that the files list in the order of the objects: with one number for
    // all, the name claimed second ("-0-1") sorts before the first ("-0").
    c->fen.ChildNo = c->objectsHanded++;
    int r;
    if (c->streamMode) {
        r = VYR_GetOleTextStreamWithErrCallback(object, c->os, c->ti, &c->fen, c->cb);
    } else {
        std::fflush(c->out);
        r = VYR_GetOleTextWithErrCallback(object, c->out, c->ti, &c->fen, c->cb);
    }
    if (shared && c->fen.OutBytes > 0)
        c->total = static_cast<uint64_t>(c->fen.OutBytes);
    if (r == QF_OK)
        return QF_OK;
    if (!(o & QF_OPT_GO_ON) && r >= QF_CHILD_UNKNOWN && r <= QF_CHILD_NO_TEXT) {
        // Only a caller that asked to go on after failures gets an
        // object's code back; any other gets the document's own answer,
        // so that one bad object cannot take the document's text away. A
        // limit the object reached still ends the pass.
        vyr_logfprintf(o, c->fen.LogHandle,
                       "embedded object failed with %d; the document goes on without it\r\n", r);
        if (c->cb) {
            LDVYR_OLEERR e;
            std::memset(&e, 0, sizeof e);
            e.LevNum = c->fen.NestLevel;
            std::snprintf(e.DtctResult, sizeof e.DtctResult, "%s", c->tag);
            e.ErrCode = r;
            c->cb(&e);
        }
        return QF_OK;
    }
    c->lastEmbed = r;
    if (r == QF_ERR_LIMIT) {
        *stop = 1;
        return QF_ERR_LIMIT;
    }
    // Under 0x8000 the last failure is remembered and the pass goes on.
    if (o & QF_OPT_GO_ON) {
        c->childFailed = true;
        c->childStatus = r;
        return QF_OK;
    }
    *stop = 1;
    return QF_CHILD_OPEN;
}

int walkDatabase(WorksCtx* c, tag_VYR_STORAGE* root)
{
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(root, "MN0");
    if (!s)
        return QF_ERR_IO;
    ByteSource src;
    src.stream = s;
    c->names.assign(257, std::string());
    c->nameUsed.assign(257, false);
    int rc = walkSheet(c, src);
    VYR_2OLEcloseStream(s);
    if (rc != QF_OK)
        return rc;
    // A database without the object storage has no objects.
    tag_VYR_STORAGE* objects = VYR_2OLEopenStorage(root, "MatOST");
    if (!objects)
        return QF_OK;
    rc = passObjects(c, objects, 0, 255, [](int i, char* n, size_t size) {
        std::snprintf(n, size, "MatadorObject%i", i);
    });
    VYR_2OLEcloseStorage(objects);
    return rc;
}

int walkWords(WorksCtx* c, tag_VYR_STORAGE* root)
{
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(root, "CONTENTS");
    if (!s)
        return QF_ERR_IO;
    uint8_t b[8];
    int rc = QF_OK;
    if (VYR_2OLEseekStream(s, 48, 0) != 48 || VYR_2OLEreadStream(s, b, 8) != 8) {
        rc = QF_ERR_IO;
    } else {
        const uint32_t pos = le32(b), len = le32(b + 4);
        if (pos != 0 && len != 0)
            rc = GetWpTxtBlock(c, s, pos, len);
    }
    VYR_2OLEcloseStream(s);
    if (rc != QF_OK)
        return rc;
    return passObjects(c, root, 1, 255,
                       [](int i, char* n, size_t size) { std::snprintf(n, size, "Object% i", i); });
}

} // namespace vyrworks
