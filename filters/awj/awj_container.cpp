// The container: the global header, the data-set directory with one reader
// per kind, the skippers that move from one tagged block to the next, the
// style area, and the walk that runs them in order. The file is read
// forward; only the directory search seeks.
#include "awj_internal.h"

#include <cstring>

namespace vyrawj {

namespace {

// Reads exactly n bytes into buf (grown as needed); false on a read of
// nothing or a length the file cannot hold.
bool readInto(AwjFile* c, std::vector<uint8_t>& buf, size_t at, int64_t n)
{
    // The length is checked before the buffer grows, so a damaged length ends here instead of in a
    // huge allocation.
    if (n < 0 || n > RemainingBytes(c))
        return false;
    if (buf.size() < at + static_cast<size_t>(n))
        buf.resize(at + static_cast<size_t>(n));
    if (n == 0)
        return true;
    return Awj_read(buf.data() + at, 1, static_cast<size_t>(n), c) > 0;
}

bool read4(AwjFile* c, uint8_t* w)
{
    return Awj_read(w, 1, 4, c) > 0;
}

// A header block: a 32-bit length and that many bytes, at most 8,192.
int headerBlock(AwjFile* c, std::vector<uint8_t>& work, int64_t extra = 0)
{
    uint8_t w[4] = {};
    if (!read4(c, w))
        return QF_ERR_IO;
    // The sum is formed in 64 bits, so a length near the 32-bit limit cannot wrap when extra is
    // added. extra is for a block that is longer than its stored length, such as the one read with
    // 32 in globalVariablePart.
    const int64_t n = static_cast<int64_t>(Get4wc(w)) + extra;
    if (n < 0 || n > static_cast<int64_t>(kWorkBufSize))
        return QF_ERR_IO;
    if (n > 0 && !readInto(c, work, 0, n))
        return QF_ERR_IO;
    return QF_OK;
}

// A string record: a 32-bit number v; when v is not 0 a length byte and
// that many bytes.
int stringRecord(AwjFile* c, std::vector<uint8_t>& work)
{
    uint8_t w[4] = {};
    if (!read4(c, w))
        return QF_ERR_IO;
    if (Get4wc(w) == 0)
        return QF_OK;
    uint8_t l = 0;
    if (Awj_read(&l, 1, 1, c) <= 0)
        return QF_ERR_IO;
    // The length byte is taken as signed: 0 to 127 are lengths, and 128 to 255 come out negative
    // and are refused.
    const int8_t len = static_cast<int8_t>(l);
    if (len < 0)
        return QF_ERR_IO;
    if (len > 0 && !readInto(c, work, 0, len))
        return QF_ERR_IO;
    return QF_OK;
}

int readFixed(AwjFile* c, std::vector<uint8_t>& work, size_t n)
{
    return readInto(c, work, 0, static_cast<int64_t>(n)) ? QF_OK : QF_ERR_IO;
}

// Moves past the variable part of the global header. The fields are read into work and overwritten
// by the next one; what counts is that the file ends up where GetDSetInfo expects the data-set
// count. The two layouts differ at both ends and share the string records and the database path
// between them.
int globalVariablePart(AwjFile* c, std::vector<uint8_t>& work)
{
    const AwjTraits& tr = *c->tr;
    int st;
    if (!tr.cwj) {
        uint8_t w[4] = {};
        if (Awj_read(w, 1, 2, c) <= 0)
            return QF_ERR_IO;
        const uint16_t n = Get2wc(w);
        if (n && !readInto(c, work, 0, n))
            return QF_ERR_IO;
        // Behind an empty first block four bytes are read instead of two. The second length comes
        // from the first two of them in either case.
        if (Awj_read(w, 1, n ? 2 : 4, c) <= 0)
            return QF_ERR_IO;
        const uint16_t m = Get2wc(w);
        if (m && !readInto(c, work, 0, m))
            return QF_ERR_IO;
    } else if ((st = stringRecord(c, work)) != QF_OK) {
        return st;
    }
    for (int i = 0; i < 5; ++i) // class, description, author, version, keywords
        if ((st = stringRecord(c, work)) != QF_OK)
            return st;
    if ((st = headerBlock(c, work)) != QF_OK) // database path
        return st;
    if (!tr.cwj) {
        if ((st = readFixed(c, work, 4)) != QF_OK)
            return st;
        if ((st = headerBlock(c, work, 32)) != QF_OK) // second keywords
            return st;
        for (int i = 0; i < 4; ++i) // print table, three tables
            if ((st = headerBlock(c, work)) != QF_OK)
                return st;
    } else {
        if ((st = readFixed(c, work, 124)) != QF_OK) // print table
            return st;
        // A first number above 120 ends the header here with QF_OK, before the remaining fields
        // are read. GetDSetInfo then finds no tag at the usual place and searches for it with
        // FindDSET.
        if (Get4wc(work.data()) > 120)
            return QF_OK;
        for (int i = 0; i < 2; ++i) // table, palette
            if ((st = headerBlock(c, work)) != QF_OK)
                return st;
        if ((st = readFixed(c, work, 32)) != QF_OK)
            return st;
        uint8_t w[4] = {};
        if (!read4(c, w))
            return QF_ERR_IO;
        const int32_t n = Get4wc(w);
        if (n < 0 || n > static_cast<int32_t>(kWorkBufSize) || (n > 0 && !readInto(c, work, 0, n)))
            return QF_ERR_IO;
        if (!read4(c, w))
            return QF_ERR_IO;
        const int32_t m = Get4wc(w);
        // Unlike n above, a length outside 1 to 8,191 is not an error here: nothing is read for it
        // and the walk goes on.
        if (m >= 1 && m <= 8191 && !readInto(c, work, 0, m))
            return QF_ERR_IO;
        // The length of the earlier block sets how many blocks follow: two for each 4 bytes beyond
        // the first 16. With n = 24 that is (24 - 16) / 4 * 2 = 4 blocks.
        if (n >= 16)
            for (int32_t g = 0; g < (n - 16) / 4 * 2; ++g)
                if ((st = headerBlock(c, work)) != QF_OK)
                    return st;
    }
    // Both layouts close with the same 372 bytes.
    return readFixed(c, work, 26 + 2 + 20 + 324);
}

} // namespace

// Reads the mark, the fixed header and the variable part, in file order. With MarkFlag at 1 a
// failure in the last two is answered with QF_OK, since GetDSetInfo can still find the data sets
// by searching for their tag. A file too short for the mark fails either way.
int GetGlobalInfo(AwjFile* c)
{
    const AwjTraits& tr = *c->tr;
    std::vector<uint8_t> work(kWorkBufSize, 0);
    auto answer = [&](int st) { return st != QF_OK && c->MarkFlag == 1 ? QF_OK : st; };
    uint8_t mark[4];
    if (Awj_read(mark, 1, 4, c) <= 0)
        return QF_ERR_IO;
    if (!tr.cwj) {
        c->MarkFlag = 1;
    } else {
        const uint16_t m = Get2wc(mark);
        // 0x0402 is tested first and clears the flag; with any other value a first byte of 4 sets
        // it.
        c->MarkFlag = m == 0x0402 ? 0 : (mark[0] == 4 ? 1 : 0);
    }
    if (ReadFixedHeader(c, work) != QF_OK)
        return answer(QF_ERR_IO);
    return answer(globalVariablePart(c, work));
}

// Searches forward byte by byte for the first tag. On success DsetCount holds the two bytes before
// the tag and the file stands just behind it, exactly as if GetDSetInfo had met both in their
// usual place.
int FindDSET(AwjFile* c)
{
    // A sliding window of the last four bytes: a tag right after another
    // 'D' is found too.
    uint8_t win[4] = {};
    uint64_t seen = 0;
    for (;;) {
        uint8_t b;
        if (Awj_read(&b, 1, 1, c) <= 0)
            return QF_ERR_IO;
        std::memmove(win, win + 1, 3);
        win[3] = b;
        if (++seen >= 4 && isTag(win, "DSET"))
            break;
    }
    // With the tag at offset 100 the file stands at 104. Six back is 98, where the count is read,
    // and four forward from 100 returns to 104.
    if (VYR_FileSeek(c->InFile, -6, 1) != 0)
        return QF_ERR_IO;
    uint8_t w[2];
    if (Awj_read(w, 1, 2, c) <= 0)
        return QF_ERR_IO;
    c->DsetCount = Get2wc(w);
    if (VYR_FileSeek(c->InFile, 4, 1) != 0)
        return QF_ERR_IO;
    return QF_OK;
}

// Reads the word that opens the next block, which is either its length or a tag. For plain blocks
// the caller gets QF_OK and takes the length from w; the two tags that end a data set are turned
// into kNextDset and kEndOfDsets, with the tag already consumed.
int ReadBlockWord(AwjFile* c, uint8_t w[4])
{
    if (Awj_read(w, 1, 4, c) < 1)
        return QF_ERR_IO;
    if (isTag(w, "DSET")) {
        ++c->DsetVisits;
        return kNextDset;
    }
    return isTag(w, "FNTM") ? static_cast<int>(kEndOfDsets) : static_cast<int>(QF_OK);
}

int ReadFixedHeader(AwjFile* c, std::vector<uint8_t>& work)
{
    const AwjTraits& tr = *c->tr;
    uint8_t sig[4];
    // All four signature bytes must be there; a shorter read fails before the comparison.
    if (Awj_read(sig, 1, 4, c) < 4 || std::memcmp(sig, tr.signature, 4) != 0)
        return QF_ERR_IO;
    // Field sizes in file order. Each field is read over the previous one at the start of work,
    // and of them all just the one at index 12 is looked at, so an entry added before it would
    // move the document kind.
    const uint32_t sizes[] = {tr.hdrUnknown8,
                              20,
                              37,
                              1,
                              tr.hdrUnknown88,
                              2,
                              3,
                              7,
                              36,
                              94,
                              21,
                              1,
                              15,
                              1,
                              tr.hdrUnknown280,
                              3,
                              7,
                              2,
                              2,
                              3,
                              21,
                              5,
                              9,
                              1,
                              1};
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
        if (!readInto(c, work, 0, sizes[i]))
            return QF_ERR_IO;
        if (i == 12) { // the 15-byte field whose last byte is the document kind
            c->DocKind = work[14];
            if (c->DocKind > tr.maxDocKind)
                return QF_ERR_IO;
        }
    }
    return QF_OK;
}

