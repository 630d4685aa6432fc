// Helpers of the mail filter tests, on top of the shared ones: text-info
// records with a language, extraction through a given build, and the folder of stand-in filters
// that the dispatcher loads while these tests run.
#ifndef QF_MAIL_TEST_SUPPORT_H
#define QF_MAIL_TEST_SUPPORT_H

#include "filter_test_support.h"
#include "vyr_protocol.h"

#include <string>
#include <vector>

namespace mailtest {

using qftest::fileExists;
using qftest::readFile;
using qftest::TempDir;
using qftest::utf8Output;
using Extracted = qftest::Extracted;

// Names of the files left in the runtime layer's private temporary folder.
std::vector<std::string> leftoverTemporaries();

// Counts the files made in that folder from its construction on, removed
// or not (inotify): what a call costs in temporary files.
class TemporariesMade
{
public:
    TemporariesMade();
    ~TemporariesMade();
    // Files made since construction (or the last call); -1 when the folder
    // cannot be watched.
    long take();

private:
    TemporariesMade(const TemporariesMade&) = delete;
    TemporariesMade& operator=(const TemporariesMade&) = delete;
    int fd_ = -1;
};

TEXTINFO_V5 textInfo(const char* set = "UTF-8", uint32_t option = 0, uint32_t option1 = 0,
                     const char* lang = "English");

// Makes the dispatcher load filters from the stand-in folder for the
// length of the test program.
void useStandInFilters(const char* folder);

// GetTextWithErrCallback of the given build into a fresh output file.
Extracted extract(PFN_GetTextWithErrCallback fn, const std::string& src, TEXTINFO_V5 ti);

} // namespace mailtest

#endif
