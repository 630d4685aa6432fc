#ifndef ZTINITORDER_H
#define ZTINITORDER_H

// Order of the library's load-time objects. Objects that other load-time
// code may use (the global lock, the shared strings, the builtin names and
// the lock of the shared name table) are built before every object of default
// priority, whatever the order in which the units are linked.
#define ZT_INIT_LOCKS __attribute__((init_priority(1001)))
#define ZT_INIT_STRINGS __attribute__((init_priority(1002)))
#define ZT_INIT_NAMES __attribute__((init_priority(1003)))
#define ZT_INIT_TABLES __attribute__((init_priority(1004)))

#endif
