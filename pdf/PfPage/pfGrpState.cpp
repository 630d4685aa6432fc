// The graphics-state stack that q and Q push and pop, cm, and the matrix
// and page-coordinate functions of the text pipeline.
#include "PdfInterface.h"
#include "PdfPage.h"
#include "pf_internal.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace DER_OVOZOZUZU {

bool deviceRecordMode(const WorkInfoTD* work)
{
    return (work->textInfo.version & 0xF0000000u) != 0;
}

GrpStaTD& currentState(WorkInfoTD* work)
{
    GrpStaStkTD& st = work->pageInfo.grpStack;
    if (st.states.empty()) {
        st.states.emplace_back();
        st.pos = 0;
    }
    if (st.pos < 0 || st.pos >= static_cast<int32_t>(st.states.size()))
        st.pos = static_cast<int32_t>(st.states.size()) - 1;
    return st.states[static_cast<size_t>(st.pos)];
}

int pushState(GrpStaStkTD& st)
{
    if (st.pos < 0 || st.pos >= static_cast<int32_t>(st.states.size()))
        return PF_ERR_STACK;
    ++st.pos;
    GrpStaTD copy = st.states[static_cast<size_t>(st.pos - 1)];
    if (st.pos == static_cast<int32_t>(st.states.size()))
        st.states.push_back(std::move(copy));
    else
        st.states[static_cast<size_t>(st.pos)] = std::move(copy);
    return PF_OK;
}

namespace {

void addDeviceRecord(WorkInfoTD* work, const CmTD& m)
{
    DeviceTD d;
    d.kind = 21;
    d.matrix = m;
    work->pageInfo.deviceList.push_back(d);
    ++work->pageInfo.itemCounter;
}

CmTD operatorMatrix(const float* v, int count)
{
    CmTD m;
    if (count > 5) {
        const float* p = v + (count - 6);
        m = CmTD{p[0], p[1], p[2], p[3], p[4], p[5]};
    }
    return m;
}

// The operand slots keep at most eight numbers; a cm with more takes the
// last six stored.
int storedCount(int count)
{
    return count > 8 ? 8 : count;
}

} // namespace

int pfProcDeviceState_q(WorkInfoTD* work, GrpStaStkTD* stack)
{
    if (stack->pos >= kMaxStateDepth || stack->ignoredSaves > 0) {
        // Past the cap the q and its Q are ignored: what is drawn between
        // them changes the deepest state kept, which its own Q undoes.
        ++stack->ignoredSaves;
        work->pageInfo.caps |= PDF_CAP_STATE_NESTING;
        return PF_OK;
    }
    if (deviceRecordMode(work))
        addDeviceRecord(work, CmTD());
    return pushState(*stack);
}

int pfProcDeviceState_Q(WorkInfoTD* work, GrpStaStkTD* stack)
{
    if (stack->ignoredSaves > 0) {
        --stack->ignoredSaves;
        return PF_OK;
    }
    if (deviceRecordMode(work))
        addDeviceRecord(work, CmTD());
    if (stack->pos <= 0)
        return PF_ERR_STACK;
    --stack->pos;
    const size_t n = stack->states.size();
    if (n != size_t(stack->pos) && n != size_t(stack->pos) + 1)
        stack->states.pop_back();
    return PF_OK;
}

void multimatrix(CmTD m1, CmTD m2, CmTD* out)
{
    *out = MultiCMAndCM(m1, m2);
}

int pfGetCmFloat(CmTD* ctm, const float* values, int count)
{
    multimatrix(operatorMatrix(values, count), *ctm, ctm);
    return PF_OK;
}

int pfGetCm(CmTD* ctm, const char operands[][256], int count)
{
    float v[8];
    const int n = storedCount(count);
    for (int i = 0; i < n; ++i)
        v[i] = toFloat(operands[i]);
    return pfGetCmFloat(ctm, v, n);
}

int pfProcDeviceState_CMFloat(WorkInfoTD* work, CmTD* ctm, const float* values, int count)
{
    if (!deviceRecordMode(work))
        return pfGetCmFloat(ctm, values, count);
    *ctm = CmTD();
    addDeviceRecord(work, operatorMatrix(values, count));
    return PF_OK;
}

int pfProcDeviceState_CM(WorkInfoTD* work, CmTD* ctm, const char operands[][256], int count)
{
    float v[8];
    const int n = storedCount(count);
    for (int i = 0; i < n; ++i)
        v[i] = toFloat(operands[i]);
    return pfProcDeviceState_CMFloat(work, ctm, v, n);
}

CmTD MultiCMAndCM(CmTD A, CmTD B)
{
    return CmTimes(A, B);
}

void MultiCMAndPoint(CmTD& m, float x, float y)
{
    CmMove(m, x, y);
}

void MultiPointFromCM(CmTD m, float& x, float& y)
{
    CmPointFrom(m, x, y);
}

float FastDistance2D(float x, float y)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    if (ax < 0.01f)
        return ay;
    if (ay < 0.01f)
        return ax;
    // The integer part feeds shifts: a NaN or a value beyond int's range
    // would make the conversion undefined, so the smaller magnitude is
    // clamped first (a NaN counts as 0).
    float small = ax < ay ? ax : ay;
    if (!(small >= 0.0f))
        small = 0.0f;
    const float cap = static_cast<float>(std::numeric_limits<int>::max() / 2);
    if (small > cap)
        small = cap;
    const int m = static_cast<int>(small);
    return ax + ay - static_cast<float>(m >> 1) - static_cast<float>(m >> 2) +
           static_cast<float>(m >> 4);
}

int PageInit(WorkInfoTD* work)
{
    GrpStaStkTD& st = work->pageInfo.grpStack;
    st.pos = 0;
    if (st.states.empty())
        st.states.emplace_back();
    st.states.resize(1);
    st.states[0] = GrpStaTD();
    return PF_OK;
}

namespace {

// The numbers of an array value into target, n of them; non-numbers give 0.
// A value that is no array reads as nothing (a search for the next "["
// could run into the stream data behind the dictionary).
int readNumbers(WorkInfoTD* work, float* target, int n)
{
    std::istream* s = work->stream;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    if (!tokenIs(t, "["))
        return PF_OK;
    for (int i = 0; i < n; ++i) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "]"))
            return PF_OK;
        target[i] = IsNum(t) ? toFloat(t) : 0.0f;
    }
    return FindKey(s, "]", 0);
}

} // namespace

int GetBBoxInfo(WorkInfoTD* work, int* target)
{
    return readNumbers(work, reinterpret_cast<float*>(target), 4);
}

int GetMatrixInfo(WorkInfoTD* work, int* target)
{
    return readNumbers(work, reinterpret_cast<float*>(target), 6);
}

} // namespace DER_OVOZOZUZU
