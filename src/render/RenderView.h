#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

class Shader;

/// What a render shows. Shaded is the image itself; the others are false
/// colours of what the tracer did for each pixel (FalseColour says how).
enum class RenderView { Shaded, Normal, Depth, Surface, Material, Bounces, Cost };

/// Every view, in the order the program lists them.
inline constexpr std::array<RenderView, 7> kRenderViews = {
    RenderView::Shaded,   RenderView::Normal,  RenderView::Depth, RenderView::Surface,
    RenderView::Material, RenderView::Bounces, RenderView::Cost};

/// The view's name on the command line and in the window: "shaded", "normal", ...
const char* renderViewName(RenderView view);
/// The view called `name`, if any.
std::optional<RenderView> renderViewNamed(std::string_view name);

/// The view a render produces and what its colours need beyond the trace.
struct ViewSettings {
    RenderView view = RenderView::Shaded;
    /// The cost at the top of the cost view's scale; 0 takes the image's
    /// largest, so that every image uses the whole scale.
    double costScale = 0.0;
    /// The material table, whose indices the material view colours by; none:
    /// every material is outside the table.
    const std::vector<Shader*>* materials = nullptr;
};
