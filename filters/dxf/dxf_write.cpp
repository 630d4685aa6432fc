// The output stage of the DXF filters: the kept texts in position order,
// each cut into lines and converted from the drawing's character set.
#include "dxf_internal.h"

namespace vyrdxf {

int WriteCont(DxfContext* c)
{
    int st = SearchPoint(c);
    if (st != QF_OK)
        return st;
    std::vector<DxfPoint*> list;
    for (DxfPoint& p : c->TextPool)
        if (p.Keep)
            list.push_back(&p);
    OrderPoint(list, [](DxfPoint* p) { return static_cast<const double*>(p->Pos); });
    const char* set = c->SrcSet.c_str();
    if (c->Out.WrittenBytes != 0 && (st = PutMark(c->Out, 2, set, c->SrcFlag)) != QF_OK)
        return st;
    bool wrote = false;
    std::string line;
    for (DxfPoint* p : list) {
        if (wrote && (st = PutMark(c->Out, 2, set, c->SrcFlag)) != QF_OK)
            return st;
        wrote = !p->Text.empty();
        while (!p->Text.empty()) {
            SearchEnter(c, p->Text, line);
            c->Out.OutText = line;
            if ((st = ConvertAndWrite(c->Out, set, c->SrcFlag)) != QF_OK)
                return st;
            if (!p->Text.empty() && (st = PutMark(c->Out, 1, set, c->SrcFlag)) != QF_OK)
                return st;
        }
    }
    return QF_OK;
}

} // namespace vyrdxf
