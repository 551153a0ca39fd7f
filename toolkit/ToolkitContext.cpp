// The toolkit's context and the one accessor through which the services find the current one.
#include "toolkit/ToolkitContext.h"

#include <atomic>

namespace DuiLib {
namespace {

// Posting threads read it while the user-interface thread may make or end a context.
std::atomic<CToolkitContext*> g_current{nullptr};

} // namespace

CToolkitContext::CToolkitContext() : m_previous(g_current.exchange(this)) {}

CToolkitContext::~CToolkitContext()
{
    g_current.store(m_previous);
}

CToolkitContext& CToolkitContext::Current()
{
    if (CToolkitContext* current = g_current.load())
        return *current;
    // Made current by its own constructor; only a program that makes no context of its own gets here.
    static CToolkitContext fallback;
    return fallback;
}

} // namespace DuiLib
