#ifndef ZTVYRINTERNAL_H
#define ZTVYRINTERNAL_H

namespace ZtCommonNS {

// Hands the process-wide table directory (s_VYRtblpath, when set) to the
// runtime converter before a sink or converting input stream opens it.
// Always true.
bool loadVYR();

} // namespace ZtCommonNS

#endif