// Skips n bytes by reading them in pieces of up to 4,096. A length of 0 or less succeeds without
// moving, and one beyond the end of the file fails before anything is consumed.
int ReadFilePass(int64_t n, AwjFile* c)
{
    if (n <= 0)
        return QF_OK;
    if (n > RemainingBytes(c))
        return QF_ERR_IO;
    uint8_t buf[4096];
    while (n > 0) {
        const size_t k = static_cast<size_t>(std::min<int64_t>(n, sizeof buf));
        if (Awj_read(buf, 1, k, c) != static_cast<int>(k))
            return QF_ERR_IO;
        n -= static_cast<int64_t>(k);
    }
    return QF_OK;
}

// Skips blocks until a tag ends the current data set. kNextDset leaves the file right behind the
// DSET tag, where the next header's length begins, and kEndOfDsets means that no further data set
// follows.
int SkipCurDSET(AwjFile* c)
{
    const bool more = c->tr->extraBlockTags;
    uint8_t w[4];
    if (!read4(c, w))
        return QF_ERR_IO;
    for (;;) {
        if (isTag(w, "DSET")) {
            ++c->DsetVisits;
            return kNextDset;
        }
        if (isTag(w, "FNTM") || (more && isTag(w, "DSUM")))
            return kEndOfDsets;
        // With extraBlockTags, PGOB and QTIM are followed by one more word, which is dropped. JPEG
        // and PICT consume nothing else: the word behind them is the next one examined, and if it
        // is a length its bytes are skipped on the next round.
        if (more && (isTag(w, "PGOB") || isTag(w, "QTIM"))) {
            uint8_t drop[4];
            if (!read4(c, drop))
                return QF_ERR_IO;
        } else if (!(more && (isTag(w, "JPEG") || isTag(w, "PICT")))) {
            const int32_t n = Get4wc(w);
            // A length of 0 or less has no bytes behind it, so the next word follows directly.
            if (n > 0) {
                const int st = ReadFilePass(n, c);
                if (st != QF_OK)
                    return st;
            }
        }
        if (!read4(c, w))
            return QF_ERR_IO;
    }
}

