/*
 * Turns views into names and back; the reverse lookup compares against each entry of kRenderViews,
 * so a view missing there has a name but is not found.
 */
#include "render/RenderView.h"

const char* renderViewName(RenderView view) {
    switch (view) {
    case RenderView::Shaded:
        return "shaded";
    case RenderView::Normal:
        return "normal";
    case RenderView::Depth:
        return "depth";
    case RenderView::Surface:
        return "surface";
    case RenderView::Material:
        return "material";
    case RenderView::Bounces:
        return "bounces";
    case RenderView::Cost:
        return "cost";
    }
    // Reached when a cast gives a value outside the enumerators.
    return "shaded";
}

std::optional<RenderView> renderViewNamed(std::string_view name) {
    for (RenderView v : kRenderViews)
        if (name == renderViewName(v))
            return v;
    return std::nullopt;
}
