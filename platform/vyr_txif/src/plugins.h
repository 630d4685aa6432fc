// Loading of filter plug-ins by their fixed names.
#ifndef VYR_TXIF_PLUGINS_H
#define VYR_TXIF_PLUGINS_H

namespace txif {

// The plug-in "libvyr_tx<name>.so" from the filter folder, loaded once per
// process and never unloaded; null when it is missing or fails to load.
// name must come from the dispatcher's format table, never from a document.
void* loadFilter(const char* name);

// Why the last loadFilter of this thread failed ("the filter PATH cannot be
// loaded: REASON"), empty when it did not fail or after clearLoadFailure.
const char* lastLoadFailure();
void clearLoadFailure();

// An entry point of a loaded plug-in, null when the plug-in lacks it.
void* lookupEntry(void* filter, const char* entry);

template <class Fn>
Fn lookupEntryAs(void* filter, const char* entry)
{
    return reinterpret_cast<Fn>(lookupEntry(filter, entry));
}

} // namespace txif

#endif