// Skips a single block. A DSET tag in place of the length is an error here, because the data set
// ended while the caller still expected a block. A negative length is passed over like an empty
// one.
int SkipCurBuff(AwjFile* c)
{
    uint8_t w[4];
    if (!read4(c, w) || isTag(w, "DSET"))
        return QF_ERR_IO;
    const int32_t n = Get4wc(w);
    if (n == 0)
        return QF_OK;
    return ReadFilePass(n, c) == QF_OK ? QF_OK : QF_ERR_IO;
}

// Walks the data sets and hands each to the reader for its kind. Readers must keep to one
// convention: kNextDset when the next DSET tag is already consumed, kEndOfDsets when the directory
// is finished, and QF_OK when they stopped inside their data set, so that the walk has to skip the
// rest. Any other answer is an error.
int GetDSetInfo(AwjFile* c)
{
    const AwjTraits& tr = *c->tr;
    int st = QF_OK;
    uint8_t w[4];
    if (Awj_read(w, 1, 2, c) <= 0)
        return QF_ERR_IO;
    c->DsetCount = Get2wc(w);
    if (!read4(c, w))
        return QF_ERR_IO;
    // The search replaces the count read above with the two bytes before the tag it finds.
    if (!isTag(w, "DSET"))
        st = FindDSET(c);
    ++c->DsetVisits;
    if (c->DsetCount <= 0 || st != QF_OK)
        return st;
    std::vector<uint8_t> header(kWorkBufSize, 0);
    for (int i = 0; i < c->DsetCount && st == QF_OK; ++i) {
        if (!read4(c, w))
            return QF_ERR_IO;
        const int32_t len = Get4wc(w);
        // The fields used below reach up to byte 19. The buffer holds the 4 length bytes plus len,
        // so 16 is the smallest length that covers them.
        if (len < 16)
            return QF_ERR_IO;
        std::memcpy(header.data(), w, 4);
        if (!readInto(c, header, 4, len))
            return QF_ERR_IO;
        const size_t headerLen = 4 + static_cast<size_t>(len);
        // Bytes 18 and 19 hold a number that may not exceed the count of data sets.
        if (Get2wc(&header[18]) > c->DsetCount)
            return QF_ERR_IO;
        const int8_t sub = static_cast<int8_t>(header[14]);
        const int8_t kind = static_cast<int8_t>(header[16]);
        int r;
        if (kind == 0) {
            r = GetDrDSET(c, header.data(), headerLen);
        } else if (kind == 1) {
            const uint8_t s = static_cast<uint8_t>(sub);
            // In a document of kind 3 text is read for the sub-kinds 0x20, 0x40 and 0x60; other
            // text data sets are skipped.
            if (c->DocKind == 3 && s != 0x20 && s != 0x40 && s != 0x60)
                r = SkipCurDSET(c);
            else
                r = GetWpDSET(c);
        } else if (kind == 2) {
            if (!tr.cwj) {
                // Sheets and databases draw from one counter and keep their first number, so
                // GetTextFile can compare the two and tell which came first.
                if (c->SheetOrder == 0)
                    c->SheetOrder = ++c->OrderCount;
                // The sheet is read with DocKind at 2. The former kind is kept because the flush
                // below and GetTextFile need it to write the other content.
                c->SavedKind = c->DocKind;
                c->DocKind = 2;
            }
            r = GetSsDSET(c);
            c->SheetSeen = 1;
        } else if (kind == 3) {
            r = GetDbDSET(c);
            if (!tr.cwj && c->DbOrder == 0)
                c->DbOrder = ++c->OrderCount;
        } else if (kind == 4 && tr.readsPaintAndShow) {
            r = GetPtDSET(c);
        } else if (kind == 5 && tr.readsPaintAndShow) {
            r = GetPrDSET(c);
        } else {
            r = SkipCurDSET(c);
        }
        if (r == kNextDset)
            continue;
        if (r == kEndOfDsets)
            return QF_OK;
        // The reader stopped inside its data set, so the rest is skipped up to the next tag before
        // the loop may read another header.
        if (r == QF_OK) {
            const int s = SkipCurDSET(c);
            if (s == kNextDset)
                continue;
            return s == kEndOfDsets ? QF_OK : s;
        }
        // By now r can only be an error from the reader.
        if (!tr.cwj && c->DocKind == 2 && c->SavedKind != 2) {
            // A sheet inside another kind of document: what was collected
            // goes out now, and the walk goes on.
            r = GetVyrTxt(c);
            c->DocKind = c->SavedKind;
            if (r == QF_OK)
                continue;
        }
        return r;
    }
    return st;
}

