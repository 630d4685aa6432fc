// Visibility of the compound-file classes. The archive is compiled into each
// library that uses it with hidden visibility; the one library that exports
// the classes to others (format detection) builds it with OLECOMP_EXPORTS.
#ifndef OLECOMPAPI_H
#define OLECOMPAPI_H

#if defined(OLECOMP_EXPORTS) && defined(__GNUC__)
#define OLECOMP_API __attribute__((visibility("default")))
#else
#define OLECOMP_API
#endif

#endif
