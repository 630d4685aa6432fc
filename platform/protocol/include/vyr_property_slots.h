// The 67 text slots of VYR_PROPERTY in record order, as an X-macro, so that
// code which must touch every slot (terminating, printing, checking) cannot
// miss one.
#ifndef VYR_PROPERTY_SLOTS_H
#define VYR_PROPERTY_SLOTS_H

#include "vyr_protocol.h"

// X is pasted once for each bare member name with nothing between the uses, so the macro passed in
// must supply its own operator or semicolon. The names must match the members of VYR_PROPERTY
// exactly, which is why the list says m_abstract.
#define QF_PROPERTY_SLOTS(X) \
    X(title) X(author) X(keyword) X(subject) X(comment) X(manager) X(company) X(category) \
    X(createdate) X(revision) X(lastrevisor) X(revisioncount) X(lastprintdate) X(edittime) \
    X(creator) X(producer) X(encryptionflag) X(slides) X(paragraphs) X(bytes) X(notes) \
    X(presentation) X(doctype) X(lastsavetime) X(owner) X(m_abstract) X(account) X(address) \
    X(attachments) X(authorization) X(bill_to) X(blind_copy) X(carbon_copy) X(checked_by) \
    X(client) X(department) X(descriptive_name) X(descriptive_type) X(destination) \
    X(disposition) X(division) X(document_number) X(editor) X(forward_to) X(group) \
    X(language) X(mail_stop) X(matter) X(office) X(project) X(publisher) X(purpose) \
    X(received_from) X(recorded_by) X(recorded_date) X(reference) X(revision_date) \
    X(revision_notes) X(section) X(security) X(source) X(status) X(telephone_number) \
    X(typist) X(version_date) X(version_notes) X(version_number)

#ifdef __cplusplus
// The leading plus joins the uses into one sum, 0 +sizeof(title) +sizeof(author) and so on.
#define QF_SLOT_SIZE(name) +sizeof(VYR_PROPERTY::name)
// Char arrays need no padding, so 13*1028 + 32 + 53*256 = 26964 matches the record.
static_assert(0 QF_PROPERTY_SLOTS(QF_SLOT_SIZE) == sizeof(VYR_PROPERTY),
              "every slot of VYR_PROPERTY is in the list");
#undef QF_SLOT_SIZE
#endif

#endif