// Fills StyleTable from the STYL record. block starts with the record's own 4-byte length, so it
// holds n + 4 bytes and all offsets count from that length. The entry count is at byte 4 and the
// entry size at byte 10; in each entry the first two bytes are the index and bytes 12 and 13 the
// value stored under it.
int GetStyle(AwjFile* c, const uint8_t* block, uint32_t n)
{
    const AwjTraits& tr = *c->tr;
    const size_t have = static_cast<size_t>(n) + 4;
    if (have < 12)
        return QF_ERR_IO;
    const uint16_t count = Get2wc(block + 4);
    const uint16_t s = Get2wc(block + 10);
    c->StyleTable.assign(count, 0);
    c->haveStyleTable = true;
    if (n < tr.stylMinLength)
        return QF_ERR_IO;
    size_t at = tr.stylEntryStart;
    for (uint32_t i = 0; i < count; ++i) {
        // The value ends at byte 13 of the entry, so 14 bytes must be present even when the stated
        // entry size s is smaller.
        if (at + 14 > have || at + s > have)
            return QF_ERR_IO;
        const uint16_t k = Get2wc(block + at);
        // An index may lie beyond the entry count. The table grows to hold it, up to 65,536 places
        // for a 16-bit index, and the gaps stay 0.
        if (k >= c->StyleTable.size())
            c->StyleTable.resize(static_cast<size_t>(k) + 1, 0);
        c->StyleTable[k] = Get2wc(block + at + 12);
        at += s;
    }
    return QF_OK;
}

