// Generated file: do not edit by hand.
#ifndef ZTCOMMONERRORTABLE_H
#define ZTCOMMONERRORTABLE_H

namespace ZtCommonNS {

constexpr int kCommonErrorSourceCount = 28;
// Operation names without the namespace prefix; null where a source has none.
extern const char16_t* const kCommonErrorSources[kCommonErrorSourceCount];

enum CommonErrorPartKind {
    PART_TEXT,    // the literal text
    PART_NAME,    // the detail, or "arg" when it is empty
    PART_TAIL,    // ": " and the detail, or "." when it is empty
    PART_DETAIL,  // the detail as it is
    PART_DETAIL2  // the second detail as it is
};

struct CommonErrorPart {
    CommonErrorPartKind kind;
    const char16_t* text;
};

struct CommonErrorMessage {
    int code;
    bool prefix; // starts with "SYSTEM ERROR: "
    int partCount;
    CommonErrorPart parts[5];
};

constexpr int kCommonErrorMessageCount = 23;
// Sorted by code.
extern const CommonErrorMessage kCommonErrorMessages[kCommonErrorMessageCount];
// The message of a code without an entry of its own.
extern const CommonErrorMessage kCommonErrorDefault;

} // namespace ZtCommonNS

#endif
