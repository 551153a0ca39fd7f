/*
 * Keeps the one totals record as a function-local static, created on first call.
 */
#include "acquisition/DownloadTotals.h"

_tagDownloadTotals& DownloadTotals()
{
    static _tagDownloadTotals totals;
    return totals;
}