// Reads the area behind the data sets in two stages: first the blocks that lead up to the STYL
// tag, then the records, of which the first must be STYL. The lead-in differs between the two
// layouts, and both must pass the HDNI tag.
int GetStyleInfo(AwjFile* c)
{
    const AwjTraits& tr = *c->tr;
    std::vector<uint8_t> buf(kWorkBufSize, 0);
    // A failed read in the lead-in is noted here and reported just before the records; a missing
    // DSUM or HDNI tag returns at once.
    int remembered = QF_OK;
    uint8_t w[4];
    // A block whose bytes are read when its length is from 1 to 8,191.
    auto block = [&](int64_t less = 0, int64_t minLen = 1) {
        if (!read4(c, w)) {
            remembered = QF_ERR_IO;
            return;
        }
        const int32_t n = Get4wc(w);
        if (n >= minLen && n <= 8191 && !readInto(c, buf, 0, n - less))
            remembered = QF_ERR_IO;
    };
    if (tr.cwj) {
        block();
        if (!read4(c, w))
            remembered = QF_ERR_IO;
        block();
        if (!read4(c, w) || !isTag(w, "DSUM"))
            return QF_ERR_IO;
    }
    block();
    if (!read4(c, w) || !isTag(w, "HDNI"))
        return QF_ERR_IO;
    if (tr.cwj) {
        // Four bytes fewer than the stored length are read, and lengths below 5 read nothing: a
        // length of 20 reads 16 bytes.
        block(4, 5);
    } else {
        if (!read4(c, w)) {
            remembered = QF_ERR_IO;
        } else {
            const int32_t n = Get4wc(w);
            if (n <= 0 || n >= 8192 || !readInto(c, buf, 0, n))
                remembered = QF_ERR_IO;
        }
    }
    if (!read4(c, w))
        remembered = QF_ERR_IO;
    // The tag may also come up to two blocks later, as the last four bytes of a block. For a word
    // outside 1 to 8,191 the word itself is compared, since a tag in place of a length is no valid
    // length. Finding none is not an error yet: the first record below is checked for STYL.
    if (!isTag(w, "STYL")) {
        for (int i = 0; i < 2; ++i) {
            if (!read4(c, w)) {
                remembered = QF_ERR_IO;
                break;
            }
            const int32_t n = Get4wc(w);
            const uint8_t* last = w;
            if (n >= 1 && n <= 8191) {
                if (!readInto(c, buf, 0, n)) {
                    remembered = QF_ERR_IO;
                    break;
                }
                if (n >= 4)
                    last = buf.data() + n - 4;
            }
            if (isTag(last, "STYL"))
                break;
        }
    }
    if (!tr.cwj && !readInto(c, buf, 0, 8))
        remembered = QF_ERR_IO;
    if (remembered != QF_OK)
        return remembered;

    // The STYL record and at most 256 more; without a closing record by then the area is refused.
    for (int rec = 0; rec < 257; ++rec) {
        if (!read4(c, w))
            return QF_ERR_IO;
        const int32_t n = Get4wc(w);
        if (n <= 0)
            return QF_ERR_IO;
        // The length word is put back in front of the record, because the tag offset and GetStyle
        // both count from it.
        std::memcpy(buf.data(), w, 4);
        // The tag lies at bytes 16 to 19 of the record.
        if (n < 16 || !readInto(c, buf, 4, n))
            return QF_ERR_IO;
        const uint8_t* tag = buf.data() + 16;
        if (rec == 0) {
            if (!isTag(tag, "STYL"))
                return QF_ERR_IO;
            const int st = GetStyle(c, buf.data(), static_cast<uint32_t>(n));
            if (st != QF_OK)
                return st;
            continue;
        }
        // For document kinds 2 and 3 the CELL record ends the walk and its reader gives the
        // answer. In other kinds it is passed over like any record not named here, until NAME.
        if (isTag(tag, "CELL") && (c->DocKind == 2 || c->DocKind == 3))
            return GetCellStyle(c, buf.data(), static_cast<uint32_t>(n));
        if (isTag(tag, "NAME"))
            return remembered;
    }
    return QF_ERR_IO;
}

