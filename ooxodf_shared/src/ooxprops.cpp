// Document properties of OOXML packages (core and extended properties) and
// the slot conversion that the ODF reader shares.
#include "OoxOdfProperty.h"

#include "OoxOdfCrypt.h"
#include "OoxOdfUtil.h"
#include "vyr_comm.h"

#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

namespace OoxOdfUtil {

void setConvertedPropertyText(const TEXTINFO_V5& ti, int lineEnd, const icu::UnicodeString& text,
                              char* slot, int slotSize)
{
    if (text.isEmpty() || slotSize <= 0)
        return;
    std::ostringstream bytes;
    {
        // No byte-order mark: a slot holds a bare value.
        ZtCommonNS::ZtVYROStreamBuf buf(
            &bytes, ti.GroupName, ti.bBigEndian != 0,
            static_cast<ZtCommonNS::ZtVYROStreamBuf::LF_CONVERT>(lineEnd), false);
        if (!buf.is_open())
            return;
        std::ostream os(&buf);
        writeText(os, text);
        os.flush();
    }
    const std::string converted = bytes.str();
    if (converted.empty())
        return;
    int width = VYR_GetGroupCharWidth(ti.GroupName);
    if (width < 1 || width > 4)
        width = 1;
    const int room = slotSize - width;
    if (room <= 0)
        return;
    const int n = converted.size() > static_cast<size_t>(room)
                      ? CutStr(converted.data(), static_cast<int>(converted.size()), room, &ti)
                      : static_cast<int>(converted.size());
    if (n <= 0)
        return;
    std::memcpy(slot, converted.data(), static_cast<size_t>(n));
    std::memset(slot + n, 0, static_cast<size_t>(slotSize - n));
}

int fillPropertyRecord(TEXTINFO_V5* ti, VYR_PROPERTY* prop, int (*read)(void*), void* reader)
{
    if (!ti || !prop)
        return QF_ERR_ARGUMENT;
    std::memset(prop, 0, sizeof *prop);
    int status;
    try {
        status = read(reader);
    } catch (const OoxOdfError& e) {
        status = e.getStatus();
    } catch (const std::bad_alloc&) {
        status = QF_ERR_MEMORY;
    } catch (...) {
        status = QF_ERR_IO;
    }
    if (status != 0)
        std::memset(prop, 0, sizeof *prop);
    return status;
}

} // namespace OoxOdfUtil

namespace VYR_OOXProperty {

using OoxCommon::OXName;

vyr_ooxProperty::vyr_ooxProperty(TEXTINFO_V5* ti, VYR_PROPERTY* prop)
    : m_lineEnd(GetSeparator(ti ? ti->Option : 0)), m_prop(prop), m_textInfo(ti)
{}

void vyr_ooxProperty::setConvertedPropertyText(const icu::UnicodeString& text, char* slot,
                                               int slotSize)
{
    OoxOdfUtil::setConvertedPropertyText(*m_textInfo, m_lineEnd, text, slot, slotSize);
}

int vyr_ooxProperty::getDocumentProperty(const ZtCommonNS::ZtCStr& path,
                                         const unsigned char* password)
{
    if (path.isEmpty())
        return QF_ERR_ARGUMENT;
    std::string file;
    path.toUTF8String(file);
    ZtCommonNS::ZtMemStream decrypted(nullptr, 8192, false);
    ZtCommonNS::ZtPtr<OoxCommon::OoxDocument> doc(new OoxCommon::OoxDocument());
    doc->setAutoRemove(true);
    std::ifstream probe(file, std::ios::binary);
    char head[8] = {};
    probe.read(head, sizeof head);
    if (probe.gcount() == 8 && std::memcmp(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0) {
        probe.close();
        const char* pwd = reinterpret_cast<const char*>(password);
        int crypt = OoxCrypt::decryptPackage(file.c_str(), pwd ? pwd : "", decrypted);
        if (crypt != 0)
            return crypt;
        decrypted.begin();
        doc->open(&decrypted, false);
    } else {
        probe.close();
        doc->open(file.c_str());
    }
    return getDocumentProperty(*doc);
}

int vyr_ooxProperty::getDocumentProperty(const OoxCommon::OoxDocument& doc)
{
    const ZtCommonNS::ZtValue& app = doc.getAppProperties();
    const ZtCommonNS::ZtValue& core = doc.getCoreProperties();
    if (app.isNull() || core.isNull())
        return QF_ERR_OPEN_INPUT;
    struct Row {
        bool core;
        OoxCommon::OXNameEnum name;
        char* slot;
        int size;
    };
    const Row rows[] = {
        {true, OoxCommon::OX_title, m_prop->title, sizeof m_prop->title},
        {true, OoxCommon::OX_creator, m_prop->author, sizeof m_prop->author},
        {true, OoxCommon::OX_keywords, m_prop->keyword, sizeof m_prop->keyword},
        {true, OoxCommon::OX_subject, m_prop->subject, sizeof m_prop->subject},
        {false, OoxCommon::OX_Manager, m_prop->manager, sizeof m_prop->manager},
        {false, OoxCommon::OX_Company, m_prop->company, sizeof m_prop->company},
        {true, OoxCommon::OX_category, m_prop->category, sizeof m_prop->category},
        {true, OoxCommon::OX_description, m_prop->comment, sizeof m_prop->comment},
        {true, OoxCommon::OX_contentStatus, m_prop->status, sizeof m_prop->status},
        {false, OoxCommon::OX_Slides, m_prop->slides, sizeof m_prop->slides},
        {false, OoxCommon::OX_Paragraphs, m_prop->paragraphs, sizeof m_prop->paragraphs},
        {false, OoxCommon::OX_Notes, m_prop->notes, sizeof m_prop->notes},
    };
    for (const Row& r : rows) {
        const ZtCommonNS::ZtValue item =
            (r.core ? core : app).getNamedItem(static_cast<ZtCommonNS::ZtName>(OXName(r.name)));
        if (!item.isNull())
            setConvertedPropertyText(item.toString(), r.slot, r.size);
    }
    return 0;
}

} // namespace VYR_OOXProperty

int GetOoxProperty(const char* path, TEXTINFO_V5* textInfo, VYR_PROPERTY* prop)
{
    return GetOoxProperty1(path, textInfo, prop, nullptr, nullptr);
}

int GetOoxProperty1(const char* path, TEXTINFO_V5* textInfo, VYR_PROPERTY* prop,
                    VYR_DOCINFO* docInfo, const unsigned char* password)
{
    (void)docInfo;
    struct Call {
        VYR_OOXProperty::vyr_ooxProperty reader;
        const char* path;
        const unsigned char* password;
    } call{VYR_OOXProperty::vyr_ooxProperty(textInfo, prop), path, password};
    return OoxOdfUtil::fillPropertyRecord(
        textInfo, prop,
        [](void* p) {
            Call* c = static_cast<Call*>(p);
            return c->reader.getDocumentProperty(ZtCommonNS::ZtCStr(c->path, "UTF-8"), c->password);
        },
        &call);
}
