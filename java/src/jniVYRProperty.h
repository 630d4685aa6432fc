// Writes the dispatcher's property record into the Java property objects
// (VYRPropertyV4, VYRPropertyV5).
#ifndef JNI_VYR_PROPERTY_H
#define JNI_VYR_PROPERTY_H

#include "vyr_protocol.h"

#include <jni.h>

// The 67 fields in record order: the capitalised name the field-ID
// variables carry, and the slot, whose name is also the Java field's.
#define QF_JAVA_PROPERTY_FIELDS(X)                                                                 \
    X(Title, title)                                                                                \
    X(Author, author)                                                                              \
    X(Keyword, keyword) X(Subject, subject) X(Comment, comment) X(Manager, manager) X(             \
        Company, company) X(Category, category) X(Createdate, createdate) X(Revision, revision)    \
        X(Lastrevisor, lastrevisor) X(Revisioncount, revisioncount) X(                             \
            Lastprintdate, lastprintdate) X(Edittime, edittime) X(Creator, creator)                \
            X(Producer, producer) X(Encryptionflag, encryptionflag) X(Slides, slides) X(           \
                Paragraphs, paragraphs) X(Bytes, bytes) X(Notes, notes)                            \
                X(Presentation, presentation) X(Doctype, doctype) X(Lastsavetime, lastsavetime) X( \
                    Owner, owner) X(Abstract, m_abstract) X(Account, account) X(Address, address)  \
                    X(Attachments, attachments) X(Authorization, authorization)                    \
                        X(Bill_to, bill_to) X(Blind_copy, blind_copy) X(                           \
                            Carbon_copy,                                                           \
                            carbon_copy) X(Checked_by,                                             \
                                           checked_by) X(Client,                                   \
                                                         client) X(Department,                     \
                                                                   department) X(Descriptive_name, \
                                                                                 descriptive_name) \
                            X(Descriptive_type, descriptive_type) X(Destination, destination) X(   \
                                Disposition,                                                       \
                                disposition) X(Division,                                           \
                                               division) X(Document_number,                        \
                                                           document_number) X(Editor, editor)      \
                                X(Forward_to, forward_to) X(Group, group) X(Language, language) X( \
                                    Mail_stop, mail_stop) X(Matter, matter)                        \
                                    X(Office, office) X(Project, project) X(Publisher, publisher)  \
                                        X(Purpose,                                                 \
                                          purpose) X(Received_from,                                \
                                                     received_from) X(Recorded_by, recorded_by)    \
                                            X(Recorded_date,                                       \
                                              recorded_date) X(Reference, reference)               \
                                                X(Revision_date, revision_date)                    \
                                                    X(Revision_notes, revision_notes) X(           \
                                                        Section, section) X(Security, security)    \
                                                        X(Source, source) X(Status, status)        \
                                                            X(Telephone_number, telephone_number)  \
                                                                X(Typist, typist)                  \
                                                                    X(Version_date, version_date)  \
                                                                        X(Version_notes,           \
                                                                          version_notes)           \
                                                                            X(Version_number,      \
                                                                              version_number)

// Declares the two ID variables of one list entry, one for each Java class; the matching
// definitions in the .cpp come from the same list. Only Cap enters the variable name: X(Abstract,
// m_abstract) gives VYRPropertyV4_Abstract_FID and VYRPropertyV5_Abstract_FID, while the Java
// field looked up is m_abstract. A new entry therefore needs a slot of that name in VYR_PROPERTY,
// a String field of that name in both Java classes, and a new count in the static_assert of the
// .cpp.
#define QF_DECLARE_PROPERTY_FID(Cap, slot)                                                         \
    extern jfieldID VYRPropertyV4_##Cap##_FID;                                                     \
    extern jfieldID VYRPropertyV5_##Cap##_FID;
// The list is expanded again in the .cpp for the slot table and the two tables of ID pointers.
// Entry i of each table has to mean the same field, and this holds because all three come from
// this one list. The helper macro is dropped after use, but the list itself must stay defined for
// those later expansions.
QF_JAVA_PROPERTY_FIELDS(QF_DECLARE_PROPERTY_FID)
#undef QF_DECLARE_PROPERTY_FID

void initVYRPropertyV4FieldIDs(JNIEnv* env, jclass cls);
// Each version has its own lookup because a field ID is valid only for the class it was taken from
// and that class's subclasses. Both run from the native initFIDs of their class and must have
// succeeded before the matching jni_SetAll function is called, since the IDs are null until then.
// The lookup goes through the list in order and stops at the first field that is missing or is not
// a String, so the IDs after it are not set.
void initVYRPropertyV5FieldIDs(JNIEnv* env, jclass cls);

// Replaces every field of obj with its slot of rec, decoded from the
// output character set of the call that filled rec (ti: GroupName,
// bBigEndian) into a Java string. Stops early only when the virtual
// machine raised an error (out of memory), which stays pending.
void jni_SetAll_in_VYRPropertyV4(const VYR_PROPERTY* rec, JNIEnv* env, jobject obj,
                                 const TEXTINFO_V5* ti);
// Same path as the V4 function with the V5 IDs, so obj must be an instance of the V5 class. A
// slot's text ends at the first NUL unit of the set's width: with a width of 2, the bytes 00 41 00
// 00 are one character, not an empty text. An empty slot gives an empty string, never null. After
// an early stop obj is part new and part old: if the string for subject can't be made, title,
// author and keyword are already replaced and the rest keep their former values.
void jni_SetAll_in_VYRPropertyV5(const VYR_PROPERTY* rec, JNIEnv* env, jobject obj,
                                 const TEXTINFO_V5* ti);

#endif
