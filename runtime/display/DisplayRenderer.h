#pragma once

typedef struct _cairo cairo_t;

namespace rt {

class DisplayObject;

// Paints display trees with cairo (internal to the display library).
// The cairo context's matrix maps the root's local space to device pixels.
class DisplayRenderer {
public:
    // The root in its own space: its transform, alpha and visibility ignored, its
    // filters and blend mode honoured; hidden descendants skipped.
    static void renderRoot(cairo_t* cr, const DisplayObject& root);
    // Clears every object's "changed since render" state below root.
    static void markRendered(const DisplayObject& root);
    static bool changedSinceRender(const DisplayObject& root);

private:
    static void renderNode(cairo_t* cr, const DisplayObject& o, double alpha, bool isRoot);
    static void renderBody(cairo_t* cr, const DisplayObject& o, double alpha);
    static void renderWithGlow(cairo_t* cr, const DisplayObject& o, double alpha);
};

}  // namespace rt
