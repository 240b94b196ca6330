/*
 * Holds the one current register view in a file-level pointer: setCurrent replaces it, and current
 * returns it, or null until a view is set.
 */
#include "AssetRegisterView.h"

namespace toreval {

namespace {
AssetRegisterView *g_current = nullptr;
} // namespace

AssetRegisterView *AssetRegisterView::current()
{
    return g_current;
}

void AssetRegisterView::setCurrent(AssetRegisterView *view)
{
    g_current = view;
}

} // namespace toreval