// Runs the stages in the order in which their data lies in the file, since it is read forward. The
// header sets DocKind, the data sets collect the content, the style area comes behind them, and
// writing needs all three. A document of kind 1 ends after the data sets, without styles or a
// final write.
int GetTextFile(AwjFile* c)
{
    const AwjTraits& tr = *c->tr;
    int st;
    c->log("\nNow Get Global Information.");
    if ((st = GetGlobalInfo(c)) != QF_OK)
        return st;
    c->log("\nNow Get DSET Information.");
    if ((st = GetDSetInfo(c)) != QF_OK)
        return st;
    if (c->DocKind == 1)
        return QF_OK;
    c->log("\nNow Get STYLE Information.");
    if ((st = GetStyleInfo(c)) != QF_OK)
        return st;
    c->log("\nNow Wrtie File begin.");
    // A database that came before a sheet kept apart is written first, under the saved kind. The
    // sheet follows as kind 2 with its own row and column counts.
    if (tr.twoTables && c->DbOrder && c->SheetOrder && c->DbOrder < c->SheetOrder &&
        c->sheetApart) {
        c->DocKind = c->SavedKind;
        if ((st = GetVyrTxt(c)) != QF_OK)
            return st;
        c->DocKind = 2;
        c->TableRows = c->SheetRows;
        c->TableCols = c->SheetCols;
        // The sheet's cells take the place of CellList for the second write. They are swapped back
        // before the status is tested, so both lists are in their own places after a failure too.
        std::swap(c->CellList, c->SheetCellList);
        st = GetVyrTxt(c);
        std::swap(c->CellList, c->SheetCellList);
        if (st != QF_OK)
            return st;
    } else if ((st = GetVyrTxt(c)) != QF_OK) {
        return st;
    }
    c->log("\nNow Wrtie File End.");
    return QF_OK;
}

} // namespace vyrawj
