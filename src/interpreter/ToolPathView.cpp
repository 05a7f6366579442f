/*
 * Holds the registered view in an atomic pointer, so another thread can fetch it.
 */
#include "interpreter/ToolPathView.h"

#include <atomic>

namespace {
std::atomic<ToolPathView*> activeView{nullptr};
}

void ToolPathView::SetActive(ToolPathView* view)
{
    activeView.store(view);
}

ToolPathView* ToolPathView::GetActive()
{
    return activeView.load();
}
