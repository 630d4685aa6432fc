#include <stdio.h>
#include <string.h>
#include <vyr_txif.h>

int main(int argc, char** argv) /* extract FILE OUT: FILE's text into OUT, in UTF-8 */
{
    TEXTINFO_V5 ti = {0};
    strcpy(ti.GroupName, "UTF-8");
    int status = argc == 3 ? VYR_GetText_V5(argv[1], argv[2], &ti, NULL) : QF_ERR_ARGUMENT;
    printf("%s: status %d\n", argc > 1 ? argv[1] : "extract", status);
    return status != QF_OK;
}
